/*
 * Fills the popup with its heading, message and three buttons, added in the order cancel, don't
 * save, save, which has to match the Answer values 0, 1 and 2.
 */
#include "UnsavedChangesPopup.h"

#include <Brisquel/ui/dialogs/popups/ProductPopups.h>
#include <Brisquel/ui/theme/text/Texts.h>

UnsavedChangesPopup::UnsavedChangesPopup()
{
    using bq2::text::get;
    using bq2::text::TextId;
    bq2::dialogs::applyStandardPopupStyle (*this);
    setHeading (get (TextId::unsavedTitle));
    setMessage (get (TextId::unsavedText));
    setShowAgainToggleVisible (false);
    addButtons ({ makeButton (get (TextId::popupCancel), 1), makeButton (get (TextId::unsavedDontSave), 2),
                  makeButton (get (TextId::unsavedSave), 0) });
}
