#include "FileReplacement.h"

#include "NativePath.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv_util
{
namespace
{
constexpr size_t writeBufferSize = 16384;

std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

/** Claims a free name beside `target` by creating the file there exclusively: another writer
    of the same target (a second program at the same moment) then takes another name, instead
    of appending to this one's bytes. An empty file when none could be made. */
juce::File createTemporaryBeside (const juce::File& target)
{
    const auto stem = target.getFileNameWithoutExtension();

    for (int attempt = 1; attempt <= 100; ++attempt)
    {
        // Anything at a name (a link into nowhere too) belongs to someone else: the next one.
        // Joined literally: beside a target named "~take.wav", not in a home folder.
        const auto candidate = literalSiblingFile (target, attempt == 1 ? stem + ".tmp" : stem + " (" + juce::String (attempt) + ").tmp");
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close (fd);
            return candidate;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

FileReplaceResult writeTemporary (const juce::File& temporary, const std::function<bool (juce::OutputStream&)>& write)
{
    juce::FileOutputStream stream (temporary, writeBufferSize);
    if (! stream.openedOk())
        return FileReplaceResult::openFailed;

    const auto wrote = write (stream);
    stream.flush();
    // A write that the disk took only in part (it filled up) leaves the stream's status ok:
    // the file's size tells.
    const auto complete = stream.getStatus().wasOk() && temporary.getSize() == stream.getPosition();
    return wrote && complete ? FileReplaceResult::replaced : FileReplaceResult::writeFailed;
}
} // namespace

FileReplaceResult replaceFileWithTemporary (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    const auto temporary = createTemporaryBeside (target);
    if (temporary == juce::File())
        return FileReplaceResult::openFailed;

    // Whatever way this is left before the rename (a throwing writer too), no partial file stays behind.
    struct RemoveUnlessKept
    {
        const juce::File& file;
        bool keep = false;
        ~RemoveUnlessKept()
        {
            if (! keep)
                file.deleteFile();
        }
    } cleanup { temporary };

    if (const auto written = writeTemporary (temporary, write); written != FileReplaceResult::replaced)
        return written;

    // A plain rename within one folder: the target holds either the old or the new bytes.
    // (juce::File's move falls back to deleting the target and copying, which could lose
    // the old file half way.)
    std::error_code error;
    std::filesystem::rename (toPath (temporary), toPath (target), error);
    if (error)
        return FileReplaceResult::renameFailed;

    cleanup.keep = true;
    return FileReplaceResult::replaced;
}

bool makeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    const auto parent = folder.getParentDirectory();
    if (parent == folder || ! makeFolder (parent))
        return false;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 || (errno == EEXIST && folder.isDirectory());
}
} // namespace qv_util
