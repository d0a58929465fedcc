/*
 * Puts a version number in front of protobuf messages and, on reading, lets that number choose
 * between the message parser and the older layouts. Plug-in state goes through a memory block; ARA
 * archives go through a stream, where a stored entry count exposes data cut between two entries.
 * The readers report failure through a kind and hand back an empty message with it, so a caller
 * looks at the kind before the message.
 */
#include "StateFraming.h"

#include <limits>
#include <string>

namespace brisquel
{
void writePluginStateBlob (const PluginState& state, juce::MemoryBlock& destination)
{
    const auto bytes = state.SerializeAsString();
    // The false makes the stream replace the block's old content instead of appending to it.
    juce::MemoryOutputStream out (destination, false);
    out.writeInt (pluginStateBlobVersion);
    out.write (bytes.data(), bytes.size());
    // The stream may allocate ahead of what it holds; flushing trims the block to the bytes
    // written.
    out.flush();
}

PluginStateBlobContent readPluginStateBlob (const void* data, int sizeInBytes)
{
    PluginStateBlobContent content;

    if (data == nullptr || sizeInBytes < 0)
        sizeInBytes = 0;

    // Reads straight from the host's bytes; a block shorter than 4 bytes reads as version 0.
    juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
    content.version = in.readInt();

    if (content.version > 1)
    {
        // The four version bytes are known to be there: with fewer, readInt gives 0 and this
        // branch is not taken.
        const auto* payload = static_cast<const char*> (data) + 4;
        const auto payloadSize = sizeInBytes - 4;
        // A blob of exactly 4 bytes has a payload size of 0 and parses as a message with every
        // field at its default.
        content.kind = content.state.ParseFromArray (payloadSize > 0 ? payload : nullptr, payloadSize)
                           ? PluginStateBlobContent::Kind::message
                           : PluginStateBlobContent::Kind::unparsable;
        // A failed parse can leave the fields it read before the error, so they are dropped.
        if (content.kind == PluginStateBlobContent::Kind::unparsable)
            content.state.Clear();
        return content;
    }

    content.kind = PluginStateBlobContent::Kind::olderLayout;
    content.olderMode = in.readInt();
    // This is 8 after a whole mode. Half a mode is consumed too: a 6-byte blob ends at 6 and has
    // no rest.
    const auto position = (size_t) in.getPosition();
    if (position < (size_t) sizeInBytes)
    {
        content.olderRest = static_cast<const char*> (data) + position;
        content.olderRestSize = (size_t) sizeInBytes - position;
    }
    return content;
}

namespace
{
// Encodes the count as an archive message without entries, so that its bytes can stand in front of
// separately serialised entries.
std::string entryCountMessage (int count)
{
    AraArchive message;
    message.set_entry_count ((uint32_t) count);
    return message.SerializeAsString();
}
} // namespace

bool writeAraArchiveStream (const AraArchive& archive, juce::OutputStream& stream)
{
    // The count goes first: a parser merges the two parts into one message, and a cut that
    // drops whole entries from the end leaves the count to say so.
    std::string bytes;
    // An archive that brings its own count serialises it itself, so none is added.
    if (archive.entries_size() > 0 && ! archive.has_entry_count())
        bytes = entryCountMessage (archive.entries_size());
    bytes += archive.SerializeAsString();
    if (! stream.writeInt (araArchiveStreamVersion))
        return false;
    return bytes.empty() || stream.write (bytes.data(), bytes.size());
}

bool writeAraArchiveStream (int count, const std::function<void (int, AraModificationEntry&)>& fill, juce::OutputStream& stream)
{
    if (! stream.writeInt (araArchiveStreamVersion))
        return false;
    if (count <= 0)
        return true;
    if (const auto head = entryCountMessage (count); ! stream.write (head.data(), head.size()))
        return false;

    // An archive holding one entry serialises to the bytes that entry has in the whole archive.
    AraArchive single;
    std::string bytes;
    for (int index = 0; index < count; ++index)
    {
        fill (index, *single.add_entries());
        // AppendToString adds to what the string holds, so the previous entry's bytes must go
        // first.
        bytes.clear();
        single.AppendToString (&bytes);
        single.Clear();
        if (! stream.write (bytes.data(), bytes.size()))
            return false;
    }
    return true;
}

AraArchiveStreamBytes readAraArchiveStreamBytes (juce::InputStream& stream)
{
    AraArchiveStreamBytes content;
    content.version = stream.readInt();

    if (content.version <= 3)
    {
        content.kind = AraArchiveStreamContent::Kind::olderLayout;
        return content;
    }

    // The message parser takes at most INT_MAX bytes; a stream that claims more is refused
    // before anything is allocated for it.
    if (stream.getNumBytesRemaining() > (juce::int64) std::numeric_limits<int>::max())
    {
        content.kind = AraArchiveStreamContent::Kind::unparsable;
        return content;
    }

    stream.readIntoMemoryBlock (content.bytes, -1);
    // A stream that does not know its length reports -1 bytes remaining and passes the check
    // above, so the size is tested again once the bytes are here.
    content.kind = content.bytes.getSize() <= (size_t) std::numeric_limits<int>::max() ? AraArchiveStreamContent::Kind::message
                                                                                      : AraArchiveStreamContent::Kind::unparsable;
    return content;
}

bool holdsItsStoredEntryCount (std::optional<uint32_t> storedCount, int entries)
{
    // More entries fail as well as fewer. A stored 3 with 2 entries is a stream cut at an entry
    // boundary, which the parser alone would accept.
    return ! storedCount.has_value() || *storedCount == (uint32_t) entries;
}

AraArchiveStreamContent readAraArchiveStream (juce::InputStream& stream)
{
    AraArchiveStreamContent content;
    const auto stored = readAraArchiveStreamBytes (stream);
    content.version = stored.version;
    content.kind = stored.kind;
    if (content.kind != AraArchiveStreamContent::Kind::message)
        return content;

    // The cast to int cannot overflow, as kind message is given only up to INT_MAX bytes.
    const auto ok = content.archive.ParseFromArray (stored.bytes.getData(), (int) stored.bytes.getSize())
                    && holdsItsStoredEntryCount (content.archive.has_entry_count() ? std::optional<uint32_t> (content.archive.entry_count())
                                                                                    : std::nullopt,
                                                 content.archive.entries_size());
    content.kind = ok ? AraArchiveStreamContent::Kind::message : AraArchiveStreamContent::Kind::unparsable;
    if (! ok)
        content.archive.Clear();
    return content;
}
} // namespace brisquel
