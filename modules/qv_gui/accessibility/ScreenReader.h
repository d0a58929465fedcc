#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qv_gui
{
/** Whether a screen reader is running, detected at most every 5000 ms (the answer is kept in
    between). This platform has no screen-reader detection (JUCE 7 has no accessibility
    back-end on Linux), so the detector answers false unless one is installed. */
bool isScreenReaderRunning();

/** Passes the text to the announcement sink when a screen reader is running, priority 0
    meaning medium and 1 high. */
void announceForScreenReader (const juce::String& text, int priority);

/** Where announcements go. By default JUCE's AccessibilityHandler::postAnnouncement, which
    has nothing to speak through on Linux; tests and a future back-end install their own. */
using AnnouncementSink = std::function<void (const juce::String& text, juce::AccessibilityHandler::AnnouncementPriority)>;
void setAnnouncementSink (AnnouncementSink sink);

/** The detection itself, asked when the cached answer is older than 5000 ms. */
using ScreenReaderDetector = std::function<bool()>;
void setScreenReaderDetector (ScreenReaderDetector detector);

/** Forgets the cached answer, so the next call detects again. */
void resetScreenReaderDetection();

/** Dropped files reach an elevated window on Windows only through an older message; here
    nothing is elevated and JUCE's own drop handling already works, so these do nothing. */
void enableElevatedFileDrop (juce::Component* window);
void disableElevatedFileDrop (juce::Component* window);
} // namespace qv_gui
