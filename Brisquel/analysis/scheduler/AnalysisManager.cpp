/*
 * Keeps the list of chunks waiting for analysis in playhead order, and handles suspending,
 * cancelling and reporting on it. Chunks enter through queueChunks, which either parks them in the
 * pending list or queues and sorts them; the last resumeQueueing sends the parked ones through the
 * same path. The lists, the running slots and their cancel flags are shared with the scheduling
 * code, so they are touched under one re-entrant lock. Changes are reported through an atomic flag
 * and, for cancellations, a broadcast over the model tree.
 */
#include "AnalysisManager.h"

#include <Brisquel/analysis/model/AnalysableChunk.h>

#include <qv_util/qv_util.h>

#include <algorithm>

// The constructors, the destructor and the scheduling itself are in AnalysisScheduling.cpp.

void AnalysisManager::queueChunks (juce::Array<std::shared_ptr<AnalysableChunk>> chunks)
{
    const juce::ScopedLock sl (lock);

    // Parked chunks keep their generation for now; it goes up once they pass through here again
    // after the resume. Adding the same chunk repeatedly while suspended therefore costs one entry
    // and one increment.
    if (suspensionCount > 0)
    {
        for (auto& chunk : chunks)
            if (chunk != nullptr && ! pending.contains (chunk))
                pending.add (chunk);
        return;
    }

    for (auto& chunk : chunks)
    {
        // The generation goes up even for a chunk that is already queued, because the request
        // means that its earlier results no longer count.
        if (chunk != nullptr)
            ++chunk->analysisGeneration;
        if (! queue.contains (chunk))
            queue.add (chunk);
    }
    stateChanged = true;
    reorderAnalysisQueue();
}

void AnalysisManager::suspendQueueing()
{
    const juce::ScopedLock sl (lock);
    ++suspensionCount;
}

void AnalysisManager::resumeQueueing()
{
    juce::Array<std::shared_ptr<AnalysableChunk>> taken;
    {
        const juce::ScopedLock sl (lock);
        // Suspensions nest, so each needs its own resume. A resume without a suspension is
        // ignored, which keeps the count from going below zero and upsetting the next pair.
        if (suspensionCount == 0)
            return;
        if (--suspensionCount == 0)
            taken.swapWith (pending);
    }

    // The pending list was emptied under the lock, so no other resume can take the same chunks. If
    // another thread suspends again before this call, queueChunks simply parks them once more.
    if (! taken.isEmpty())
        queueChunks (std::move (taken));
}

bool AnalysisManager::isQueueingSuspended() const
{
    const juce::ScopedLock sl (lock);
    return suspensionCount > 0;
}

bool AnalysisManager::isQueued (const std::shared_ptr<AnalysableChunk>& chunk) const
{
    if (chunk == nullptr)
        return false;
    const juce::ScopedLock sl (lock);
    return queue.contains (chunk) || pending.contains (chunk);
}

bool AnalysisManager::removeFromQueueOrCancelAnalysis (const std::shared_ptr<AnalysableChunk>& chunk)
{
    if (chunk == nullptr)
        return false;

    const juce::ScopedLock sl (lock);
    const auto offset = juce::String (chunk->getSampleRange (true).getStart());

    const bool removedPending = pending.removeAllInstancesOf (chunk) > 0;
    const bool removedQueued = queue.removeAllInstancesOf (chunk) > 0;
    if (removedQueued)
        qv_util::logDebug ("AnalysisPipeline::removeFromQueueOrCancelAnalysis - Removed chunk at offset " + offset + " from analysis queue.");

    bool cancelledAlgorithmic = false;
    // This only sets a request that the scheduling code picks up later; the slot stays occupied
    // until then. The chunk is not null here, so an empty slot cannot match.
    if (chunk == chunkInAlgorithmicProcessing)
    {
        cancelAlgorithmicProcessing = true;
        cancelledAlgorithmic = true;
        qv_util::logDebug ("AnalysisPipeline::removeFromQueueOrCancelAnalysis - Cancelled analysis for chunk at offset " + offset);
    }

    // At once, not on the next tick: the caller may be about to drop the chunk's folder. The
    // run keeps its slot until its completion has been handled.
    if (chunk == chunkSentAhead && ! sentAheadCancelled)
    {
        inferenceClient->cancel (runSentAhead);
        sentAheadCancelled = true;
        qv_util::logDebug ("AnalysisPipeline::removeFromQueueOrCancelAnalysis - Cancelled the request sent ahead for chunk at offset " + offset);
        notifyStateChange (false);
        return true;
    }

    if (chunk == chunkInInference && ! inferenceCancelled)
    {
        inferenceClient->cancel (runInInference);
        inferenceCancelled = true;
        qv_util::logDebug ("AnalysisPipeline::removeFromQueueOrCancelAnalysis - Cancelled inference for chunk at offset " + offset);
        notifyStateChange (false);
        return true;
    }

    if (removedQueued || cancelledAlgorithmic)
    {
        notifyStateChange (false);
        return true;
    }
    // A chunk that was only parked counts as removed but sends no notice, since the pending list
    // is not part of the State snapshot.
    return removedPending;
}

void AnalysisManager::reorderAnalysisQueue()
{
    const juce::ScopedLock sl (lock);
    if (queue.isEmpty())
        return;

    // Distances are computed once: each asks the analysable for its playheads.
    struct Entry
    {
        std::shared_ptr<AnalysableChunk> chunk;
        juce::int64 distance;
        juce::int64 start;
    };
    // Fixed distances also keep the sort valid: a playhead moving between two comparisons could
    // otherwise give contradictory answers, which std::stable_sort does not allow. Null entries
    // get the largest distance and so go to the end.
    std::vector<Entry> entries;
    entries.reserve (static_cast<size_t> (queue.size()));
    for (auto& chunk : queue)
        entries.push_back ({ chunk,
                             chunk != nullptr ? chunk->getPlayheadDistance() : std::numeric_limits<juce::int64>::max(),
                             chunk != nullptr ? chunk->getSampleRange (false).getStart() : 0 });

    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        // Equal distances fall back to the earlier start: (0, 900), (500, 4000), (500, 1000) as
        // distance and start become 900, 1000, 4000.
        return a.distance != b.distance ? a.distance < b.distance : a.start < b.start;
    });

    queue.clearQuick();
    for (auto& e : entries)
        queue.add (std::move (e.chunk));

    // The level is checked first because toString asks every chunk for its playhead distance
    // again.
    if (qv_util::isLogLevelEnabled (1))
    {
        qv_util::logDebug ("AnalysisPipeline::reorderAnalysisQueue - Reordered analysis queue based on playhead distances.");
        qv_util::logDebug (toString());
    }
}

AnalysisManager::State AnalysisManager::getState() const
{
    const juce::ScopedLock sl (lock);
    State state;
    state.chunkInAlgorithmicProcessing = chunkInAlgorithmicProcessing;
    state.chunkInInference = inferenceCancelled ? nullptr : chunkInInference;
    state.queue = queue;
    state.inferenceResult = inferenceClient->getLastResult();
    state.errorText = getErrorText();
    state.processedChunkCount = processedChunkCount;
    return state;
}

juce::String AnalysisManager::toString() const
{
    const juce::ScopedLock sl (lock);
    juce::String text ("AnalysisPipeline:\n");
    for (auto& chunk : queue)
    {
        if (chunk == nullptr)
            continue;
        const auto range = chunk->getTimeRange (true);
        text << "- start: " << range.getStart() << " end: " << range.getEnd()
             << " playhead distance: " << chunk->getPlayheadDistance() << "\n";
    }
    return text;
}

namespace
{
// Notices still waiting for a document's thread collapse into one of each kind.
constexpr char stateNoticeKey = 0, resultsNoticeKey = 0;
} // namespace

void AnalysisManager::notifyStateChange (bool resultsChanged)
{
    // The two keys are told apart by address, so their equal values do not matter. The flag is
    // captured by value because a node on another thread may run the call after this function has
    // returned. Cancelling calls this with the lock held, so a node must not wait for a thread
    // that needs the manager.
    stateChanged = true;
    // The parts of the tree that live on a host's thread hear it there, later: this thread may
    // run beside that host's edits.
    broadcastEverywhere ([this, resultsChanged] (PluginModelObject* node) { node->analysisManagerStateChanged (this, resultsChanged); },
                         resultsChanged ? &resultsNoticeKey : &stateNoticeKey);
}

void AnalysisManager::setChunkInAlgorithmicProcessing (std::shared_ptr<AnalysableChunk> chunk)
{
    // removeFromQueueOrCancelAnalysis compares this slot from any thread, so it changes only under
    // the lock.
    const juce::ScopedLock sl (lock);
    chunkInAlgorithmicProcessing = std::move (chunk);
}
