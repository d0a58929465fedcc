#pragma once

#include <Brisquel/analysis/ipc/InferenceInputMessage.h>
#include <Brisquel/analysis/ipc/InferenceOutputMessage.h>
#include <Brisquel/analysis/ipc/PipeConnection.h>
#include <Brisquel/analysis/ipc/PipeOwnership.h>
#include <Brisquel/analysis/client/WorkerProcess.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** The product's end of the pipe to the inference worker. It starts the worker (or joins
    the one named by QV_PIPE_NAME), keeps the pipe connected, and runs one inference request
    at a time on its own thread: it sends a chunk snapshot's audio with the steps to run,
    waits for the answer (computing the recording's loudness meanwhile) and stores the
    results in the snapshot's cache as files and values.

    The public operations are called on the message thread; the pipe's callbacks arrive
    there too. A success posts the completion to the message thread before the client stops
    being busy; a failure or cancellation posts nothing and shows in getLastResult(). */
class InferenceChunkProcessor : public PipeConnection,
                                public juce::Thread
{
public:
    enum class Result : int
    {
        Success = 0,
        Failed = 1,
        Cancelled = 2
    };

    /** Fixed values of the conversation. Tests shorten the waits and point at a stand-in
        worker; the product uses the defaults. */
    struct Options
    {
        /** Empty: the worker in the program-data folder. */
        juce::File workerProgram;
        int requestConnectTimeoutMs = 20000;
        int heartbeatConnectTimeoutMs = 10000;
        int answerTimeoutMs = 120000;
        /** How often a request is sent again after the worker ended while it was busy with it. */
        int retriesAfterWorkerLoss = 1;
        /** How long a worker asked to quit may take before it is ended. */
        int workerQuitTimeoutMs = 3000;
    };

    InferenceChunkProcessor();
    explicit InferenceChunkProcessor (Options options);
    /** Stops the thread and asks the worker to quit without waiting for it: a thread of the
        process waits up to workerQuitTimeoutMs, ends a worker still there and removes its pipe
        files; the library's or the process's end waits for that. */
    ~InferenceChunkProcessor() override;

    /** Starts a run. Call only while isBusy() is false. */
    void inferAsync (std::shared_ptr<AnalysableChunk::AnalysisData> data,
                     juce::Array<InferenceStep> steps,
                     std::function<void()> onComplete);
    [[nodiscard]] bool isBusy() const noexcept { return inferenceRequested || heartbeatRequested; }
    /** Returns whether a heartbeat was already pending. */
    bool requestHeartbeat();
    /** Cancels the run in flight; does nothing to a later run. */
    void cancel();

    [[nodiscard]] Result getLastResult() const noexcept { return lastResult; }
    [[nodiscard]] juce::String getLastError() const;
    [[nodiscard]] juce::String getLastWarning() const;
    /** The scheduler calls this once it has handled a failure. */
    void resetLastResult() noexcept { lastResult = Result::Success; }

    [[nodiscard]] const juce::String& getPipeName() const noexcept { return pipeName; }
    /** The worker this client started, while it runs. */
    [[nodiscard]] bool isWorkerRunning();

    /** The pipe's callbacks. [message thread] */
    void connectionMade() override;
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& message) override;
    void streamBroken() override;
    void messageDropped (const juce::MemoryBlock& payload) override;

    /** Beside the worker's log: what the worker prints on its standard error. */
    static juce::File getWorkerErrorFile();

private:
    void run() override;

    bool startChildProcess();
    Result connectToChildProcess (int timeoutMs);
    void runPendingInference();
    Result startInferenceAndWait();
    bool saveBandwidthDifference (const juce::AudioBuffer<float>& bandwidth, const juce::AudioBuffer<float>& isolation, int bitsPerSample);
    void ensureCacheDirectory();
    void quitChildProcess();
    /** Ends a worker of ours whose stream cannot be trusted any more. */
    void endBrokenWorker();
    /** Claims the pipe for this client; false when another client holds it. */
    bool claimPipe();
    /** Deletes the hand-off files of requests sent to a worker that no longer listens: the
        worker deletes each one as it reads the request, so what is left nobody will read. */
    void removeRequestFilesNobodyReads();

    enum class WaitOutcome
    {
        answered,
        timedOut,
        cancelled,
        workerLost
    };
    WaitOutcome waitForAnswer();
    void computeLoudnessIfMissing();
    bool shouldStopRun() const;
    /** Someone holds the worker's end of the pipe open (and our worker still runs). */
    bool isWorkerListening();
    void fail (const juce::String& error);
    void setLastWarning (const juce::String& warning);

    Options options;
    juce::CriticalSection childLock;
    std::unique_ptr<WorkerProcess> childProcess = std::make_unique<WorkerProcess>();
    pipe_ownership::Claim claim;
    bool startedChild = false;
    juce::String pipeName;
    std::atomic<bool> responseReceived { false }, heartbeatRequested { false }, inferenceRequested { false };
    // A cancel names the run it was meant for, so one that comes while nothing runs (or
    // after its run ended) never reaches the next run.
    std::atomic<juce::int64> requestSerial { 0 }, cancelledSerial { -1 }, runningSerial { -2 };

    juce::CriticalSection messageLock; // currentInput, lastOutput
    std::unique_ptr<InferenceInputMessage> currentInput;
    std::unique_ptr<InferenceOutputMessage> lastOutput;

    // The hand-off files of requests sent and not yet answered. [inference thread]
    juce::Array<juce::File> unansweredRequestFiles;

    juce::Array<InferenceStep> steps;
    std::shared_ptr<AnalysableChunk::AnalysisData> data;
    std::function<void()> onComplete;
    bool runCompleted = false; // the run in hand ended with its result stored [inference thread]

    std::atomic<Result> lastResult { Result::Success };
    juce::CriticalSection textLock;
    juce::String lastError, lastWarning;
    bool loudnessTried = false;

    // Whether the last start of the worker failed (no program, or it could not be run), and
    // the failure of the connection budget spent waiting after such a start: while the start
    // keeps failing, a later connection fails at once with the same text. [inference thread,
    // and the constructor before the thread starts]
    bool lastStartFailed = false;
    juce::String failureWithoutWorker;
    /** Why the name that QV_PIPE_NAME gives is refused (logged once, in the constructor);
        empty when it is taken. Set in the constructor only. */
    juce::String refusedPipeName;

    JUCE_DECLARE_NON_COPYABLE (InferenceChunkProcessor)
};
