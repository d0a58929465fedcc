#include "AnalysisPending.h"

#include "AnalysisManager.h"

#include <Brisquel/analysis/model/Analysable.h>

bool isBeingAnalysed (Analysable& analysable)
{
    auto* manager = analysable.getAnalysisManager();
    if (manager == nullptr)
        return false;

    const auto state = manager->getState();
    for (const auto& chunk : analysable.getChunks())
        if (manager->isQueued (chunk) || chunk == state.chunkInInference || chunk == state.chunkInAlgorithmicProcessing)
            return true;
    return false;
}
