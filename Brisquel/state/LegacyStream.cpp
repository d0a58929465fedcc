#include "LegacyStream.h"

#include "StoredAnalysisCounts.h"

#include <proto/brisquel_state.pb.h>

#include <qv_util/qv_util.h>

#include <optional>

namespace legacy_stream
{
namespace
{
constexpr int regionVersion = 2;
constexpr int regionListVersion = 1;
constexpr int transferVersion = 2;
// version, two empty strings, gain, two fades, flag, user gain, start and end
constexpr int minRegionEntryBytes = 4 + 1 + 1 + 4 + 8 + 8 + 1 + 4 + 8 + 8;
constexpr int maxRegionEntries = 1 << 22;
// a persistent ID (one zero byte) and a modification version
constexpr int minAraRecordBytes = 1 + 4;
constexpr int maxAraRecords = 1 << 20;
// ARA persistent IDs are short texts; a longer "ID" is a damaged archive, not a name.
constexpr int maxAraIdBytes = 4096;

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}
} // namespace

int readCount (juce::InputStream& stream, int minBytesPerItem, int limit, const juce::String& origin)
{
    const auto count = stream.readInt();
    const auto remaining = stream.getNumBytesRemaining();
    if (count < 0 || count > limit
        || (remaining >= 0 && static_cast<juce::int64> (count) * juce::jmax (1, minBytesPerItem) > remaining))
    {
        qv_util::logError (origin + " - Stored count " + juce::String (count) + " does not fit the "
                           + juce::String (juce::jmax<juce::int64> (0, remaining)) + " bytes left in the stream.");
        return -1;
    }
    return count;
}

//==============================================================================
void writeFloatArray (juce::OutputStream& stream, const juce::Array<float>& values)
{
    stream.writeInt (values.size());
    for (auto v : values)
        stream.writeFloat (v);
}

bool readFloatArray (juce::InputStream& stream, juce::Array<float>& values, const juce::String& origin)
{
    const auto count = readCount (stream, 4, maxFloatArrayValues, origin);
    if (count < 0)
    {
        values.clear();
        return false;
    }

    // In one read rather than a call per value; values the stream cannot give read as 0,
    // as readFloat gives them.
    values.resize (count);
    const auto bytes = static_cast<int> (sizeof (float)) * count;
    const auto got = count > 0 ? juce::jmax (0, stream.read (values.data(), bytes)) : 0;
    for (int i = got / static_cast<int> (sizeof (float)); i < count; ++i)
        values.setUnchecked (i, 0.0f);
#if JUCE_BIG_ENDIAN
    for (auto& v : values)
    {
        auto bits = juce::ByteOrder::swap (juce::readUnaligned<juce::uint32> (&v));
        std::memcpy (&v, &bits, sizeof (v));
    }
#endif
    return true;
}

//==============================================================================
void writeSectionRegion (juce::OutputStream& stream, const SectionRegion& region)
{
    brisquel::SectionRegion message;
    region.toProto (message);

    stream.writeInt (regionVersion);
    stream.writeString (fromUtf8 (message.section_name()));
    stream.writeString (fromUtf8 (message.section_data_json()));
    stream.writeFloat (message.gain_db());
    stream.writeDouble (message.fade_in_seconds());
    stream.writeDouble (message.fade_out_seconds());
    stream.writeBool (message.enabled());
    stream.writeFloat (message.user_gain_db());
}

void readSectionRegion (juce::InputStream& stream, SectionRegion& region)
{
    // Through the message, so that names and data are taken exactly as from a stored message.
    brisquel::SectionRegion message;
    const auto version = stream.readInt();
    // The bytes go in unread; the message's reader checks them as it checks a stored message.
    message.set_section_name (qv_util::readZeroTerminatedBytes (stream));
    message.set_section_data_json (qv_util::readZeroTerminatedBytes (stream));
    message.set_gain_db (stream.readFloat());
    message.set_fade_in_seconds (stream.readDouble());
    message.set_fade_out_seconds (stream.readDouble());
    message.set_enabled (stream.readBool());
    if (version == 1)
    {
        stream.readDouble();
        stream.readDouble();
        qv_util::readZeroTerminatedBytes (stream);
    }
    message.set_user_gain_db (stream.readFloat());
    region.fromProto (message);
}

void writeSectionRegionList (juce::OutputStream& stream, const SectionRegionList& list)
{
    stream.writeInt (regionListVersion);
    stream.writeInt (list.size());
    list.forEachNode ([&stream] (const SectionRegionList::Node& node)
    {
        writeSectionRegion (stream, node.value);
        stream.writeDouble (node.getStart());
        stream.writeDouble (node.getEnd());
    });
}

bool readSectionRegionList (juce::InputStream& stream, SectionRegionList& list)
{
    stream.readInt(); // the version changes nothing in the layout
    list.clear();

    const auto count = readCount (stream, minRegionEntryBytes, maxRegionEntries, "SectionRegionList::deserialise");
    if (count < 0)
        return false;

    for (int i = 0; i < count; ++i)
    {
        SectionRegion region;
        readSectionRegion (stream, region);
        const auto start = stream.readDouble();
        const auto end = stream.readDouble();
        list.appendUnchecked (SectionRegionList::makeNode (std::move (region), { start, juce::jmax (start, end) }));
    }
    return true;
}

juce::ValueTree parseParameterTree (std::string_view xml)
{
    if (xml.empty())
        return {};

    // Counted before the parser builds it: a few bytes an element on the disk, a hundred times that built.
    if (const auto larger = stored_analysis::findLargerTreeThanTheParametersMake (stored_analysis::countMarkup (xml)); larger.isNotEmpty())
    {
        qv_util::logError ("parseParameterTree - The stored parameter tree " + larger + "; it is ignored.");
        return {};
    }

    juce::String error;
    const auto element = qv_util::parseOutsideXml (xml, error);
    if (element == nullptr)
    {
        qv_util::logError ("parseParameterTree - The stored parameter tree is " + error + "; it is ignored.");
        return {};
    }
    return juce::ValueTree::fromXml (*element);
}

//==============================================================================
void writeTransferRecordHeader (juce::OutputStream& stream, const TransferRecord& record)
{
    stream.writeInt (transferVersion);
    stream.writeInt (record.analysableStartSample);
    stream.writeString (record.cacheFolder);
    stream.writeBool (record.hasAnalysable);
}

TransferRecord readTransferRecordHeader (juce::InputStream& stream)
{
    TransferRecord record;
    record.version = stream.readInt();
    record.analysableStartSample = stream.readInt();
    if (record.version < transferVersion)
    {
        qv_util::logError ("TransferController::deserialise - Unsupported data format version: " + juce::String (record.version));
        return record;
    }

    record.cacheFolder = qv_util::readUtf8StringOrEmpty (stream, "TransferController::deserialise");
    record.hasAnalysable = stream.readBool();
    return record;
}

juce::String readStandaloneSessionHeader (juce::InputStream& stream)
{
    return qv_util::readUtf8StringOrEmpty (stream, "StandaloneController::deserialise");
}

StandaloneSessionHead readStandaloneSessionHead (juce::InputStream& stream)
{
    // The items of the analysable record up to its region count, as Analysable::deserialise
    // reads them; the texts are passed over, not kept.
    StandaloneSessionHead head;
    head.audioFilePath = readStandaloneSessionHeader (stream);
    if (stream.readInt() != 1)
        return head;
    qv_util::readZeroTerminatedBytes (stream); // parameter tree
    stream.readInt64();
    stream.readDouble();
    stream.readInt();
    qv_util::readZeroTerminatedBytes (stream); // cache folder
    stream.readInt();                          // region list version
    head.regions = stream.readInt();           // 0 when the stream ends before it
    return head;
}

namespace
{
/** A zero-terminated ID of at most maxAraIdBytes bytes, read byte by byte so that nothing
    larger is ever allocated; none when the stream ends or the terminator is missing. */
std::optional<juce::String> readAraId (juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    for (int n = 0; n <= maxAraIdBytes; ++n)
    {
        char c = 0;
        if (stream.read (&c, 1) != 1)
            return std::nullopt;
        if (c == 0)
            return qv_util::stringFromUtf8 (bytes.getData(), bytes.getSize());
        bytes.append (&c, 1);
    }
    return std::nullopt;
}
} // namespace

bool readAraArchiveRecords (juce::InputStream& stream,
                            const std::function<bool (const juce::String&, juce::InputStream&)>& readModification)
{
    const auto count = readCount (stream, minAraRecordBytes, maxAraRecords, "readAraArchiveRecords");
    if (count < 0)
        return false;

    for (int i = 0; i < count; ++i)
    {
        if (stream.isExhausted())
        {
            qv_util::logError ("readAraArchiveRecords - The archive ended after " + juce::String (i) + " of "
                               + juce::String (count) + " records.");
            return false;
        }

        const auto id = readAraId (stream);
        if (! id.has_value())
        {
            qv_util::logError ("readAraArchiveRecords - Record " + juce::String (i) + " has no terminated UTF-8 ID within "
                               + juce::String (maxAraIdBytes) + " bytes.");
            return false;
        }
        if (! readModification || ! readModification (*id, stream))
        {
            qv_util::logError ("readAraArchiveRecords - No audio modification takes the archived ID " + *id);
            return false;
        }
    }
    return true;
}
} // namespace legacy_stream
