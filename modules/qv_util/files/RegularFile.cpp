/*
 * Checks files and reads them whole through OpenedFile, whose kinds are folded into the coarser
 * FileCheck. The check alone opens and drops the file, while readRegularFile keeps one OpenedFile
 * for the check, the size and the reads. The size is only a first estimate: the loop reads on to
 * the end of the file, an error or the limit, and the limit is tested again afterwards.
 */
#include "RegularFile.h"

#include "OpenedFile.h"

#include <cerrno>
#include <cstring>

namespace qv_util
{
namespace
{
    FileCheck checkOf (const OpenedFile& opened)
    {
        FileCheck check;
        check.reason = opened.getSystemReason();
        switch (opened.getKind())
        {
            case OpenedFile::Kind::regular: check.kind = FileCheck::regular; break;
            case OpenedFile::Kind::missing: check.kind = FileCheck::missing; break;
            case OpenedFile::Kind::folder: check.kind = FileCheck::folder; break;
            case OpenedFile::Kind::namedPipe:
            case OpenedFile::Kind::device:
            case OpenedFile::Kind::socket: check.kind = FileCheck::notRegular; break;
            case OpenedFile::Kind::unreadable: check.kind = FileCheck::unreadable; break;
        }
        return check;
    }
} // namespace

FileCheck checkRegularFile (const char* path)
{
    return checkOf (OpenedFile::open (path));
}

FileCheck checkRegularFile (const juce::File& file)
{
    return checkOf (OpenedFile::open (file));
}

std::optional<std::string> readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::String& fault, bool* tooLarge)
{
    fault = {};
    if (tooLarge != nullptr)
        *tooLarge = false;
    const auto opened = OpenedFile::open (file);
    const auto check = checkOf (opened);
    switch (check.kind)
    {
        case FileCheck::regular: break;
        case FileCheck::missing: fault = {}; return std::nullopt;
        case FileCheck::folder: fault = "is a folder"; return std::nullopt;
        case FileCheck::notRegular: fault = "is not a regular file"; return std::nullopt;
        case FileCheck::unreadable: fault = "cannot be read (" + check.reason + ")"; return std::nullopt;
    }

    const auto size = opened.getSize();
    if (size > maxBytes)
    {
        fault = "holds " + juce::String (size) + " bytes, more than the " + juce::String (maxBytes) + " read";
        if (tooLarge != nullptr)
            *tooLarge = true;
        return std::nullopt;
    }

    // A failed size query (-1) or a size of 0 gives an empty buffer that the loop grows, so a file
    // that reports 0 yet has content is still read.
    std::string bytes ((std::size_t) juce::jmax ((juce::int64) 0, size), '\0');
    std::size_t got = 0;
    // Up to one byte past the limit, for a file that grew after it was measured.
    for (;;)
    {
        if (got == bytes.size())
        {
            // With maxBytes 10 and a file grown from 10 to 12 bytes, the first read fills the
            // buffer, room for 4096 more is added, the next read brings got to 12 and the test
            // after the loop refuses it.
            if ((juce::int64) got > maxBytes)
                break;
            bytes.resize (got + 4096);
        }
        const auto n = opened.readAt ((juce::int64) got, bytes.data() + got, (juce::int64) (bytes.size() - got));
        if (n <= 0)
        {
            if (n < 0)
                fault = "cannot be read (" + juce::String (std::strerror (errno)) + ")";
            break;
        }
        got += (std::size_t) n;
    }

    // Bytes read before an error are dropped, not returned as a shorter file.
    if (fault.isNotEmpty())
        return std::nullopt;
    if ((juce::int64) got > maxBytes)
    {
        fault = "holds more than the " + juce::String (maxBytes) + " bytes read";
        if (tooLarge != nullptr)
            *tooLarge = true;
        return std::nullopt;
    }
    // Cuts off the zero bytes that the last growth left unused.
    bytes.resize (got);
    return bytes;
}
} // namespace qv_util
