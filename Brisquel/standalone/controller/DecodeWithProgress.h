#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Runs a long step (a recording's decode) on a thread of its own while the message thread
    waits in a modal loop under a progress window with `title` and `status`: the window keeps
    painting and shows that something is under way. A quit asked meanwhile ends the loop, and
    the step is then waited for without the window. Without a display the step runs where it
    is called. [message thread] */
void runShowingProgress (const juce::String& title, const juce::String& status, std::function<void()> step);
