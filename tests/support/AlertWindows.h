#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_test
{
/** An alert window on the desktop: the last one shown, or the last with this title. */
juce::AlertWindow* findAlertWindow (const juce::String& title = {});

/** What an alert says: its accessible label carries the title and the message. */
juce::String alertText (juce::AlertWindow& alert);
} // namespace qv_test
