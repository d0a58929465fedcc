#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_test
{
/** The open drop-down menu of the window that holds `content` (the product's menus open
    inside the window of the component that opened them), or null. */
juce::Component* findOpenMenu (const juce::Component& content);

/** Waits for that menu and chooses a row of it with the keyboard, as a user would: Down moves
    over the rows that can be chosen (`rowsDown` of them past the first), Return takes the
    highlighted one. False when no menu opened or it did not take the key. */
bool chooseInOpenMenu (const juce::Component& content, int rowsDown);
} // namespace qv_test
