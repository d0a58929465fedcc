#pragma once

namespace qv_test
{
/** In an address-sanitizer build, makes the process's exit wait (a few seconds at most) until
    every other thread has ended, before the leak checker's exit-time check stops the threads
    to read their stacks. JUCE's threads are detached: one that was stopped just before the exit
    may still be ending then, and the leak checker's thread crashed on reading it. Does nothing
    in other builds. Call it early in main: the wait comes after everything torn down later. */
void waitForOtherThreadsAtExit();
} // namespace qv_test
