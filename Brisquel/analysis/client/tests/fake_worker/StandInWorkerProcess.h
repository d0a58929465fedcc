#pragma once

// The stand-in worker as a process of its own, listening on a named pipe of a home, for tests of
// the program that join it by name (QV_PIPE_NAME) as the program joins any worker listening
// there. Its modes come from the environment it is started in (see FakeInferenceWorker.cpp).
#include <support/TestEnvironment.h>

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <unistd.h>

namespace fake_worker
{
class StandInWorkerProcess
{
public:
    /** Starts the worker on the pipe `pipeName` of the home and waits until it listens. */
    StandInWorkerProcess (const juce::File& workerProgram, const juce::File& home, const juce::String& pipeName)
    {
        const auto in = home.getChildFile (".config/Quorvane/Brisquel/pipes/" + pipeName + "_in").getFullPathName();
        listening = process.start (juce::StringArray { workerProgram.getFullPathName(), "--pipe=" + pipeName }, 0)
                    && qv_test::waitFor ([&in]
                    {
                        // A FIFO opens for writing without waiting only while someone reads it.
                        const int fd = ::open (in.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                        if (fd < 0)
                            return false;
                        ::close (fd);
                        return true;
                    });
    }

    /** The program asks the worker to quit as it ends; one that is still there is ended. */
    ~StandInWorkerProcess()
    {
        if (! process.waitForProcessToFinish (5000))
            process.kill();
    }

    [[nodiscard]] bool isListening() const noexcept { return listening; }

private:
    juce::ChildProcess process;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (StandInWorkerProcess)
};
} // namespace fake_worker
