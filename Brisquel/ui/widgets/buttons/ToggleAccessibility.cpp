/*
 * Builds the accessibility handler shared by buttons and choice items. The press callback is bound
 * to the actions once, at construction, while the on state is asked for at each state query, so it
 * can't go stale.
 */
#include "ToggleAccessibility.h"

namespace bq2::widgets
{
namespace
{
juce::AccessibilityActions pressAndToggle (const std::function<void()>& press)
{
    return juce::AccessibilityActions {}
        .addAction (juce::AccessibilityActionType::press, press)
        .addAction (juce::AccessibilityActionType::toggle, press);
}
} // namespace

ToggleAccessibility::ToggleAccessibility (juce::Component& owner, juce::AccessibilityRole itsRole,
                                          std::function<bool()> on, std::function<void()> press, bool isCheckable)
    : juce::AccessibilityHandler (owner, itsRole, pressAndToggle (press)), isOn (std::move (on)),
      checkable (isCheckable)
{
}

juce::AccessibleState ToggleAccessibility::getCurrentState() const
{
    auto state = juce::AccessibilityHandler::getCurrentState();
    if (checkable)
    {
        // The state object is immutable, so each result must be assigned back.
        state = state.withCheckable();
        if (isOn != nullptr && isOn())
            state = state.withChecked();
    }
    return state;
}
} // namespace bq2::widgets
