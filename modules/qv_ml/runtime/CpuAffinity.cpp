/*
 * Counts the processors open to the caller, from the affinity mask on Linux or else the hardware
 * count, and clamps that to maxInferenceThreads for inference.
 */
#include "CpuAffinity.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
 #include <sched.h>
#endif

namespace qv_ml
{
int countProcessorsInAffinity() noexcept
{
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO (&mask);

    if (sched_getaffinity (0, sizeof (mask), &mask) == 0)
        return std::max (1, CPU_COUNT (&mask));
#endif

    // The standard lets hardware_concurrency return 0 when the count is unknown.
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

int inferenceThreadCount() noexcept
{
    return std::clamp (countProcessorsInAffinity(), 1, maxInferenceThreads);
}
} // namespace qv_ml
