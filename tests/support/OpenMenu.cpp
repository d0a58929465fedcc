/*
 * Finds a visible menu among the direct children of the content's top-level component and drives
 * it by key presses.
 */
#include "OpenMenu.h"

namespace qv_test
{
juce::Component* findOpenMenu (const juce::Component& content)
{
    for (auto* c : content.getTopLevelComponent()->getChildren())
        if (c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

bool chooseInOpenMenu (const juce::Component& content, int rowsDown)
{
    const auto until = juce::Time::getMillisecondCounter() + 3000;
    // Runs the message loop in 20 ms slices so the menu can appear, for about 3 seconds at most.
    while (findOpenMenu (content) == nullptr && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* menu = findOpenMenu (content);
    if (menu == nullptr)
        return false;
    // Sends rowsDown + 1 presses: 0 gives one, 2 gives three.
    for (int i = 0; i <= rowsDown; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    return menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace qv_test
