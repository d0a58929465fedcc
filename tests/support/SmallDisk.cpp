/*
 * Mounts a size-limited tmpfs by running the system's mount and umount commands; whether the first
 * succeeded decides if the second runs.
 */
#include "SmallDisk.h"

namespace qv_test
{
namespace
{
    bool run (const juce::StringArray& arguments)
    {
        juce::ChildProcess process;
        if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        // Draining the output first keeps a talkative child from blocking on a full pipe while it
        // is waited for.
        process.readAllProcessOutput();
        return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
    }
} // namespace

SmallDisk::SmallDisk (juce::File where, int kilobytes) : folder (std::move (where))
{
    if (folder.createDirectory())
        mounted = run ({ "mount", "-t", "tmpfs", "-o", "size=" + juce::String (kilobytes) + "k", "tmpfs", folder.getFullPathName() });
}

SmallDisk::~SmallDisk()
{
    if (mounted)
        run ({ "umount", "-l", folder.getFullPathName() });
    folder.deleteRecursively();
}
} // namespace qv_test
