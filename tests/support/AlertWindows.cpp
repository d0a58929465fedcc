/*
 * Lets a test find an alert by title on the desktop and read the text of its labels.
 */
#include "AlertWindows.h"

namespace qv_test
{
juce::AlertWindow* findAlertWindow (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    // Counts down from the highest index, so of several matches the last in the desktop's list
    // wins.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (title.isEmpty() || alert->getName() == title)
                return alert;
    return nullptr;
}

juce::String alertText (juce::AlertWindow& alert)
{
    juce::String text;
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            text << label->getText();
    return text;
}
} // namespace qv_test
