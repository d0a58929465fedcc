#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <set>
#include <string>

#include <dirent.h>
#include <sys/types.h>

namespace qv_bench
{
/** Adds the ids of the threads pid has now to seen. Sampled every few milliseconds, the set's
    size is a lower bound of the threads the process made: one that starts and ends between two
    samples is not seen. */
inline void addThreadsOf (pid_t pid, std::set<pid_t>& seen)
{
    // The names alone, with no look at each entry: a run of hundreds of threads is sampled
    // every few milliseconds, and the sampling must not take the measured program's time.
    const auto folder = "/proc/" + std::to_string (pid) + "/task";
    if (auto* dir = opendir (folder.c_str()))
    {
        while (const auto* entry = readdir (dir))
            if (const auto tid = std::atoi (entry->d_name); tid > 0)
                seen.insert (static_cast<pid_t> (tid));
        closedir (dir);
    }
}
} // namespace qv_bench
