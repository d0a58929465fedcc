/*
 * Judges who uses a pipe from what the kernel knows, not from the mere presence of files: a lock
 * on the lock file stands for a client, an open reader of "_in" for a worker. Claim takes that
 * lock and keeps it through its open descriptor, while isClaimed and hasWorker probe from outside
 * with short-lived descriptors. removeAbandonedPipes asks both, then looks at the age of the
 * files, and only then deletes. Both signs vanish with the process that gave them, so files left
 * by a crash do not look used.
 */
#include "PipeOwnership.h"
#include "PipeLocation.h"

#include <qv_util/files/LinkFreeWalk.h>
#include <qv_util/qv_util.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

namespace pipe_ownership
{
namespace
{
// A pipe this young may belong to a worker that is starting and has not opened it yet.
constexpr juce::int64 abandonedAfterSeconds = 30;

// Start 0 with length 0 covers everything up to the end of the file however long it is, so the
// range also works on an empty lock file.
struct flock wholeFile (short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    range.l_pid = 0; // required by the open-file-description locks
    return range;
}

bool isOlderThan (const juce::String& path, juce::int64 seconds)
{
    struct stat info {};
    // A missing file counts as old, so a pipe with only some of its files left is judged by those
    // that remain.
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return true;
    return (juce::int64) ::time (nullptr) - (juce::int64) info.st_mtim.tv_sec >= seconds;
}
} // namespace

juce::String getLockPath (const juce::String& pipePath)
{
    return pipePath + "_lock";
}

bool Claim::acquire (const juce::String& path)
{
    // Claiming the held path again must stop here: a second open of the lock file would conflict
    // with the lock this object already has.
    if (isHeld() && pipePath == path)
        return true;

    // The earlier claim goes before the new one is tried, so after a failure this object holds no
    // pipe at all.
    release();

    const auto lockPath = getLockPath (path);
    const int opened = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (opened < 0)
    {
        qv_util::logError ("pipe_ownership::Claim - cannot open the pipe's lock file: " + lockPath);
        return false;
    }

    auto range = wholeFile (F_WRLCK);
    // F_OFD_SETLK does not wait: a lock held elsewhere makes it fail at once.
    if (::fcntl (opened, F_OFD_SETLK, &range) != 0)
    {
        ::close (opened);
        qv_util::logError ("pipe_ownership::Claim - the pipe belongs to another client: " + path);
        return false;
    }

    // Set only once the lock is taken, which is what lets isHeld() read the claim from fd alone.
    fd = opened;
    pipePath = path;
    return true;
}

void Claim::release()
{
    // Nothing held is fine: the destructor and acquire() call this without asking first.
    if (fd < 0)
        return;

    // Removed while still held, so that nobody takes the lock of a file that is going.
    ::unlink (getLockPath (pipePath).toRawUTF8());
    ::close (fd);
    fd = -1;
    pipePath = {};
}

juce::String findFileInTheWay (const juce::String& pipePath)
{
    if (const auto end = pipe_location::findEndInTheWay (pipePath); end.isNotEmpty())
        return end;

    // The claim opens the lock file without following links and for writing: a folder or a
    // link there is never taken.
    const juce::File lock (getLockPath (pipePath));
    return lock.isSymbolicLink() || lock.isDirectory() ? lock.getFullPathName() : juce::String();
}

bool isClaimed (const juce::String& pipePath)
{
    const int fd = ::open (getLockPath (pipePath).toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;

    // The query places no lock. It tests a read lock, which conflicts with the write lock of a
    // claim, and the kernel sets l_type to F_UNLCK when nothing stands in the way.
    auto range = wholeFile (F_RDLCK);
    const bool held = ::fcntl (fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close (fd);
    return held;
}

bool hasWorker (const juce::String& pipePath)
{
    const auto inName = pipePath + "_in";
    // Needed before the open below, which would succeed on an ordinary file and pass it off as a
    // worker.
    if (pipe_location::getPathKind (inName) != pipe_location::PathKind::fifo)
        return false;

    // A FIFO opens for writing without blocking only while somebody reads it.
    const int fd = ::open (inName.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close (fd);
    return true;
}

void removePipeFiles (const juce::String& pipePath)
{
    for (const auto* end : { "_in", "_out" })
        if (pipe_location::getPathKind (pipePath + end) == pipe_location::PathKind::fifo)
            ::unlink ((pipePath + end).toRawUTF8());

    const juce::File lock (getLockPath (pipePath));
    if (lock.existsAsFile() && ! lock.isSymbolicLink())
        lock.deleteFile();
}

int removeAbandonedPipes()
{
    // A link in place of the folder would have another folder's "_lock" files deleted.
    const auto folder = pipe_location::getPipeFolder();
    if (! folder.isDirectory() || ! qv_util::folders::isReachedWithoutLinks (folder, qv_util::folders::getApplicationDataFolder()))
        return 0;

    // The set merges the files of one pipe: "a_in", "a_out" and "a_lock" all give "a", which is
    // then handled once.
    std::set<juce::String> pipes;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
    {
        const auto name = entry.getFile().getFileName();
        // The name must be longer than the ending, or a file called just "_in" would yield an
        // empty pipe name.
        for (const auto* end : { "_in", "_out", "_lock" })
            if (name.endsWith (end) && name.length() > (int) std::strlen (end))
                pipes.insert (name.dropLastCharacters ((int) std::strlen (end)));
    }

    int removed = 0;
    for (const auto& name : pipes)
    {
        const auto path = folder.getChildFile (name).getFullPathName();

        if (hasWorker (path) || isClaimed (path))
            continue;

        bool quiet = true;
        // One recent file is enough to keep the pipe: with "_in" 40 seconds old and "_lock" 5
        // seconds old, nothing is removed.
        for (const auto* end : { "_in", "_out", "_lock" })
            quiet = quiet && isOlderThan (path + end, abandonedAfterSeconds);

        if (! quiet)
            continue;

        removePipeFiles (path);
        ++removed;
    }

    if (removed > 0)
        qv_util::logInfo ("pipe_ownership::removeAbandonedPipes - removed the files of " + juce::String (removed)
                          + " pipe(s) nobody uses");
    return removed;
}
} // namespace pipe_ownership
