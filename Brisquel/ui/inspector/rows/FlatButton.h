/*
 * Declares a text button whose look is fixed by a style struct at construction, while its text can
 * change later.
 */
#pragma once

#include <Brisquel/ui/widgets/buttons/Buttons.h>

#include <optional>

namespace bq_ui::inspector
{
struct FlatButtonStyle
{
    juce::Font font { 12.0f };
    juce::Colour colour, highlightColour;
    std::optional<bq2::icons::Id> leadingIcon, trailingIcon;
    float iconWidth = 10.0f, iconHeight = 10.0f;
    float gap = 4.0f;
    juce::Colour iconColour;
    // While false, icons follow the text colour and iconColour is ignored.
    bool useIconColour = false;
    // Scales the icons' alpha while the button is neither hovered nor selected; the text does not
    // use it.
    float idleAlpha = 1.0f;
};

/** The inspector's small text button with optional leading and trailing icons. */
class FlatButton : public bq2::widgets::ButtonBase
{
public:
    FlatButton (const juce::String& text, FlatButtonStyle style);

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    int getPreferredWidth() const;
    void paint (juce::Graphics& g) override;

private:
    juce::String text;
    FlatButtonStyle style;
};
} // namespace bq_ui::inspector
