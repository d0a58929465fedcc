/*
 * Opens a path once without waiting, classifies what the descriptor holds and keeps it only for a
 * regular file. Copies of the result and the streams made from it share that one descriptor by
 * reference count, and each read names its own offset through readAt, so no file position is
 * shared. Size and identity are asked of the descriptor on each call, so they follow the open file
 * even if its path comes to name another.
 */
#include "OpenedFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv_util
{
// Closes the descriptor when the last OpenedFile or stream holding it goes; a copy would close the
// same number twice, hence non-copyable.
struct OpenedFile::Descriptor
{
    explicit Descriptor (int fdToOwn) noexcept : fd (fdToOwn) {}
    ~Descriptor() { ::close (fd); }

    const int fd;

    JUCE_DECLARE_NON_COPYABLE (Descriptor)
};

namespace
{
    OpenedFile::Kind kindOf (mode_t mode) noexcept
    {
        using Kind = OpenedFile::Kind;
        if (S_ISREG (mode))
            return Kind::regular;
        if (S_ISDIR (mode))
            return Kind::folder;
        if (S_ISFIFO (mode))
            return Kind::namedPipe;
        if (S_ISSOCK (mode))
            return Kind::socket;
        // What the tests above leave over, character and block devices, ends up here.
        return Kind::device;
    }

    /** Reads by position, so that streams of one descriptor never move each other. */
    class DescriptorInputStream final : public juce::InputStream
    {
    public:
        explicit DescriptorInputStream (OpenedFile fileToRead) : file (std::move (fileToRead)) {}

        juce::int64 getTotalLength() override { return file.getSize(); }
        // A failed size query gives -1, which counts as exhausted.
        bool isExhausted() override { return position >= getTotalLength(); }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jmax ((juce::int64) 0, newPosition);
            return true;
        }

        int read (void* destination, int bytes) override
        {
            const auto got = file.readAt (position, destination, juce::jmax (0, bytes));
            // The end of the file and a failed read both come out as 0 here.
            if (got <= 0)
                return 0;
            position += got;
            return (int) got;
        }

    private:
        const OpenedFile file;
        juce::int64 position = 0;
    };
} // namespace

OpenedFile OpenedFile::open (const juce::File& fileToOpen)
{
    auto opened = open (fileToOpen.getFullPathName().toRawUTF8());
    // Set on failure too, so getFile() still names what was asked for.
    opened.file = fileToOpen;
    return opened;
}

OpenedFile OpenedFile::open (const char* path)
{
    OpenedFile opened;

    // O_NONBLOCK: opening a named pipe returns at once instead of waiting for a writer.
    const int fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0)
    {
        // Saved first, because strerror and stat below may overwrite errno.
        const int error = errno;
        opened.kind = error == ENOENT || error == ENOTDIR ? Kind::missing : Kind::unreadable;
        opened.systemReason = std::strerror (error);
        // A socket cannot be opened at all; it is no regular file either.
        if (opened.kind == Kind::unreadable && ::stat (path, &info) == 0 && ! S_ISREG (info.st_mode))
            opened.kind = kindOf (info.st_mode);
        return opened;
    }

    // What the descriptor holds, not what the path names now.
    if (::fstat (fd, &info) != 0)
    {
        opened.kind = Kind::unreadable;
        opened.systemReason = std::strerror (errno);
        ::close (fd);
        return opened;
    }

    opened.kind = kindOf (info.st_mode);
    // Only a regular file keeps its descriptor, so in what open returns, isOpen() and a non-null
    // descriptor go together.
    if (opened.kind != Kind::regular)
    {
        ::close (fd);
        return opened;
    }

    opened.descriptor = std::make_shared<const Descriptor> (fd);
    return opened;
}

juce::String OpenedFile::getFault() const
{
    switch (kind)
    {
        case Kind::regular: return {};
        case Kind::missing: return "does not exist";
        case Kind::folder: return "is a folder";
        case Kind::namedPipe: return "is a named pipe, not a regular file";
        case Kind::device: return "is a device, not a regular file";
        case Kind::socket: return "is a socket, not a regular file";
        case Kind::unreadable: return "cannot be opened (" + systemReason + ")";
    }
    return {};
}

int OpenedFile::getDescriptor() const noexcept
{
    return descriptor != nullptr ? descriptor->fd : -1;
}

juce::int64 OpenedFile::getSize() const
{
    struct stat info {};
    if (descriptor == nullptr || ::fstat (descriptor->fd, &info) != 0)
        return -1;
    return (juce::int64) info.st_size;
}

std::optional<OpenedFile::Identity> OpenedFile::getIdentity() const
{
    struct stat info {};
    if (descriptor == nullptr || ::fstat (descriptor->fd, &info) != 0)
        return std::nullopt;
    // For example, 2 s and 5 ns become 2'000'000'005.
    const auto nanoseconds = [] (const timespec& t) { return (juce::int64) t.tv_sec * 1'000'000'000 + (juce::int64) t.tv_nsec; };
    return Identity { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, (juce::int64) info.st_size,
                      nanoseconds (info.st_mtim), nanoseconds (info.st_ctim) };
}

std::unique_ptr<juce::InputStream> OpenedFile::createInputStream() const
{
    if (! isOpen())
        return nullptr;
    // The stream holds a copy of this object, which keeps the descriptor open after the original
    // is gone.
    return std::make_unique<DescriptorInputStream> (*this);
}

juce::int64 OpenedFile::readAt (juce::int64 position, void* destination, juce::int64 bytes) const
{
    if (descriptor == nullptr || position < 0 || bytes < 0)
        return -1;

    for (;;)
    {
        // May return fewer bytes than asked, so a caller that needs them all must loop, as
        // readRegularFile does. A call interrupted by a signal is repeated; on another failure
        // errno is left for the caller to read.
        const auto got = ::pread (descriptor->fd, destination, (size_t) bytes, (off_t) position);
        if (got < 0 && errno == EINTR)
            continue;
        return (juce::int64) got;
    }
}
} // namespace qv_util
