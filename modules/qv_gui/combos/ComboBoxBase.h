#pragma once

#include "../background/BackgroundComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <qv_laf/qv_laf.h>

#include <memory>

namespace qv_gui
{
/** A combo box with Alt-click reset to the bound parameter's default and smooth wheel
    stepping (a notched wheel steps one item per notch, however small the notch). */
class ComboBoxBase : public juce::ComboBox
{
public:
    ComboBoxBase() = default;
    ~ComboBoxBase() override;

    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::StringArray& items);
    void detach();
    [[nodiscard]] juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    [[nodiscard]] float getWheelAccumulator() const noexcept { return wheelAccumulator; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void step (int direction);

    float wheelAccumulator = 0.0f;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
};

/** A combo box drawn as text (prefix, item text, suffix) in three-state styles, with an
    optional shadowed backdrop. */
class TextComboBox : public ComboBoxBase
{
public:
    TextComboBox();
    ~TextComboBox() override;

    /** Dim styles with the text in white; variant 1 has accent text, in the menu too. */
    [[nodiscard]] static std::unique_ptr<TextComboBox> create (int variant, const juce::Font& font);

    juce::String prefix, suffix;
    qv_laf::StateTextStyles prefixStyle, textStyle, suffixStyle;
    BackgroundComponent backdrop { 17 };

    void setBackgroundVisible (bool visible);
    [[nodiscard]] bool isBackgroundVisible() const noexcept { return backdrop.getTarget() != nullptr; }
    [[nodiscard]] int getIdealWidth() const;
    [[nodiscard]] int getMaxWidth() const;
    /** The state the styles are drawn in, children included. */
    [[nodiscard]] qv_laf::InteractionState getDrawState() const;

    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<qv_laf::QuorvaneLookAndFeel> ownLookAndFeel;
};
} // namespace qv_gui
