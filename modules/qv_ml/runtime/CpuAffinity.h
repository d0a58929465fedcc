#pragma once

namespace qv_ml
{
/** The number of processors this process may run on (its CPU affinity, which a cpuset or
    taskset narrows), at least 1. Falls back to the machine's count when the mask cannot be
    read. [any thread] */
[[nodiscard]] int countProcessorsInAffinity() noexcept;

/** Threads for one model run on the CPU: the processors in the affinity, at most
    maxInferenceThreads, the bound the product's own parallel loops keep too. The worker runs
    beside the program's processing chain, which needs cores of its own. */
[[nodiscard]] int inferenceThreadCount() noexcept;

inline constexpr int maxInferenceThreads = 8;
} // namespace qv_ml
