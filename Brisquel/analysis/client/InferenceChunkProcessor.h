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
#include <optional>

/** The product's end of the pipe to the inference worker. It starts the worker (or joins
    the one named by QV_PIPE_NAME), keeps the pipe connected, and runs inference requests on
    its own thread, one after another: it sends a chunk snapshot's audio with the steps to run,
    waits for the answer (computing the recording's loudness meanwhile) and stores the
    results in the snapshot's cache as files and values.

    A second run may be given behind the one in hand: its request goes out while the first
    waits for its answer, so the worker, which serves requests in turn, starts on it as soon as
    it has answered the first instead of waiting for the client to store that answer and send
    again. Runs end in the order they were given.

    The public operations are called on the message thread; the pipe's callbacks arrive
    there too. Every run given ends in one completion, posted to the message thread with the
    run's number and outcome once the run is out of hand: by then the client is free or holds
    the run given behind it, so the completion may give the next run at once. A failure drops
    the run given behind it, unsent or unanswered (its completion says it was cancelled: its
    chunk is the giver's again), and a run given behind a failed one is refused. */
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

        /** Where a test may hold a thread of the client, so that another thread's move falls in
            between: as a run is given (on the giver's thread, before the client looks at its
            runs; with the number of the run it is given behind), as a run's answer is about to
            be stored (past the last look at its cancellation before the files are written),
            once a run's result is known (before the run behind it is taken into hand or
            dropped), once the run is out of hand (before its completion is posted), and as the
            pipe closes (on the closing thread, once nothing reads it and before it is closed;
            with run 0). */
        enum class TestPoint
        {
            giving,
            storing,
            runEnded,
            runOutOfHand,
            pipeClosing
        };
        /** Tests only: empty in the product. */
        std::function<void (TestPoint, juce::int64 run)> testPoint;
    };

    /** How a run ended. */
    struct Outcome
    {
        juce::int64 run = 0;
        Result result = Result::Success;
        /** Why it failed. */
        juce::String error;
        /** The worker's warning of a run that succeeded without all it was asked for. */
        juce::String warning;
    };
    using Completion = std::function<void (const Outcome&)>;

    InferenceChunkProcessor();
    explicit InferenceChunkProcessor (Options options);
    /** Stops the thread and asks the worker to quit without waiting for it: a thread of the
        process waits up to workerQuitTimeoutMs, ends a worker still there and removes its pipe
        files; the library's or the process's end waits for that. */
    ~InferenceChunkProcessor() override;

    /** Gives a run: with `behind` 0 while the client holds no run, otherwise as the run behind
        run `behind`, the last one given. It is queued behind that run while it is in hand, and
        started at once when that run has ended without failing. Returns the run's number, which
        cancel() takes; 0 when the run is refused (it would go behind a failed run, or the
        client holds other runs than the giver thinks): nothing is given, and no completion
        comes. The check and the give are one step. */
    juce::int64 inferAsync (std::shared_ptr<AnalysableChunk::AnalysisData> data,
                            juce::Array<InferenceStep> steps,
                            Completion onComplete,
                            juce::int64 behind = 0);
    [[nodiscard]] bool isBusy() const noexcept { return inferenceRequested || heartbeatRequested; }
    /** Returns whether a heartbeat was already pending. */
    bool requestHeartbeat();
    /** Cancels the run in hand; does nothing to a later run. */
    void cancel();
    /** Cancels the run of that number if it is in hand or waits behind it; nothing otherwise. */
    void cancel (juce::int64 runNumber);

    /** The outcome of the last run that ended, also posted with its completion. */
    [[nodiscard]] Result getLastResult() const noexcept { return lastResult; }
    /** The number of the run that getLastResult() tells of. */
    [[nodiscard]] juce::int64 getLastResultRun() const noexcept { return lastResultRun; }
    [[nodiscard]] juce::String getLastError() const;
    [[nodiscard]] juce::String getLastWarning() const;

    [[nodiscard]] const juce::String& getPipeName() const noexcept { return pipeName; }
    /** The worker this client started, while it runs. */
    [[nodiscard]] bool isWorkerRunning();

    /** The pipe's callbacks. [message thread] */
    void connectionMade() override;
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& message) override;
    void streamBroken() override;
    void messageDropped (const juce::MemoryBlock& payload) override;
    void readingEnded() override;

    /** Beside the worker's log: what the worker prints on its standard error. */
    static juce::File getWorkerErrorFile();

    /** Waits until every worker that a client asked to quit has gone and been reaped, with the
        clean-ups that follow (at most workerQuitTimeoutMs each): for a program that must not
        end, or be ended by a signal, while its worker still runs. [any thread] */
    static void waitForQuittingWorkers();

private:
    /** One inference request, from inferAsync() to its end. */
    struct Run
    {
        juce::int64 number = 0;
        std::shared_ptr<AnalysableChunk::AnalysisData> data;
        juce::Array<InferenceStep> steps;
        Completion onComplete;
        std::atomic<bool> cancelled { false }, answered { false };
        // [messageLock]
        std::unique_ptr<InferenceInputMessage> input;
        std::unique_ptr<InferenceOutputMessage> answer;
        // [inference thread]
        juce::File requestFileSentAhead;
        juce::int64 sentAheadOnConnection = -1;
        /** Why the last send wrote no hand-off file for the request's audio. */
        juce::String writeFailure;
        bool triedAhead = false, loudnessTried = false;
    };

    /** The run that ended and the run behind it that its failure dropped. */
    struct EndedRuns
    {
        std::unique_ptr<Run> ended, dropped;
    };

    void run() override;

    bool startChildProcess();
    Result connectToChildProcess (int timeoutMs);
    Result runPendingInference (Run& run);
    /** Makes the run's request with the audio to send: the cleaned voice kept from an earlier
        run, else the dry audio. False with the reason when neither can be had. */
    bool prepareRequest (Run& run, juce::String& error);
    /** Writes the request's hand-off file, lets its audio go and sends it: the file, or nothing
        when no whole frame went out (the file is then gone too). */
    std::optional<juce::File> sendRequest (Run& run);
    Result startInferenceAndWait (Run& run);
    /** While the run in hand waits: sends the request of the run behind it, once per
        connection, or withdraws it once it is cancelled. */
    void tendRunAhead();
    /** Deletes the hand-off file of a cancelled request that the worker has not read yet. */
    void withdrawRequest (juce::File& requestFile);
    /** Moves the next run into hand, or drops it after a failure. */
    EndedRuns endCurrentRun (bool failed);
    static void postCompletion (Completion completion, Outcome outcome);
    /** Whether a run given behind run `behind` can be taken now. [messageLock] */
    bool canTakeRunBehind (juce::int64 behind) const;
    bool saveBandwidthDifference (Run& run, const juce::AudioBuffer<float>& bandwidth, const juce::AudioBuffer<float>& isolation, int bitsPerSample);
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
    WaitOutcome waitForAnswer (Run& run);
    void computeLoudnessIfMissing (Run& run);
    bool shouldStopRun (const Run& run) const;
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
    bool pipeNamedByEnvironment = false; // by QV_PIPE_NAME; set in the constructor only
    std::atomic<bool> heartbeatRequested { false }, inferenceRequested { false };
    juce::int64 runsGiven = 0; // [messageLock]
    // The last run taken out of hand, and whether it failed: a run given behind it after it
    // ended is taken or refused by that. [messageLock]
    juce::int64 lastEndedRun = 0;
    bool lastEndedFailed = false;

    // The run in hand and the one given behind it. The pointers change under messageLock, the
    // run in hand only on the inference thread; each run's input and answer are under it too.
    juce::CriticalSection messageLock;
    std::unique_ptr<Run> currentRun, nextRun;

    // Counts the worker connections joined: a request sent ahead on an earlier one is sent
    // again. [inference thread]
    juce::int64 connectionNumber = 0;

    // The hand-off files of requests sent and not yet answered. [inference thread]
    juce::Array<juce::File> unansweredRequestFiles;

    std::atomic<Result> lastResult { Result::Success };
    std::atomic<juce::int64> lastResultRun { 0 };
    juce::CriticalSection textLock;
    juce::String lastError, lastWarning;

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
