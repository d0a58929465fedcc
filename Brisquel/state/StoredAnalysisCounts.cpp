#include "StoredAnalysisCounts.h"

#include <Brisquel/parameters/AnalysableParameter.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace stored_analysis
{
namespace
{
using google::protobuf::io::CodedInputStream;
using Wire = google::protobuf::internal::WireFormatLite;

// The field numbers of brisquel_state.proto that are counted or read.
constexpr int sessionAudioFilePath = 1, sessionAnalysis = 2;
constexpr int pluginMode = 1, pluginTransfer = 2, transferCacheFolder = 2, transferAnalysis = 3;
constexpr int archiveEntries = 1, archiveEntryCount = 2, entryPersistentId = 1, entryAnalysis = 2;
constexpr int analysisParameterTree = 1, analysisLength = 2, analysisRate = 3, analysisChannels = 4, analysisChunks = 8,
              analysisDetectedRanges = 10;
constexpr int analysisLanes[] = { 6, 9, 11, 12 };
constexpr int laneEntries = 1;
constexpr int chunkCache = 1;
// The float lists of a chunk's cache: ride gain and edits, pitch, mouth noise gain and edits,
// tone gain, noise room edits, tone strength edits.
constexpr int cacheCurves[] = { 1, 2, 7, 14, 15, 17, 18, 19 };

bool isLengthDelimited (std::uint32_t tag)
{
    return Wire::GetTagWireType (tag) == Wire::WIRETYPE_LENGTH_DELIMITED;
}

/** Calls `field` with the tag of each field of the message up to the current limit: it reads
    the field and says whether that went well, or leaves it (nothing) to be skipped. False when the bytes break off or break
    the wire format. */
template <typename Field>
bool forEachField (CodedInputStream& in, Field&& field)
{
    for (;;)
    {
        if (in.BytesUntilLimit() == 0)
            return true;
        // No field has the number 0: a zero is a broken tag, as the parser takes it.
        const auto tag = in.ReadTag();
        if (tag == 0)
            return false;
        if (const auto taken = field (tag); taken.has_value())
        {
            if (! *taken)
                return false;
        }
        else if (! Wire::SkipField (&in, tag))
        {
            return false;
        }
    }
}

/** The length-delimited message that follows, read by `read` within its own limit. */
template <typename Read>
bool inMessage (CodedInputStream& in, Read&& read)
{
    std::uint32_t length = 0;
    if (! in.ReadVarint32 (&length) || length > (std::uint32_t) in.BytesUntilLimit() || ! in.IncrementRecursionDepth())
        return false;
    const auto limit = in.PushLimit ((int) length);
    const bool ok = read();
    in.DecrementRecursionDepth();
    in.PopLimit (limit);
    return ok;
}

bool skipLengthDelimited (CodedInputStream& in)
{
    // A skip past the current limit fails by itself.
    std::uint32_t length = 0;
    return in.ReadVarint32 (&length) && length <= (std::uint32_t) INT_MAX && in.Skip ((int) length);
}

/** The values of one curve field: a packed list of floats adds its bytes over four, a float
    stored alone adds one, as the parser appends both. */
std::optional<bool> countCurveValues (CodedInputStream& in, std::uint32_t tag, juce::int64& values)
{
    if (Wire::GetTagWireType (tag) == Wire::WIRETYPE_FIXED32)
    {
        ++values;
        return in.Skip (sizeof (float));
    }
    if (! isLengthDelimited (tag))
        return std::nullopt;
    std::uint32_t length = 0;
    // A packed list of floats that ends inside a float is refused by the parser.
    if (! in.ReadVarint32 (&length) || length % sizeof (float) != 0 || length > (std::uint32_t) INT_MAX)
        return false;
    values += length / sizeof (float);
    return in.Skip ((int) length);
}

/** One chunk's message: the longest of its curves, its cache stored once or several times. */
bool countChunk (CodedInputStream& in, juce::int64& longestCurve)
{
    juce::int64 curves[std::size (cacheCurves)] {};
    const bool ok = inMessage (in, [&]
    {
        return forEachField (in, [&] (std::uint32_t tag) -> std::optional<bool>
        {
            if (Wire::GetTagFieldNumber (tag) != chunkCache || ! isLengthDelimited (tag))
                return std::nullopt;
            return inMessage (in, [&]
            {
                return forEachField (in, [&] (std::uint32_t cacheTag) -> std::optional<bool>
                {
                    for (size_t curve = 0; curve < std::size (cacheCurves); ++curve)
                        if (Wire::GetTagFieldNumber (cacheTag) == cacheCurves[curve])
                            return countCurveValues (in, cacheTag, curves[curve]);
                    return std::nullopt;
                });
            });
        });
    });
    for (const auto values : curves)
        longestCurve = juce::jmax (longestCurve, values);
    return ok;
}

/** A string field's bytes, where they lie in the caller's data. */
bool readString (CodedInputStream& in, const void* data, std::string_view& text)
{
    std::uint32_t length = 0;
    if (! in.ReadVarint32 (&length) || length > (std::uint32_t) in.BytesUntilLimit())
        return false;
    text = { static_cast<const char*> (data) + in.CurrentPosition(), length };
    return in.Skip ((int) length);
}

bool countAnalysis (CodedInputStream& in, const void* data, Counts& counts, std::string_view& parameterTree,
                    juce::int64 (&lanes)[std::size (analysisLanes)])
{
    return forEachField (in, [&] (std::uint32_t tag) -> std::optional<bool>
    {
        const auto number = Wire::GetTagFieldNumber (tag);
        const auto type = Wire::GetTagWireType (tag);
        std::uint64_t value = 0;

        if ((number == analysisLength || number == analysisChannels) && type == Wire::WIRETYPE_VARINT)
        {
            if (! in.ReadVarint64 (&value))
                return false;
            // As the parser takes them: int64 as it stands, int32 cut to its low bits.
            if (number == analysisLength)
                counts.lengthInSamples = (juce::int64) value;
            else
                counts.numChannels = (juce::int32) (juce::uint32) value;
            return true;
        }
        if (number == analysisRate && type == Wire::WIRETYPE_FIXED64)
        {
            if (! in.ReadLittleEndian64 (&value))
                return false;
            std::memcpy (&counts.sampleRate, &value, sizeof (double));
            return true;
        }
        if (number == analysisParameterTree && isLengthDelimited (tag))
            return readString (in, data, parameterTree);
        if (number == analysisChunks && isLengthDelimited (tag))
        {
            ++counts.chunks;
            return countChunk (in, counts.valuesInLongestCurve);
        }
        if (number == analysisDetectedRanges && isLengthDelimited (tag))
        {
            ++counts.detectedRanges;
            return skipLengthDelimited (in);
        }
        for (size_t lane = 0; lane < std::size (analysisLanes); ++lane)
            if (number == analysisLanes[lane] && isLengthDelimited (tag))
                return inMessage (in, [&]
                {
                    return forEachField (in, [&] (std::uint32_t entryTag) -> std::optional<bool>
                    {
                        if (Wire::GetTagFieldNumber (entryTag) != laneEntries || ! isLengthDelimited (entryTag))
                            return std::nullopt;
                        ++lanes[lane];
                        return skipLengthDelimited (in);
                    });
                });
        return std::nullopt;
    });
}

/** `field` with the stream and the tag of each field of the message the bytes hold. */
template <typename Field>
bool forEachFieldOf (const void* data, size_t size, Field&& field)
{
    if (size > (size_t) INT_MAX || (data == nullptr && size > 0))
        return false;

    CodedInputStream in (static_cast<const juce::uint8*> (data), (int) size);
    in.PushLimit ((int) size);
    return forEachField (in, [&] (std::uint32_t tag) { return field (in, tag); });
}

/** One analysis message, however many times it is stored: its parts add up as the parser merges them. */
struct Tally
{
    Counts counts;
    juce::int64 lanes[std::size (analysisLanes)] {};
    /** The tree's text stored last, which the parser keeps. */
    std::string_view parameterTree;
    bool present = false;

    bool add (CodedInputStream& in, const void* data)
    {
        present = true;
        return inMessage (in, [&] { return countAnalysis (in, data, counts, parameterTree, lanes); });
    }

    std::optional<Counts> result() const
    {
        if (! present)
            return std::nullopt;
        auto all = counts;
        for (const auto lane : lanes)
            all.regionsInFullestLane = juce::jmax (all.regionsInFullestLane, lane);
        all.parameterTree = countMarkup (parameterTree);
        return all;
    }
};
} // namespace

// Read as plain markup: a tag opens at a '<' before a name, and each '=' outside its quoted
// values is an attribute. Comments, CDATA sections and processing instructions are passed
// over. Text that is not plain XML is refused by its reader later; this only needs to count no
// fewer than it builds.
Markup countMarkup (std::string_view xml)
{
    Markup markup;
    const auto skipPast = [&xml] (size_t from, std::string_view end)
    {
        const auto found = xml.find (end, from);
        return found == std::string_view::npos ? xml.size() : found + end.size();
    };

    for (size_t at = xml.find ('<'); at < xml.size(); at = xml.find ('<', at))
    {
        const auto rest = xml.substr (at);
        if (rest.rfind ("<!--", 0) == 0)
        {
            at = skipPast (at + 4, "-->");
            continue;
        }
        if (rest.rfind ("<![CDATA[", 0) == 0)
        {
            at = skipPast (at + 9, "]]>");
            continue;
        }
        if (rest.rfind ("<?", 0) == 0)
        {
            at = skipPast (at + 2, "?>");
            continue;
        }
        ++at;
        if (rest.size() < 2 || rest[1] == '/' || rest[1] == '!')
            continue;

        ++markup.elements;
        for (; at < xml.size() && xml[at] != '>' && xml[at] != '<'; ++at)
        {
            if (xml[at] == '=')
                ++markup.attributes;
            else if (xml[at] == '"' || xml[at] == '\'')
                at = juce::jmin (skipPast (at + 1, std::string_view (&xml[at], 1)), xml.size()) - 1;
        }
    }
    return markup;
}

juce::String findLargerTreeThanTheParametersMake (const Markup& markup)
{
    // One element; the properties of every parameter with a margin for what older versions stored.
    constexpr juce::int64 elements = 8, extraProperties = 64;
    const auto properties = 2 * (juce::int64) AnalysableParameter::getAll().size() + extraProperties;
    if (markup.elements > elements)
        return "holds a parameter tree of " + juce::String (markup.elements) + " elements, where the parameters make " + juce::String (elements)
               + " at most";
    if (markup.attributes > properties)
        return "holds " + juce::String (markup.attributes) + " parameter values, where the parameters have " + juce::String (properties)
               + " at most";
    return {};
}

std::optional<Session> countSession (const void* data, size_t size)
{
    Session session;
    Tally analysis;
    const bool ok = forEachFieldOf (data, size, [&] (CodedInputStream& in, std::uint32_t tag) -> std::optional<bool>
    {
        const auto number = Wire::GetTagFieldNumber (tag);
        if (number == sessionAudioFilePath && isLengthDelimited (tag))
            return readString (in, data, session.audioFilePath);
        if (number == sessionAnalysis && isLengthDelimited (tag))
            return analysis.add (in, data);
        return std::nullopt;
    });

    if (! ok)
        return std::nullopt;
    session.analysis = analysis.result();
    return session;
}

std::optional<PluginState> countPluginState (const void* data, size_t size)
{
    PluginState state;
    Tally analysis;
    const bool ok = forEachFieldOf (data, size, [&] (CodedInputStream& in, std::uint32_t tag) -> std::optional<bool>
    {
        const auto number = Wire::GetTagFieldNumber (tag);
        if (number == pluginMode && Wire::GetTagWireType (tag) == Wire::WIRETYPE_VARINT)
        {
            std::uint64_t value = 0;
            if (! in.ReadVarint64 (&value))
                return false;
            state.pluginMode = (juce::int32) (juce::uint32) value;
            return true;
        }
        if (number != pluginTransfer || ! isLengthDelimited (tag))
            return std::nullopt;
        return inMessage (in, [&]
        {
            return forEachField (in, [&] (std::uint32_t transferTag) -> std::optional<bool>
            {
                const auto field = Wire::GetTagFieldNumber (transferTag);
                if (field == transferCacheFolder && isLengthDelimited (transferTag))
                    return readString (in, data, state.transferCacheFolder);
                if (field == transferAnalysis && isLengthDelimited (transferTag))
                    return analysis.add (in, data);
                return std::nullopt;
            });
        });
    });

    if (! ok)
        return std::nullopt;
    state.transferAnalysis = analysis.result();
    return state;
}

bool forEachArchiveEntry (const void* data, size_t size, const std::function<bool (const ArchiveEntry&)>& entry,
                          std::optional<juce::uint32>& storedCount)
{
    storedCount.reset();
    return forEachFieldOf (data, size, [&] (CodedInputStream& in, std::uint32_t tag) -> std::optional<bool>
    {
        const auto number = Wire::GetTagFieldNumber (tag);
        if (number == archiveEntryCount && Wire::GetTagWireType (tag) == Wire::WIRETYPE_VARINT)
        {
            std::uint64_t value = 0;
            if (! in.ReadVarint64 (&value))
                return false;
            storedCount = (juce::uint32) value;
            return true;
        }
        if (number != archiveEntries || ! isLengthDelimited (tag))
            return std::nullopt;

        ArchiveEntry found;
        Tally analysis;
        const bool read = inMessage (in, [&]
        {
            found.bytes = { static_cast<const char*> (data) + in.CurrentPosition(), (size_t) in.BytesUntilLimit() };
            return forEachField (in, [&] (std::uint32_t entryTag) -> std::optional<bool>
            {
                const auto field = Wire::GetTagFieldNumber (entryTag);
                if (field == entryPersistentId && isLengthDelimited (entryTag))
                    return readString (in, data, found.persistentId);
                if (field == entryAnalysis && isLengthDelimited (entryTag))
                    return analysis.add (in, data);
                return std::nullopt;
            });
        });
        if (! read)
            return false;
        found.analysis = analysis.result();
        return entry (found);
    });
}
} // namespace stored_analysis
