#include "StoredAnalysisCounts.h"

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
constexpr int analysisLength = 2, analysisRate = 3, analysisChannels = 4, analysisChunks = 8, analysisDetectedRanges = 10;
constexpr int analysisLanes[] = { 6, 9, 11, 12 };
constexpr int laneEntries = 1;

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

bool countAnalysis (CodedInputStream& in, Counts& counts, juce::int64 (&lanes)[std::size (analysisLanes)])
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
        if ((number == analysisChunks || number == analysisDetectedRanges) && isLengthDelimited (tag))
        {
            ++(number == analysisChunks ? counts.chunks : counts.detectedRanges);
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
} // namespace

std::optional<Session> countSession (const void* data, size_t size)
{
    if (size > (size_t) INT_MAX || (data == nullptr && size > 0))
        return std::nullopt;

    CodedInputStream in (static_cast<const juce::uint8*> (data), (int) size);
    in.PushLimit ((int) size);

    Session session;
    Counts counts;
    juce::int64 lanes[std::size (analysisLanes)] {};
    bool hasAnalysis = false;

    const bool ok = forEachField (in, [&] (std::uint32_t tag) -> std::optional<bool>
    {
        const auto number = Wire::GetTagFieldNumber (tag);
        if (number == sessionAudioFilePath && isLengthDelimited (tag))
        {
            std::uint32_t length = 0;
            if (! in.ReadVarint32 (&length) || length > (std::uint32_t) in.BytesUntilLimit())
                return false;
            session.audioFilePath = { static_cast<const char*> (data) + in.CurrentPosition(), length };
            return in.Skip ((int) length);
        }
        if (number == sessionAnalysis && isLengthDelimited (tag))
        {
            // A message stored twice is read as one, its second part merged into the first.
            hasAnalysis = true;
            return inMessage (in, [&] { return countAnalysis (in, counts, lanes); });
        }
        return std::nullopt;
    });

    if (! ok)
        return std::nullopt;

    if (hasAnalysis)
    {
        for (const auto lane : lanes)
            counts.regionsInFullestLane = juce::jmax (counts.regionsInFullestLane, lane);
        session.analysis = counts;
    }
    return session;
}
} // namespace stored_analysis
