#pragma once

#include <juce_events/juce_events.h>

#include <vector>

namespace qv_util
{
/** Names a checkpoint file for a timed session and holds its settings.

    The checkpoint file is folder / "<name> <date and time>.txt" (a legal file name).
    Its asynchronous update does nothing.
*/
class CheckpointTimer : public juce::AsyncUpdater
{
public:
    struct Checkpoint
    {
        juce::String name;
        double timeMs = 0.0;
    };

    CheckpointTimer (const juce::String& name, bool flag1, const juce::File& folder, int count,
                     bool flag2, bool flag3, bool flag4);
    ~CheckpointTimer() override;

    void handleAsyncUpdate() override {}

    const juce::File& getCheckpointFile() const noexcept { return checkpointFile; }
    int getCount() const noexcept { return count; }

    /** Appends its messages to a file under a lock of its own. */
    class CLogger : public juce::FileLogger
    {
    public:
        CLogger (const juce::File& file, const juce::String& welcomeMessage);
        void logMessage (const juce::String& message) override;

    private:
        juce::CriticalSection writeLock;
        juce::File logFile;
    };

private:
    juce::File checkpointFile;
    int current = 0;
    int count;
    std::vector<Checkpoint> checkpoints;
    juce::NormalisableRange<float> range { 0.0f, 100.0f, 0.01f, 1.0f };
    bool flag1, flag2, flag3, flag4;

    JUCE_DECLARE_NON_COPYABLE (CheckpointTimer)
};
} // namespace qv_util
