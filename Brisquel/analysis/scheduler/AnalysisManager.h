#pragma once

#include <Brisquel/analysis/client/AnalysisTimeEstimator.h>
#include <Brisquel/analysis/client/InferenceChunkProcessor.h>
#include <Brisquel/analysis/ipc/InferenceStep.h>
#include <Brisquel/processor/PluginModelObject.h>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

class AlgorithmicChunkProcessor;
class AnalysableChunk;

/** The process-wide analysis scheduler and the root of the model tree. Shared by every
    controller of the process (through LyrControllerBase); model objects reach it with the
    tree query getAnalysisManager().

    This holds the queue that the analysables feed: chunks waiting for analysis, sorted by
    their distance from the playheads, a pending list while queueing is suspended, and the
    two running slots. Every queue operation takes the manager's re-entrant lock, so any
    thread may call it.

    A timer on the message thread (5 Hz) runs the work: the first queued chunk that still
    needs inference goes to the inference client, the first that needs none to a new
    algorithmic processor on its own thread; one chunk per stage at a time over every
    analysable of the process. While a chunk is in inference, the next one that needs it is
    given to the client too, so that its request waits at the worker; it counts as queued
    until the chunk before it has ended. A finished chunk whose result is still current is written
    into the analysable's processed file, its results are taken over and the tree hears of
    it; a result that became outdated while it ran is dropped.

    The scheduler's account of the inference runs is its own: a run given to the client holds
    its slot (in inference, or sent ahead) until the run's completion, which every run gets and
    which tells its number and outcome, has been handled here. So no chunk is given twice, and
    a failure is handled with the run it belongs to. */
class AnalysisManager : public PluginModelObject,
                        private juce::Timer
{
public:
    /** The snapshot returned by getState(). */
    struct State
    {
        std::shared_ptr<AnalysableChunk> chunkInAlgorithmicProcessing;
        /** None while the run in inference is cancelled and its completion still to come. */
        std::shared_ptr<AnalysableChunk> chunkInInference;
        juce::Array<std::shared_ptr<AnalysableChunk>> queue;
        /** The outcome of the inference client's last run. */
        InferenceChunkProcessor::Result inferenceResult = InferenceChunkProcessor::Result::Success;
        juce::String errorText;
        int processedChunkCount = 0;
    };

    /** One chunk in a stage, for the progress display. */
    struct RunningChunkProgress
    {
        std::weak_ptr<Analysable> analysable;
        double start = 0.0, end = 0.0; // seconds, without overlap
        double progress = 0.0;
    };

    /** What the user sees of the analysis; returned by getStatus(). */
    struct Status
    {
        AnalysisTimeEstimator::Summary summary;
        int failedAnalysableCount = 0;
        juce::String errorText;
        juce::String warningText;
        /** The chunk in inference first, then the chunk in algorithmic processing. */
        std::vector<RunningChunkProgress> runningChunks;
    };

    AnalysisManager();
    /** With other waits or another worker program for the inference client (tests). */
    explicit AnalysisManager (InferenceChunkProcessor::Options inferenceOptions);
    ~AnalysisManager() override;

    /** Increments each chunk's generation (making results in flight outdated) and adds the
        chunks the queue does not hold yet, then sorts; while suspended, the chunks wait in
        the pending list instead. */
    void queueChunks (juce::Array<std::shared_ptr<AnalysableChunk>> chunks);
    void suspendQueueing();
    /** The last resume queues the pending chunks. */
    void resumeQueueing();
    [[nodiscard]] bool isQueueingSuspended() const;
    /** In the queue or in the pending list; a chunk in algorithmic processing is not queued. */
    [[nodiscard]] bool isQueued (const std::shared_ptr<AnalysableChunk>& chunk) const;
    /** Takes the chunk out of both lists and asks its running stage to cancel; true when
        anything was removed or cancelled. */
    bool removeFromQueueOrCancelAnalysis (const std::shared_ptr<AnalysableChunk>& chunk);
    /** Stable sort by playhead distance, then by first sample. */
    void reorderAnalysisQueue();
    [[nodiscard]] State getState() const;
    [[nodiscard]] juce::String toString() const;
    /** Tells the whole tree that the scheduler's state changed: at once the nodes of the
        calling thread, later the parts of the tree that live on a thread of their own (an ARA
        document's). [any thread] */
    void notifyStateChange (bool resultsChanged);
    /** [message thread] */
    [[nodiscard]] Status getStatus();

    /** The inference steps the chunk still needs, in ascending order. */
    [[nodiscard]] juce::Array<InferenceStep> getRequiredInferenceSteps (const std::shared_ptr<AnalysableChunk>& chunk) const;
    /** What writing a chunk's processed audio came to. */
    struct ProcessedAudioUpdate
    {
        /** The processed file had gone (its folder deleted, say) and was made again from the
            dry audio: the chunks written before then hold dry audio again. */
        bool remade = false;
        /** Nothing or only part was written (no file, a range the file does not hold): the
            analysis cannot be complete. */
        bool failed = false;
        /** Not written: an inference result the processing read went while it ran, so the
            chunk is analysed again. */
        bool inferenceGone = false;
    };

    /** Writes the snapshot's buffer over the chunk's range with overlap in the processed file. */
    static ProcessedAudioUpdate updateProcessedAudio (const std::shared_ptr<AnalysableChunk>& chunk,
                                                      AnalysableChunk::AnalysisData* data);

    [[nodiscard]] InferenceChunkProcessor& getInferenceClient() noexcept { return *inferenceClient; }

    /** For the scheduling code: the algorithmic slot and the cancel requests it serves. */
    void setChunkInAlgorithmicProcessing (std::shared_ptr<AnalysableChunk> chunk);
    [[nodiscard]] bool takeCancelAlgorithmicRequest() noexcept { return cancelAlgorithmicProcessing.exchange (false); }
    [[nodiscard]] bool takeStateChanged() noexcept { return stateChanged.exchange (false); }

private:
    void timerCallback() override;
    void tick();
    void startInferenceIfRequired();
    /** The chunk sent ahead becomes the chunk in inference once the one before it has ended. */
    void promoteChunkSentAhead();
    void startAlgorithmicProcessingIfRequired();
    /** What the tick starts: the next inference and the next algorithmic processing, when
        their stage is free. Also run as soon as a stage finishes, so that neither stage waits
        for the next tick (up to 200 ms per chunk) before taking the next chunk. */
    void startWaitingWork();
    /** A run's completion: the run leaves its slot, and its outcome is taken. */
    void inferenceFinished (const std::shared_ptr<AnalysableChunk>& chunk,
                            const std::shared_ptr<AnalysableChunk::AnalysisData>& data,
                            const juce::Array<InferenceStep>& steps,
                            const InferenceChunkProcessor::Outcome& outcome);
    void parameterAnalysisFinished (std::shared_ptr<AnalysableChunk> chunk,
                                    std::shared_ptr<AnalysableChunk::AnalysisData> data,
                                    double elapsedMs, juce::int64 run);
    void algorithmicProcessingFinished (const std::weak_ptr<AnalysableChunk>& chunk,
                                        const std::weak_ptr<AnalysableChunk::AnalysisData>& data,
                                        bool accepted, ProcessedAudioUpdate update, double elapsedMs, juce::int64 run);
    /** Marks the analysis failed, shows `shownError` and drops its queued chunks. [under lock] */
    void markAnalysisFailed (const std::shared_ptr<Analysable>& analysable, const juce::String& shownError);
    void handleCancellationsAndFailures();
    void refreshPendingWork();
    void clearAlgorithmicProcessing();
    void reapStoppedProcessors();
    void logAnalysisRunFinished();
    void setErrorText (const juce::String& text);
    [[nodiscard]] juce::String getErrorText() const;

    juce::Array<std::shared_ptr<AnalysableChunk>> queue;
    int suspensionCount = 0;
    juce::Array<std::shared_ptr<AnalysableChunk>> pending;
    std::shared_ptr<AnalysableChunk> chunkInAlgorithmicProcessing;
    // The runs given to the inference client whose completions have not been handled yet: the
    // chunk in inference, and the chunk whose request went to the client behind it (it stays in
    // the queue until its turn); the client's numbers of both runs, and whether each was
    // cancelled meanwhile.
    std::shared_ptr<AnalysableChunk> chunkInInference, chunkSentAhead;
    juce::int64 runInInference = 0, runSentAhead = 0;
    bool inferenceCancelled = false, sentAheadCancelled = false;
    std::atomic<bool> cancelAlgorithmicProcessing { false };
    juce::CriticalSection lock;
    std::unique_ptr<InferenceChunkProcessor> inferenceClient;
    std::unique_ptr<AlgorithmicChunkProcessor> algorithmicProcessor;
    // Processors asked to stop, kept until their threads have ended, so that cancelling
    // never waits on the message thread for a step to reach its cancellation check.
    std::vector<std::unique_ptr<AlgorithmicChunkProcessor>> stoppingProcessors;
    juce::int64 algorithmicRun = 0;
    double lastHeartbeatMs = 0.0;
    juce::CriticalSection errorTextLock;
    juce::String errorText;
    int processedChunkCount = 0;
    int runChunkCount = 0;
    double runDurationMs = 0.0, runAudioSeconds = 0.0;
    AnalysisTimeEstimator estimator { AnalysisTimeEstimator::initialInferenceRate, AnalysisTimeEstimator::initialAlgorithmicRate };
    std::atomic<bool> stateChanged { true };
    std::vector<std::weak_ptr<Analysable>> failedAnalysables;
    juce::String userErrorText;
    juce::String warningText;
    // Read by the processors' threads before they touch the manager: false once it goes.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    juce::WeakReference<AnalysisManager> selfReference;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalysisManager)
};
