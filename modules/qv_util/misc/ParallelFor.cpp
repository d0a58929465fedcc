/*
 * Cuts an index range into near-equal consecutive blocks and runs each as one parallelFor() task.
 */
#include "ParallelFor.h"

#include <thread>

namespace qv_util
{
int getParallelThreadCount() noexcept
{
    // hardware_concurrency() may return 0 when the count is unknown; the lower bound makes that 1.
    return (int) std::clamp (std::thread::hardware_concurrency(), 1u, 8u);
}

void parallelForBlocks (int count, int minimumPerBlock, const std::function<void (int begin, int end)>& body)
{
    if (count <= 0 || ! body)
        return;

    const auto blocks = std::clamp (count / std::max (1, minimumPerBlock), 1, getParallelThreadCount());
    // The product is 64-bit so that a large count cannot overflow; 10 indices in 3 blocks start at
    // 0, 3 and 6.
    const auto blockStart = [count, blocks] (int b) { return (int) ((long long) count * b / blocks); };
    parallelFor (blocks, blocks, [&] (int b) { body (blockStart (b), blockStart (b + 1)); });
}
} // namespace qv_util
