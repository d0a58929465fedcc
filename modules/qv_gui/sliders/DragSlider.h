#pragma once

#include "Slider.h"

#include <functional>
#include <memory>

namespace qv_gui
{
/** A vertical slider whose value follows the mouse's height (the top is the maximum), with
    a fine mode of a fifth of the movement while Shift or Ctrl is held. The wheel does nothing. */
class DragSlider : public Slider
{
public:
    DragSlider();

    std::function<void()> onAltClick;
    int bottomInset = 0;
    double lowerLimit = 0.0, upperLimit = 0.0;

    void setTopInset (int inset) { topInset = inset; }
    [[nodiscard]] int getTopInset() const noexcept { return topInset; }
    void setBottomInset (int inset) { bottomInset = inset; }
    [[nodiscard]] int getBottomInset() const noexcept { return bottomInset; }
    /** Equal ends mean no limit. */
    void setLimits (juce::Range<double> limits);

    [[nodiscard]] double yToValue (int y) const;
    [[nodiscard]] int valueToY (double value) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void resized() override {}

private:
    void followMouse (int y, juce::ModifierKeys mods);

    int topInset = 0;
    bool fineMode = false;
    int anchorY = -1;
    std::unique_ptr<ScopedDragNotification> drag;
};
} // namespace qv_gui
