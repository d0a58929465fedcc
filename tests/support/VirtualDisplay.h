#pragma once

namespace qv_test
{
/** Readies a fresh X server (xvfb-run) for JUCE windows; does nothing without a display.
    Call before JUCE's GUI is initialised. */
void prepareVirtualDisplay();
} // namespace qv_test
