#pragma once

#include "../buttons/SmoothComponentData.h"
#include "../popups/InputFieldPopup.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qv_gui
{
/** A knob-like slider that also carries a hidden combo box: the box chooses which parameter
    the slider controls and supplies the click-to-choose menu, dragging changes the chosen
    parameter. Bound through JUCE's parameter-state attachments. [message thread] */
class ComboSlider : public juce::Slider,
                    public juce::ComboBox::Listener
{
public:
    /** Paints and lays out nothing, and ignores clicks: it is only there for its menu. */
    class CComboBox : public juce::ComboBox
    {
    public:
        CComboBox();
        void paint (juce::Graphics&) override {}
        void resized() override {}
    };

    ComboSlider();
    ~ComboSlider() override;

    void setAttachments (const juce::String& choiceParameterId, const juce::StringArray* itemTexts,
                         const juce::StringArray* itemNames, const juce::StringArray& parameterIds,
                         juce::AudioProcessorValueTreeState& state);
    void setAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& label);

    virtual void showValueInputPopup();
    [[nodiscard]] bool hasChoice() const { return parameterIds.size() != 1; }
    [[nodiscard]] const juce::String& getLabel() const noexcept { return label; }
    [[nodiscard]] CComboBox& getComboBox() noexcept { return comboBox; }
    [[nodiscard]] bool isBound() const noexcept { return sliderAttachment != nullptr; }
    [[nodiscard]] InputFieldPopup* getValueInputPopup() const noexcept { return valueInputPopup.get(); }

    /** Item texts go into the menu on one line (blanks doubled, line breaks as blanks); the
        label turns them back. */
    [[nodiscard]] static juce::String toMenuText (const juce::String& itemText);
    [[nodiscard]] static juce::String toLabel (const juce::String& menuText);

    void comboBoxChanged (juce::ComboBox*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

protected:
    void updateSelection();
    void commitTypedValue();

    juce::String label;
    CComboBox comboBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachment;
    std::unique_ptr<juce::ParameterAttachment> choiceListener;
    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::StringArray parameterIds;
    juce::StringArray itemNames;
    bool menuWasOpen = false;
    bool hovered = false;
    std::unique_ptr<InputFieldPopup> valueInputPopup;
};

/** A combo slider drawn as its parameter's name over its value, as text; the name grows a
    little while the mouse is over it. */
class TextComboSlider : public ComboSlider
{
public:
    TextComboSlider() = default;

    void setFontHeights (float valueHeight, float labelHeight, float growth);
    /** Bottom-anchored at (x, bottom), as high as the two texts need. */
    void placeAt (int x, int bottom, float valueHeight, float labelHeight);
    void setPreferredWidth (float width) noexcept { preferredWidth = width; }

    virtual void paintLabelAndValue (juce::Graphics&, bool showArrow, const juce::String& labelText, float labelHeight,
                                     int lines, const juce::String& valueText, float valueHeight);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseExit (const juce::MouseEvent&) override;

protected:
    [[nodiscard]] float heightToPoints() const;

    float hoverGrowth = 2.0f;
    float valueFontHeight = 0.0f;
    float labelFontHeight = 0.0f;
    float preferredWidth = 0.0f;
};

/** A combo slider drawn as a ring with its name inside and, when it has a choice, a dropdown
    arrow between the ring's ends. Presses inside its margin do not reach it. */
class RotaryComboSlider : public ComboSlider
{
public:
    enum ColourIds
    {
        knobColourId = 0,
        secondaryColourId = 1,
        valueColourId = 2
    };

    static constexpr float ringStart = 3.7001f;
    static constexpr float ringSweep = 5.152212f;

    RotaryComboSlider();

    void setShape (float size, float ringThickness, float arrowRadius);
    [[nodiscard]] float getValueRingEnd() const;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void showValueInputPopup() override;
    void parentHierarchyChanged() override;

private:
    int margin = 5;
    SmoothComponentMouseOver mouseOver;
    float size = 12.0f, ringThickness = 3.0f, arrowRadius = 6.5f;
};

/** Draws a triangle pointing down around the centre, corners rounded. */
void drawComboDropdownArrow (juce::Graphics& g, juce::Point<float> centre, float radius);
} // namespace qv_gui
