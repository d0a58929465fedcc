/*
 * Builds a time-stamped file name for a session and provides a logger that appends each message to
 * a file.
 */
#include "CheckpointTimer.h"

namespace qv_util
{
CheckpointTimer::CheckpointTimer (const juce::String& name, bool flag1In, const juce::File& folder, int countIn,
                                  bool flag2In, bool flag3In, bool flag4In)
    : checkpointFile (folder.getChildFile (juce::File::createLegalFileName (
          name + " " + juce::Time::getCurrentTime().toString (true, true, true, true) + ".txt"))),
      count (countIn), flag1 (flag1In), flag2 (flag2In), flag3 (flag3In), flag4 (flag4In)
{
    juce::ignoreUnused (current, range, flag1, flag2, flag3, flag4);
}

CheckpointTimer::~CheckpointTimer()
{
    // JUCE expects no update to be pending when an AsyncUpdater is destroyed.
    cancelPendingUpdate();
}

CheckpointTimer::CLogger::CLogger (const juce::File& file, const juce::String& welcomeMessage)
    : juce::FileLogger (file, welcomeMessage, 131072), logFile (file)
{
}

void CheckpointTimer::CLogger::logMessage (const juce::String& message)
{
    const juce::ScopedLock guard (writeLock);
    // Opened anew for each message, at the end of an existing file; if opening fails, the message
    // is dropped.
    juce::FileOutputStream out (logFile, 256);
    if (out.openedOk())
        out << message << juce::newLine;
}
} // namespace qv_util
