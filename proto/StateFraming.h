#pragma once

#include <proto/brisquel_state.pb.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace brisquel
{
/** The version that opens every plug-in state blob this build writes. Blobs with version 1 or
    lower hold the older stream layout after the version. */
constexpr int pluginStateBlobVersion = 2;

/** The version that opens every ARA archive stream this build writes. Streams with version 3
    or lower hold the older stream layout after the version. */
constexpr int araArchiveStreamVersion = 4;

/** Replaces the block's content with the int32 version (little-endian) followed by the
    serialised message. */
void writePluginStateBlob (const PluginState& state, juce::MemoryBlock& destination);

/** What a plug-in state blob holds. */
struct PluginStateBlobContent
{
    enum class Kind
    {
        message,      // version above 1 and the rest parsed: `state` is valid
        unparsable,   // version above 1 but the rest is not a PluginState
        olderLayout   // version 1 or lower (or fewer than 4 bytes): see `olderMode`
    };

    Kind kind = Kind::olderLayout;
    int version = 0;         // 0 when the blob has fewer than 4 bytes
    PluginState state;

    /** Older layout only: the int32 after the version (0 when missing) and the bytes after
        it, pointing into the caller's data (not copied). */
    int olderMode = 0;
    const void* olderRest = nullptr;
    size_t olderRestSize = 0;
};

/** Reads a blob given by a host. Never allocates more than the bytes given and never throws;
    null data or a negative size read as an empty blob. */
[[nodiscard]] PluginStateBlobContent readPluginStateBlob (const void* data, int sizeInBytes);

/** Writes the int32 version 4, then the serialised archive in one call. False when the stream
    refused a write. */
bool writeAraArchiveStream (const AraArchive& archive, juce::OutputStream& stream);

/** The same bytes for an archive of `count` entries that is never whole in memory: `fill`
    makes entry `index` into the message it is given, which is written and emptied before the
    next one. False when the stream refused a write. */
bool writeAraArchiveStream (int count, const std::function<void (int index, AraModificationEntry& entry)>& fill,
                            juce::OutputStream& stream);

/** What an ARA archive stream holds. */
struct AraArchiveStreamContent
{
    enum class Kind
    {
        message,      // version above 3 and the rest parsed: `archive` is valid
        unparsable,   // version above 3 but the rest is not an AraArchive, is too large, or holds
                      // fewer entries than its stored count (cut short)
        olderLayout   // version 3 or lower: the stream stands right after the version
    };

    Kind kind = Kind::olderLayout;
    int version = 0;
    AraArchive archive;
};

/** Reads the version and, above 3, all remaining bytes of the stream as an AraArchive. */
[[nodiscard]] AraArchiveStreamContent readAraArchiveStream (juce::InputStream& stream);

/** The same without the parse: above 3 (`kind` message), the remaining bytes as they are, for
    a reader that looks at them before it builds anything; `kind` unparsable when they are too
    many for the parser. */
struct AraArchiveStreamBytes
{
    AraArchiveStreamContent::Kind kind = AraArchiveStreamContent::Kind::olderLayout;
    int version = 0;
    juce::MemoryBlock bytes;
};

[[nodiscard]] AraArchiveStreamBytes readAraArchiveStreamBytes (juce::InputStream& stream);

/** Whether the archive holds the entries its stored count names (an archive that stores none,
    written before there was a count, holds whatever it holds). */
[[nodiscard]] bool holdsItsStoredEntryCount (std::optional<uint32_t> storedCount, int entries);
} // namespace brisquel
