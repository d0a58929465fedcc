#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class AnalysableChunk;

/** The process-wide analysis scheduler and the root of the model tree. Shared by every
    controller of the process (through LyrControllerBase); model objects reach it with the
    tree query getAnalysisManager().

    This holds the queue that the analysables feed: chunks waiting for analysis, sorted by
    their distance from the playheads, a pending list while queueing is suspended, and the
    two running slots. Starting the work (the 5 Hz tick, inference and algorithmic
    processing) is added on top of this queue. Every queue operation takes the manager's
    re-entrant lock, so any thread may call it. */
class AnalysisManager : public PluginModelObject
{
public:
    /** The snapshot returned by getState(). */
    struct State
    {
        std::shared_ptr<AnalysableChunk> chunkInAlgorithmicProcessing;
        std::shared_ptr<AnalysableChunk> chunkInInference;
        juce::Array<std::shared_ptr<AnalysableChunk>> queue;
        juce::String errorText;
        int processedChunkCount = 0;
    };

    AnalysisManager();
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
    /** Tells the whole tree that the scheduler's state changed. [message thread] */
    void notifyStateChange (bool resultsChanged);

    /** For the scheduling code: the two running slots and the cancel requests they serve. */
    void setChunkInInference (std::shared_ptr<AnalysableChunk> chunk);
    void setChunkInAlgorithmicProcessing (std::shared_ptr<AnalysableChunk> chunk);
    [[nodiscard]] bool takeCancelInferenceRequest() noexcept { return cancelInference.exchange (false); }
    [[nodiscard]] bool takeCancelAlgorithmicRequest() noexcept { return cancelAlgorithmicProcessing.exchange (false); }
    [[nodiscard]] bool takeStateChanged() noexcept { return stateChanged.exchange (false); }

private:
    juce::Array<std::shared_ptr<AnalysableChunk>> queue;
    int suspensionCount = 0;
    juce::Array<std::shared_ptr<AnalysableChunk>> pending;
    std::shared_ptr<AnalysableChunk> chunkInAlgorithmicProcessing;
    std::shared_ptr<AnalysableChunk> chunkInInference;
    std::atomic<bool> cancelAlgorithmicProcessing { false };
    std::atomic<bool> cancelInference { false };
    juce::CriticalSection lock;
    juce::String errorText;
    int processedChunkCount = 0;
    std::atomic<bool> stateChanged { true };

    JUCE_DECLARE_WEAK_REFERENCEABLE (AnalysisManager)
};
