/*
 * Gives toolkit popups the product's look and wires their callbacks. One function builds the
 * style, another puts it on a popup, and the functions for single popups call that first and then
 * set texts, buttons and closing behaviour. The storeAnswerOnClose overloads wrap whatever
 * callbacks the popup holds at that moment. They therefore have to run after the popup's own
 * onButtonClicked and onClose are assigned, since a later assignment replaces the wrapper.
 */
#include "ProductPopups.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>

namespace bq2::dialogs
{
using theme::Palette;
using text::TextId;

qv_gui::ButtonPopupStyle makePopupStyle()
{
    qv_gui::ButtonPopupStyle s;
    s.backdropColour = Palette::shadow;
    s.outerShadow = juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 50, { 0, 18 });
    s.innerShadow = juce::DropShadow (juce::Colours::transparentBlack, 0, {});
    // Both panel colours are equal and the gradient height is zero, which is what makes the panel
    // flat; a gradient needs all three changed together.
    s.panelColour = Palette::panel;
    s.panelTopColour = Palette::panel;
    s.panelGradientHeight = 0.0f;
    s.borderColour = Palette::lineStrong;
    s.cornerRadius = 12.0f;

    s.headingStyle = { Palette::text, theme::font (15.0f, 600) };
    s.messageStyle = { Palette::textSecondary, theme::font (12.0f, 400) };
    s.messageLineSpacing = 6.0f;
    s.paragraphSpacing = 14.0f;

    s.linkFont = theme::font (11.0f, 400).withStyle (juce::Font::underlined);
    s.linkColour = Palette::textMuted;
    s.linkAtBottom = true;
    s.showIcon = false;

    // The emphasis font and colour repeat those of the plain note, so emphasised words look like
    // the rest until one of them differs.
    s.noteFont = theme::font (12.0f, 400);
    s.noteEmphasisFont = theme::font (12.0f, 400);
    s.noteColour = Palette::textMuted;
    s.noteEmphasisColour = Palette::textMuted;
    s.noteLineSpacing = 6.0f;
    s.noteBoxed = false;

    s.width = 420;
    s.paddingTop = 22;
    s.paddingSide = 24;
    s.paddingBottom = 20;
    s.blockSpacing = 14;
    s.buttonRowSpacing = 18;
    s.buttonSpacing = 8;
    s.groupGap = 16;

    auto& primary = s.buttonStyles[0];
    primary.fill = Palette::accent;
    primary.fillHover = primary.fillDown = Palette::accentHover;
    // The border is transparent but has the same width as on the secondary styles, so the two
    // kinds differ in colour and not in border geometry.
    primary.border = primary.borderActive = juce::Colours::transparentBlack;
    primary.borderWidth = 1.0f;
    primary.text = primary.textActive = Palette::textOnAccent;
    primary.fontWeight = 600;
    primary.padding = 12;
    primary.useMinWidth = true;

    // The second and third button styles share one look; a change here reaches both.
    for (auto* secondary : { &s.buttonStyles[1], &s.buttonStyles[2] })
    {
        secondary->fill = secondary->fillHover = secondary->fillDown = juce::Colours::transparentBlack;
        secondary->border = Palette::lineControl;
        secondary->borderActive = Palette::textMuted;
        secondary->borderWidth = 1.0f;
        secondary->text = secondary->textActive = Palette::text;
        secondary->fontWeight = 500;
        secondary->padding = 12;
        secondary->useMinWidth = true;
    }
    s.buttonCornerRadius = 5.0f;
    s.buttonFontHeight = 12.0f;
    s.minButtonWidth = 0;
    s.buttonHeight = 30;
    s.disabledAlpha = 0.35f;

    s.toggleMode = qv_gui::ButtonPopupStyle::toggleAsLink;
    s.toggleFont = theme::font (11.0f, 400).withStyle (juce::Font::underlined);
    s.toggleTextColour = Palette::textMuted;
    s.toggleTextHoverColour = Palette::text;

    s.closeButtonSize = 24;
    s.closeButtonMargin = 12;
    s.closeCrossSize = 6.0f;
    s.closeCrossColour = Palette::textMuted;
    s.closeCrossHoverColour = Palette::text;
    s.closeHoverFill = juce::Colours::transparentBlack;
    return s;
}

void applyStandardPopupStyle (qv_gui::ButtonPopup& popup)
{
    popup.setStyle (makePopupStyle());
    popup.setShowAgainText (text::get (TextId::popupDontShowAgain));
}

AudioDeviceChangedPopup::AudioDeviceChangedPopup()
{
    applyStandardPopupStyle (*this);
    setHeading (text::get (TextId::audioDeviceChangedTitle));
    setMessage (text::get (TextId::audioDeviceChangedMessage));
    setShowAgainToggleVisible (false);
    addButtons ({ makeButton (text::get (TextId::ok), 0) });
    // The single button makes the index and the show-again flag irrelevant. Capturing this is fine
    // because the popup itself holds the callback.
    onButtonClicked = [this] (int, bool) { dismiss(); };
}

AudioDeviceChangedPopup::~AudioDeviceChangedPopup() = default;

void styleMarketingPopup (qv_gui::ButtonPopup& popup)
{
    applyStandardPopupStyle (popup);
    popup.setCloseable (true);
}

void styleProductUpdatePopup (qv_gui::ButtonPopup& popup)
{
    applyStandardPopupStyle (popup);
    popup.setHeading (text::get (TextId::productUpdateTitle));
    popup.setMessage (text::get (TextId::productUpdateText));
    popup.setButtons ({ qv_gui::ButtonPopup::makeButton (text::get (TextId::productUpdateLater), 1),
                        qv_gui::ButtonPopup::makeButton (text::get (TextId::productUpdateDownload), 0) });
    popup.setShowAgainToggleVisible (true);
    popup.setCloseable (true);
}

// A button click sets the flag, so the close that follows finds true and skips `store`. A close by
// the cross finds false and runs `store` first, then the earlier onClose.
void storeAnswerOnClose (qv_gui::ButtonPopup& popup, std::function<void()> store)
{
    // Both callbacks outlive this function and need to see the same flag, hence a shared bool and
    // not one captured by value in each.
    auto answered = std::make_shared<bool> (false);
    // The earlier callback is moved into the capture before the new one is assigned, so it
    // survives the replacement.
    popup.onButtonClicked = [answered, previous = std::move (popup.onButtonClicked)] (int index, bool dontShowAgain)
    {
        *answered = true;
        // The flag is already set here because the earlier callback may close the popup, and
        // onClose may then run before this call returns.
        if (previous)
            previous (index, dontShowAgain);
    };
    popup.onClose = [answered, store = std::move (store), previous = std::move (popup.onClose)]
    {
        // Reading also resets the flag, so a popup that is shown again starts out unanswered.
        const bool wasAnswered = std::exchange (*answered, false);
        if (! wasAnswered && store)
            store();
        if (previous)
            previous();
    };
}

void storeAnswerOnClose (qv_gui::ButtonPopup& popup, const std::shared_ptr<qv_util::ProductUpdateManager>& manager)
{
    // The lambda holds its own shared pointer, which keeps the manager alive as long as the popup
    // keeps the callback. With a null manager nothing is stored, but the earlier callbacks still
    // run.
    storeAnswerOnClose (popup,
                        [manager]
                        {
                            if (manager != nullptr)
                                manager->storeLatestUpdateTimestamp();
                        });
}

void storeAnswerOnClose (qv_gui::ButtonPopup& popup, const std::shared_ptr<qv_util::MarketingUpdateManager>& manager)
{
    // The id is read now and not at closing time: if a newer message arrives while the popup is
    // open, that one must not be recorded as shown. The placeholder id for a null manager is never
    // stored, because the lambda returns first.
    const auto id = manager != nullptr ? manager->getLatestMessage().id : juce::String();
    storeAnswerOnClose (popup,
                        [manager, id]
                        {
                            if (manager == nullptr)
                                return;
                            manager->storeLatestUpdateTimestamp();
                            manager->storeShownMessageId (id);
                        });
}
} // namespace bq2::dialogs
