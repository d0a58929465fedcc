#pragma once

#include <qv_gui/popups/ButtonPopup.h>

#include <memory>

class ApplicationSettings;

/** Asks for consent to usage analytics: "Allow" (index 0) or "Decline" (index 1), with a link
    to the privacy statement. Either answer is remembered so the question is not asked again;
    Allow switches analytics on, Decline switches them off again after an earlier Allow. */
class CookiePopup : public qv_gui::ButtonPopup
{
public:
    /** Where the privacy statement is published (a build setting). */
    static juce::URL getPrivacyStatementAddress();

    CookiePopup();
    ~CookiePopup() override;

    /** The link row's button (for tests and screen readers). */
    juce::HyperlinkButton& getPrivacyLink() noexcept { return *privacyLink; }

private:
    void answer (int buttonIndex);

    std::shared_ptr<ApplicationSettings> settings;
    std::shared_ptr<juce::HyperlinkButton> privacyLink;
};
