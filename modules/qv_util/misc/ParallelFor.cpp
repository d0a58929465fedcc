#include "ParallelFor.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace qv_util
{
int getParallelThreadCount() noexcept
{
    return (int) std::clamp (std::thread::hardware_concurrency(), 1u, 8u);
}

void parallelFor (int count, int minimumPerBlock, const std::function<void (int begin, int end)>& body)
{
    if (count <= 0 || ! body)
        return;

    const auto blocks = std::clamp (count / std::max (1, minimumPerBlock), 1, getParallelThreadCount());
    if (blocks == 1)
    {
        body (0, count);
        return;
    }

    const auto blockStart = [count, blocks] (int b) { return (int) ((long long) count * b / blocks); };
    std::vector<std::thread> threads;
    threads.reserve ((size_t) blocks - 1);
    for (int b = 1; b < blocks; ++b)
        threads.emplace_back ([&body, from = blockStart (b), to = blockStart (b + 1)] { body (from, to); });

    body (0, blockStart (1));
    for (auto& thread : threads)
        thread.join();
}
} // namespace qv_util
