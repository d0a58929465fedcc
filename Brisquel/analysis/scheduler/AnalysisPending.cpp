#include "AnalysisPending.h"

#include "AnalysisManager.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>

#include <functional>

namespace
{
bool anyChunkPending (Analysable& analysable, const std::function<bool (AnalysableChunk&)>& counts)
{
    auto* manager = analysable.getAnalysisManager();
    if (manager == nullptr)
        return false;

    const auto state = manager->getState();
    for (const auto& chunk : analysable.getChunks())
        if ((manager->isQueued (chunk) || chunk == state.chunkInInference || chunk == state.chunkInAlgorithmicProcessing)
            && counts (*chunk))
            return true;
    return false;
}
} // namespace

bool isBeingAnalysed (Analysable& analysable)
{
    return anyChunkPending (analysable, [] (AnalysableChunk&) { return true; });
}

bool isBeingAnalysedAgain (Analysable& analysable)
{
    // The algorithmic step's curves are stored with the chunk's first processed audio.
    return anyChunkPending (analysable, [] (AnalysableChunk& chunk) { return ! chunk.lockAnalysisCache()->rideCurveDb.isEmpty(); });
}

bool canBeAnalysedFurther (Analysable& analysable)
{
    // The manager passes over a chunk whose analysable failed, and keeps a chunk whose dry
    // file is missing queued until the file comes back.
    return analysable.getAnalysisManager() != nullptr && ! analysable.inferenceFailed.load()
           && analysable.getDryAudio().isAvailable();
}
