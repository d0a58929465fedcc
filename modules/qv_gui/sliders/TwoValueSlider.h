#pragma once

#include "Slider.h"

#include <functional>
#include <memory>

namespace qv_gui
{
/** A range selector whose two thumbs are dragged directly: it draws its own track inside
    an inset area, picks the thumb the mouse addresses by hover and distance, can restrict
    each thumb to a range of its own and shows the addressed thumb's value in a bubble.
    It handles the mouse itself; its listeners get no drag start or end from the mouse. */
class TwoValueSlider : public Slider
{
public:
    enum ColourIds
    {
        thumbColourId = 0,
        thumbHoverColourId = 1,
        rangeColourId = 2,
        rangeHoverColourId = 3,
        trackColourId = 4,
        trackHoverColourId = 5
    };

    class SliderValuePopup : public juce::BubbleComponent
    {
    public:
        SliderValuePopup();
        void setText (const juce::String& newText);
        [[nodiscard]] const juce::String& getText() const noexcept { return text; }
        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics&, int width, int height) override;

    private:
        juce::Font font;
        juce::String text;
    };

    TwoValueSlider (bool vertical, int verticalInset, int horizontalInset);
    ~TwoValueSlider() override;

    void setThumbRanges (juce::Range<double> lower, juce::Range<double> upper, double interval, double skew);
    [[nodiscard]] bool hasSeparateThumbRanges() const noexcept { return hasThumbRanges; }
    [[nodiscard]] juce::Range<double> getLowerThumbRange() const noexcept { return { lowerRange.start, lowerRange.end }; }
    [[nodiscard]] juce::Range<double> getUpperThumbRange() const noexcept { return { upperRange.start, upperRange.end }; }

    void setValuePopup (bool enabled, juce::Component* parent);
    [[nodiscard]] SliderValuePopup* getValuePopup() const noexcept { return valuePopup.get(); }
    void setTextFromValueFunction (std::function<juce::String (double)> function);
    void setBoundsAroundPoints (juce::Point<int> a, juce::Point<int> b, int thumbWidth, int thumbHeight);

    /** 1 lower, 2 upper, 0 none. */
    [[nodiscard]] int getActiveThumb() const;
    [[nodiscard]] double getActiveThumbValue() const;
    [[nodiscard]] bool isLowerThumbNearer (juce::Point<int> p) const;

    /** The centre of a thumb at this value, in local coordinates. */
    [[nodiscard]] juce::Point<int> valueToPoint (double value) const;
    [[nodiscard]] double pointToValue (juce::Point<float> p) const;

    std::function<void()> onActiveThumbHover;
    std::function<juce::String (double)> lowerTextFunction, upperTextFunction;
    float thumbRadius = 6.0f;
    float activeThumbRadius = 8.0f;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void valueChanged() override;
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

private:
    enum class Thumb { none, lower, upper };

    [[nodiscard]] juce::Rectangle<int> trackArea() const;
    [[nodiscard]] juce::NormalisableRange<double> currentRange() const;
    [[nodiscard]] bool isVerticalStyle() const;
    [[nodiscard]] Thumb currentThumb() const;
    void chooseThumb (juce::Point<float> mouse);
    void setValueFromMouse (juce::Point<float> mouse);
    void updateValuePopup();
    [[nodiscard]] bool isHovered() const;
    [[nodiscard]] float radiusOf (Thumb thumb) const;

    int verticalInset, horizontalInset;
    juce::Component* valuePopupParent = nullptr;
    bool valuePopupEnabled = true;
    std::unique_ptr<SliderValuePopup> valuePopup;
    juce::NormalisableRange<double> lowerRange { 0.0, 1.0 }, upperRange { 0.0, 1.0 };
    juce::Value activeThumb;
    bool hasThumbRanges = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoValueSlider)
};
} // namespace qv_gui
