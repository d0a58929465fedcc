/*
 * Reserves a time-stamped name by creating the file itself, so the caller receives an existing,
 * closed, empty file and has to remove it if nothing gets written.
 */
#include "ExportFileNames.h"

#include <fcntl.h>
#include <unistd.h>

namespace export_file_names
{
juce::String timeStamp (juce::Time time)
{
    return time.formatted ("%Y-%m-%d_%H-%M-%S");
}

juce::File claimTimeStamped (const juce::File& folder, juce::Time time, const juce::String& ending)
{
    const auto stamp = timeStamp (time);

    // More exports than this within one second means something else is wrong.
    for (int number = 1; number <= 1000; ++number)
    {
        const auto name = stamp + (number == 1 ? juce::String() : "-" + juce::String (number)) + ending;
        const auto file = folder.getChildFile (name);
        // O_EXCL joins the check and the creation in one step, so another process cannot take the
        // name in between.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fd >= 0)
        {
            ::close (fd);
            return file;
        }

        if (errno != EEXIST)
            return {};
    }

    return {};
}
} // namespace export_file_names
