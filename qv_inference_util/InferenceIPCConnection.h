#pragma once

#include "InferencePipeline.h"

#include <Brisquel/analysis/ipc/PipeConnection.h>
#include <qv_util/misc/BackgroundQueue.h>
#include <atomic>

/** The worker's end of the pipe: creates it as server in the private pipe folder, answers
    every request through the one InferencePipeline under the request's id, and keeps the
    activity time and exit flag that the main loop reads. Callbacks run on the message
    thread; the answers are finished, written and sent one at a time on a queue's thread.
    [worker thread] */
class InferenceIPCConnection : public PipeConnection
{
public:
    explicit InferenceIPCConnection (const juce::String& pipeName);
    ~InferenceIPCConnection() override;

    /** Creates the named pipe (an existing one of that name is reused; anything else in the
        way of its names makes it fail). */
    bool openPipe();

    [[nodiscard]] bool shouldExit() const noexcept { return exitRequested.load(); }
    [[nodiscard]] bool isIdleFor (double milliseconds) const noexcept;

    /** True once the client's stream lost its framing: the connection was dropped and the
        worker ends, so that the client starts a fresh one. */
    [[nodiscard]] bool hasPipeFailed() const noexcept { return pipeFailed.load(); }

    /** True while some process holds the pipe open to read the worker's replies. */
    [[nodiscard]] bool hasClient() const;

    void connectionMade() override;
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& payload) override;
    void streamBroken() override;
    void messageDropped (const juce::MemoryBlock& payload) override;

private:
    void markActivity() noexcept;
    void handleRequest (class InferenceInputMessage& request);
    void sendReply (const class InferenceOutputMessage& reply);

    juce::String pipeName;
    juce::String pipePath;
    InferencePipeline pipeline;
    std::atomic<double> lastActivityMs;
    std::atomic<bool> exitRequested { false }, pipeFailed { false };
    qv_util::BackgroundQueue replies; // last: it ends, with its answers sent, before the rest goes

    JUCE_DECLARE_NON_COPYABLE (InferenceIPCConnection)
};

/** Makes `out` a buffer of `channels` channels from a processed buffer whose first two
    channels hold the left and right voice: mono averages them, stereo copies them, other
    counts copy what there is; fewer than two processed channels give silence. */
void convertToOriginalLayout (const juce::AudioBuffer<float>& processed, juce::AudioBuffer<float>& out, int channels);
