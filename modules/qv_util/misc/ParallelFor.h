#pragma once

#include <functional>

namespace qv_util
{
/** The number of threads parallelFor() uses at most: the machine's cores, at most eight. */
[[nodiscard]] int getParallelThreadCount() noexcept;

/** Calls body (begin, end) for consecutive blocks that cover [0, count) exactly once, on up to
    getParallelThreadCount() threads (the calling one among them), and returns when every block
    is done. A block holds at least minimumPerBlock indices, so short work stays on the calling
    thread. The blocks are fixed by count and the thread count alone; body must not depend on
    which thread runs it, and must not throw. [any thread] */
void parallelFor (int count, int minimumPerBlock, const std::function<void (int begin, int end)>& body);
} // namespace qv_util
