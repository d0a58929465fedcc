#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <string>

#include <sys/types.h>

namespace qv_bench
{
/** Adds the ids of the threads pid has now to seen. Sampled every few milliseconds, the set's
    size is a lower bound of the threads the process made: one that starts and ends between two
    samples is not seen. */
inline void addThreadsOf (pid_t pid, std::set<pid_t>& seen)
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + std::to_string (pid) + "/task"), false, "*",
                                                            juce::File::findDirectories))
        seen.insert (entry.getFile().getFileName().getIntValue());
}
} // namespace qv_bench
