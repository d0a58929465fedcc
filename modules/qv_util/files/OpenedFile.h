#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace qv_util
{
/** A file opened once for reading, without waiting, and checked on that very descriptor.

    A plain open of a named pipe waits for a writer, for ever and deaf to signals, and a path
    checked first and opened again can name something else by then (a pipe swapped in, a link
    to a device). So every reader of a file the user handed over (an audio file imported,
    processed or restored) opens it here and reads through what this gives: the open is
    O_RDONLY | O_NONBLOCK | O_CLOEXEC, links are followed, and anything but a regular file is
    refused. Streams made from it read by position through the same descriptor, each on its
    own, and may outlive this object. [any thread] */
class OpenedFile
{
public:
    enum class Kind
    {
        regular,
        missing,
        folder,
        namedPipe,
        device,
        socket,
        unreadable ///< it exists but cannot be opened; getSystemReason() says why
    };

    /** Never blocks. */
    [[nodiscard]] static OpenedFile open (const juce::File& file);
    [[nodiscard]] static OpenedFile open (const char* path);

    [[nodiscard]] bool isOpen() const noexcept { return kind == Kind::regular; }
    [[nodiscard]] Kind getKind() const noexcept { return kind; }

    /** Why it is not open, in words that follow "it" ("is a named pipe, not a regular
        file", "does not exist", "cannot be opened (Permission denied)"); empty when open. */
    [[nodiscard]] juce::String getFault() const;

    /** The system's words for a failed open ("Permission denied"); empty otherwise. */
    [[nodiscard]] const juce::String& getSystemReason() const noexcept { return systemReason; }

    /** The name it was opened by (none when opened by a raw path): its extension tells the format. */
    [[nodiscard]] const juce::File& getFile() const noexcept { return file; }

    /** -1 when not open. Owned here; never close it. */
    [[nodiscard]] int getDescriptor() const noexcept;

    /** The size now (it may grow while open), or -1 when not open. */
    [[nodiscard]] juce::int64 getSize() const;

    /** What tells this file on its disk, as it is now, from every other: the same identity
        is the same content. */
    struct Identity
    {
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = -1, modifiedNs = 0, changedNs = 0;

        bool operator== (const Identity&) const = default;
    };

    /** Nothing when not open. */
    [[nodiscard]] std::optional<Identity> getIdentity() const;

    /** A stream from the start of the file; null when not open. */
    [[nodiscard]] std::unique_ptr<juce::InputStream> createInputStream() const;

    /** Reads up to `bytes` from `position` on; the count read, 0 at the end, -1 on an error. */
    [[nodiscard]] juce::int64 readAt (juce::int64 position, void* destination, juce::int64 bytes) const;

private:
    struct Descriptor;

    juce::File file;
    Kind kind = Kind::missing;
    juce::String systemReason;
    std::shared_ptr<const Descriptor> descriptor;
};
} // namespace qv_util
