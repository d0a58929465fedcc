#pragma once

#include "../background/BackgroundComponent.h"
#include "ButtonBase.h"

#include <qv_laf/qv_laf.h>

#include <memory>

namespace qv_gui
{
/** A text button with three-state text styles, a rounded outline in three state colours
    (ids 0, 1, 2: normal, hover, pressed) and an optional shadowed backdrop behind it.
    Clicking toggles its state. */
class TextButton : public ButtonBase
{
public:
    enum ColourIds
    {
        outlineColourId = 0,
        outlineHoverColourId = 1,
        outlinePressedColourId = 2
    };

    TextButton();

    /** Text styles, outline, justification, outline colours and backdrop of another button;
        nothing when it is null. */
    virtual void copyStyleFrom (const TextButton* other);
    /** The current state's text style, fitted into the area on up to three lines. */
    virtual void drawButtonText (juce::Graphics&, const juce::String& buttonText, juce::Rectangle<float> area);

    void setTextStyles (const qv_laf::StateTextStyles& styles) { textStyles = styles; }
    const qv_laf::StateTextStyles& getTextStyles() const noexcept { return textStyles; }
    qv_laf::StateTextStyles& getTextStyles() noexcept { return textStyles; }

    void setBackgroundVisible (bool visible);
    bool isBackgroundVisible() const noexcept { return backdrop.getTarget() == this; }
    BackgroundComponent& getBackground() noexcept { return backdrop; }
    const BackgroundComponent& getBackground() const noexcept { return backdrop; }

    void setOutlineThickness (float thickness) { outlineThickness = thickness; }
    float getOutlineThickness() const noexcept { return outlineThickness; }
    void setJustification (juce::Justification j) { justification = j; }
    juce::Justification getJustification() const noexcept { return justification; }

    /** The outline colours take the three text colours. */
    void applyTextColoursToOutline();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

protected:
    qv_laf::StateTextStyles textStyles;
    float outlineThickness = 2.0f;
    juce::Justification justification = juce::Justification::centred;
    BackgroundComponent backdrop { 17 };
};

/** Type 0 dim, 1 accent, 2 accent box (outlined ignored), 3 red; other types nullptr. */
std::unique_ptr<TextButton> makeTextButton (int type, bool outlined, const juce::Font& font);
std::unique_ptr<TextButton> makeDimTextButton (bool outlined, const juce::Font& font);
std::unique_ptr<TextButton> makeAccentTextButton (bool outlined, const juce::Font& font);
std::unique_ptr<TextButton> makeRedTextButton (bool outlined, const juce::Font& font);
std::unique_ptr<TextButton> makeAccentBoxButton (const juce::Font& font);
} // namespace qv_gui
