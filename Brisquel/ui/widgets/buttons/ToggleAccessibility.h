#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bq2::widgets
{
/** Accessibility of buttons, choice items and toggles: press and toggle both run the press
    action; checkable items report checked while on. */
class ToggleAccessibility : public juce::AccessibilityHandler
{
public:
    ToggleAccessibility (juce::Component& component, juce::AccessibilityRole role, std::function<bool()> isOn,
                         std::function<void()> press, bool checkable);

    juce::AccessibleState getCurrentState() const override;

private:
    std::function<bool()> isOn;
    bool checkable;
};
} // namespace bq2::widgets
