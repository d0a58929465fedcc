#include "CookiePopup.h"

#include "ProductPopups.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <qv_instrumentation/consent/Consent.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/web/WebLink.h>

using bq2::text::TextId;

namespace
{
/** JUCE's own link opening goes through a shell command; this one passes the address as
    one argument. The button itself holds no address, so its own opening does nothing. */
class SafeHyperlink : public juce::HyperlinkButton
{
public:
    SafeHyperlink (const juce::String& linkText, const juce::URL& linkAddress) : juce::HyperlinkButton (linkText, {})
    {
        setTooltip (linkAddress.toString (false));
        onClick = [linkAddress] { qv_util::openWebLinkInBrowser (linkAddress); };
    }
};
} // namespace

CookiePopup::CookiePopup() : settings (ApplicationSettings::getInstance())
{
    bq2::dialogs::applyStandardPopupStyle (*this);
    setHeading (bq2::text::get (TextId::consentTitle));
    setMessage (bq2::text::get (TextId::consentText));
    setShowAgainToggleVisible (false);
    setCloseable (false);

    auto allow = makeButton (bq2::text::get (TextId::consentAllow), 0);
    auto decline = makeButton (bq2::text::get (TextId::consentDecline), 1);
    // Both answers weigh the same: equal widths, whatever the translation.
    const int width = juce::jmax (allow->getPreferredWidth (0), decline->getPreferredWidth (0));
    setButtonAreaSize (width, getStyle().buttonHeight);
    addButtons ({ allow, decline });

    privacyLink = std::make_shared<SafeHyperlink> (bq2::text::get (TextId::consentPrivacyLink),
                                                   getPrivacyStatementAddress());
    setContent (privacyLink);

    onButtonClicked = [this] (int index, bool) { answer (index); };
}

CookiePopup::~CookiePopup() = default;

juce::URL CookiePopup::getPrivacyStatementAddress()
{
    return juce::URL (BQ_PRIVACY_STATEMENT_ADDRESS);
}

void CookiePopup::answer (int buttonIndex)
{
    // The flag file is the consent itself: it exists exactly while the user agrees.
    qv_instrumentation::setConsentFlagFile (qv_util::folders::getConsentFlagFile());
    if (buttonIndex == 0)
        qv_instrumentation::grantConsent();
    else
        qv_instrumentation::revokeConsent();

    settings->setValue (SettingsKeys::cookieChoiceSelected, true);
    dismiss();
}
