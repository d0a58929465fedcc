#pragma once

#include <functional>

namespace qv_test::ara
{
/** Runs the host's part on a thread of its own, as a host that edits its document away from
    JUCE's message thread; the calling thread is JUCE's message thread and dispatches messages
    until the host's part has ended (a test's time-out ends one that never does). */
void runOnHostThread (const std::function<void()>& hostPart);

/** Waits until JUCE's message thread has dispatched every message posted before this call
    (from the message thread itself, by dispatching). */
void letTheMessageThreadCatchUp();
} // namespace qv_test::ara
