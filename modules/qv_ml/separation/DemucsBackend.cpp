/*
 * Runs a batch one segment after another on the calling thread, for back-ends without a batch
 * method of their own.
 */
#include "DemucsBackend.h"

namespace qv_ml
{
std::vector<std::vector<float>> DemucsBackend::runBatch (const std::vector<std::vector<float>>& segments)
{
    std::vector<std::vector<float>> results;
    results.reserve (segments.size());

    for (const auto& segment : segments)
        results.push_back (runInference (segment));

    return results;
}
} // namespace qv_ml
