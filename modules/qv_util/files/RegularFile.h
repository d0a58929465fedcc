#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace qv_util
{
/** What a path names, found by opening it for reading without waiting: a plain open of a
    named pipe waits for a writer, for ever and deaf to signals. For every file the product
    reads on its own (settings, the start preset, the desktop's settings), not one the user
    handed over. */
struct FileCheck
{
    enum Kind
    {
        regular,
        missing,
        folder,
        notRegular, ///< a named pipe, a device or a socket
        unreadable  ///< it exists but cannot be opened; `reason` says why
    };

    Kind kind = missing;
    juce::String reason;

    [[nodiscard]] bool isRegular() const noexcept { return kind == regular; }
};

/** Links are followed: a link to a regular file is one. Never blocks. */
FileCheck checkRegularFile (const char* path);
FileCheck checkRegularFile (const juce::File& file);

/** The whole of `file` when it is a regular file of at most maxBytes, read through the very
    descriptor that was checked (nothing can swap a pipe in between); nothing otherwise, and
    `fault` says why in words that follow "it ..." ("is not a regular file"). A missing file
    gives nothing with `fault` empty; `tooLarge`, when given, tells a file of more than
    maxBytes from the other faults. */
std::optional<std::string> readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::String& fault,
                                            bool* tooLarge = nullptr);
} // namespace qv_util
