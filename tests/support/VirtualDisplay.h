#pragma once

namespace qv_test
{
/** Readies a fresh X server (xvfb-run) for JUCE windows; does nothing without a display.
    Call before JUCE's GUI is initialised. */
void prepareVirtualDisplay();

/** Sends the window (a peer's native handle) an event it ignores, from this side's own
    connection. JUCE reads its X events only when its connection has something to read;
    events that its own requests' replies brought along wait in the X library's queue until
    then, and this makes JUCE read them now. */
void wakeWindow (void* nativeWindow);
} // namespace qv_test
