#include "DefaultPresetUpdatePopup.h"

#include "ProductPopups.h"

#include <Brisquel/parameters/DefaultPresetUpdate.h>
#include <Brisquel/ui/theme/text/Texts.h>

using bq2::text::TextId;

DefaultPresetUpdatePopup::DefaultPresetUpdatePopup()
{
    bq2::dialogs::applyStandardPopupStyle (*this);
    setHeading (bq2::text::get (TextId::defaultPresetTitle));
    setMessage (bq2::text::get (TextId::defaultPresetText));
    setNote (bq2::text::format (TextId::defaultPresetNote, { { "name", keptName() } }), keptName());
    setShowAgainToggleVisible (false);
    setCloseable (true);
    addButtons ({ makeButton (bq2::text::get (TextId::defaultPresetKeep), 1),
                  makeButton (bq2::text::get (TextId::defaultPresetReplace), 0) });
    onButtonClicked = [this] (int index, bool) { answer (index); };
}

DefaultPresetUpdatePopup::~DefaultPresetUpdatePopup() = default;

void DefaultPresetUpdatePopup::answer (int buttonIndex)
{
    if (buttonIndex == 0 && onKeep)
        onKeep();
    if (buttonIndex == 1 && onReplace && ! onReplace())
    {
        // Closing now would look like success; the user keeps the choice to try again.
        setMessage (bq2::text::get (TextId::defaultPresetFailed));
        return;
    }
    dismiss();
}

namespace bq2::dialogs
{
bool replaceDefaultPresetAndRemember (const juce::File& defaultPresetFile, juce::ValueTree factoryDefaults,
                                      juce::PropertiesFile& settings)
{
    if (default_preset_update (defaultPresetFile, std::move (factoryDefaults)) == juce::File())
        return false;
    // The preset is replaced either way; a failed save of the answer only asks again later.
    markDefaultPresetUpdateAnswered (settings);
    return true;
}
} // namespace bq2::dialogs
