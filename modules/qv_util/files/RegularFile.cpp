#include "RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv_util
{
namespace
{
    /** An open descriptor of the regular file, or -1 with `check` saying what the path is. */
    int openRegular (const char* path, FileCheck& check, struct stat& info)
    {
        // O_NONBLOCK: opening a named pipe returns at once instead of waiting for a writer.
        const int descriptor = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
        {
            const int error = errno;
            check.kind = error == ENOENT || error == ENOTDIR ? FileCheck::missing : FileCheck::unreadable;
            check.reason = std::strerror (error);
            // A socket cannot be opened at all; it is no regular file either.
            if (check.kind == FileCheck::unreadable && ::stat (path, &info) == 0 && ! S_ISREG (info.st_mode))
                check.kind = S_ISDIR (info.st_mode) ? FileCheck::folder : FileCheck::notRegular;
            return -1;
        }

        if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            check.kind = S_ISDIR (info.st_mode) ? FileCheck::folder : FileCheck::notRegular;
            ::close (descriptor);
            return -1;
        }

        check.kind = FileCheck::regular;
        return descriptor;
    }
} // namespace

FileCheck checkRegularFile (const char* path)
{
    FileCheck check;
    struct stat info {};
    if (const int descriptor = openRegular (path, check, info); descriptor >= 0)
        ::close (descriptor);
    return check;
}

FileCheck checkRegularFile (const juce::File& file)
{
    return checkRegularFile (file.getFullPathName().toRawUTF8());
}

std::optional<std::string> readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::String& fault)
{
    fault = {};
    FileCheck check;
    struct stat info {};
    const int descriptor = openRegular (file.getFullPathName().toRawUTF8(), check, info);
    switch (check.kind)
    {
        case FileCheck::regular: break;
        case FileCheck::missing: fault = {}; return std::nullopt;
        case FileCheck::folder: fault = "is a folder"; return std::nullopt;
        case FileCheck::notRegular: fault = "is not a regular file"; return std::nullopt;
        case FileCheck::unreadable: fault = "cannot be read (" + check.reason + ")"; return std::nullopt;
    }

    if (info.st_size > maxBytes)
    {
        ::close (descriptor);
        fault = "holds " + juce::String ((juce::int64) info.st_size) + " bytes, more than the " + juce::String (maxBytes) + " read";
        return std::nullopt;
    }

    std::string bytes ((std::size_t) info.st_size, '\0');
    std::size_t got = 0;
    // Up to one byte past the limit, for a file that grew after it was measured.
    for (;;)
    {
        if (got == bytes.size())
        {
            if ((juce::int64) got > maxBytes)
                break;
            bytes.resize (got + 4096);
        }
        const auto n = ::read (descriptor, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n < 0)
                fault = "cannot be read (" + juce::String (std::strerror (errno)) + ")";
            break;
        }
        got += (std::size_t) n;
    }
    ::close (descriptor);

    if (fault.isNotEmpty())
        return std::nullopt;
    if ((juce::int64) got > maxBytes)
    {
        fault = "holds more than the " + juce::String (maxBytes) + " bytes read";
        return std::nullopt;
    }
    bytes.resize (got);
    return bytes;
}
} // namespace qv_util
