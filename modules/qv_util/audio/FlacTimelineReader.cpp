#include "FlacTimelineReader.h"

#include "DamagedSpans.h"
#include "FlacFrameDecoder.h"
#include "../logging/Logger.h"

#include <array>
#include <cstring>

namespace qv_util
{
namespace
{
    constexpr int maxChannels = 8;
    constexpr int maxBlockSize = 65535;
    // Closer than this, reading on is cheaper than seeking.
    constexpr juce::int64 readOnFrames = 2 * maxBlockSize;
    // The seek halves the bytes down to this, then reads on.
    constexpr juce::int64 seekSpanBytes = 64 * 1024;
    constexpr size_t rememberedSpans = 64;
} // namespace

struct FlacTimelineReader::Impl final : FlacFrameDecoder::Handler
{
    explicit Impl (juce::InputStream& stream) : decoder (stream, *this) {}

    bool take (const FlacFrameDecoder::Frame& frame) override
    {
        const auto frameEnd = frame.start + frame.length;
        // Longer than the stream's header allows: a false sync (or a header that lies, whose
        // frames are read as lost rather than taking memory while reading).
        if (frame.length <= 0 || frame.length > bufferSize || frame.start >= length)
            return true; // not a frame of this stream's timeline; the search goes on
        // A damaged frame counts where it continues the timeline, else it is a false sync in
        // the middle of a frame (the first one found after a seek is never taken on trust);
        // a frame numbered before what was read is other bytes.
        if (frame.damaged ? (! placed || frame.start != expected) : (placed && frame.start < expected))
            return true;
        gapStart = frame.start;
        if (placed && frame.start > expected)
        {
            addDamagedSpan (spans, { expected, frame.start });
            gapStart = expected;
        }
        if (frame.damaged)
            addDamagedSpan (spans, { frame.start, juce::jmin (frameEnd, length) });

        const int shift = 32 - bits;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* destination = planes[(size_t) ch];
            const auto* source = frame.samples[ch];
            for (int i = 0; i < frame.length; ++i)
                destination[i] = (int) ((juce::uint32) source[i] << shift);
        }
        bufferStart = frame.start;
        bufferLength = frame.length;
        expected = frameEnd;
        placed = true;
        fresh = true;
        return true;
    }

    /** The next frame on the timeline into the buffer; false at the stream's end. */
    bool decodeNext()
    {
        fresh = false;
        while (! fresh && decoder.decodeNextFrame())
        {
        }
        return fresh;
    }

    /** The first frame found from `position` on, into the buffer, placed afresh. */
    bool probe (juce::int64 position)
    {
        placed = false;
        return decoder.restartAt (position) && decodeNext();
    }

    /** Puts the buffer at the frame that holds `target`, or at the first frame after it; false
        when no frame lies at or after it. Halves the bytes between a position whose first frame
        starts at or before the target and one whose first frame starts after it. */
    bool seekTo (juce::int64 target)
    {
        auto low = decoder.getAudioStart(), high = totalBytes;
        while (high - low > seekSpanBytes)
        {
            const auto middle = low + (high - low) / 2;
            if (probe (middle) && bufferStart <= target)
                low = middle;
            else
                high = middle;
        }
        if (! probe (low))
            return false;
        while (bufferStart + bufferLength <= target)
            if (! decodeNext())
                return false;
        return true;
    }

    FlacFrameDecoder decoder;
    juce::HeapBlock<int> samples;
    std::array<int*, maxChannels> planes {};
    DamagedSpans spans;
    std::optional<OpenedFile::Identity> file;
    juce::int64 length = 0, totalBytes = 0, bufferStart = 0, expected = 0;
    juce::int64 gapStart = 0; ///< where the span lost before the frame in the buffer starts
    int bufferLength = 0, bufferSize = 0, channels = 0, bits = 16;
    bool placed = false, fresh = false;
};

std::unique_ptr<FlacTimelineReader> FlacTimelineReader::open (std::unique_ptr<juce::InputStream> stream,
                                                              std::optional<OpenedFile::Identity> file)
{
    if (stream == nullptr)
        return nullptr;
    auto impl = std::make_unique<Impl> (*stream);
    if (! impl->decoder.start())
        return nullptr;
    const auto& facts = impl->decoder.getFacts();
    if (facts.numChannels > maxChannels || facts.bitsPerSample < 4 || facts.bitsPerSample > 32)
        return nullptr;

    impl->channels = facts.numChannels;
    impl->bits = facts.bitsPerSample;
    impl->totalBytes = stream->getTotalLength();
    impl->length = facts.totalSamples;
    // As long as the longest frame the header names (what libFLAC holds too), else the most a
    // frame can be.
    impl->bufferSize = facts.maxBlockSize >= 16 && facts.maxBlockSize <= maxBlockSize ? facts.maxBlockSize : maxBlockSize;
    impl->samples.calloc ((size_t) facts.numChannels * (size_t) impl->bufferSize);
    for (int ch = 0; ch < facts.numChannels; ++ch)
        impl->planes[(size_t) ch] = impl->samples.get() + (size_t) ch * (size_t) impl->bufferSize;
    impl->spans.reserve (rememberedSpans);
    impl->file = file;
    return std::unique_ptr<FlacTimelineReader> (new FlacTimelineReader (stream.release(), std::move (impl)));
}

FlacTimelineReader::FlacTimelineReader (juce::InputStream* stream, std::unique_ptr<Impl> implToUse)
    : juce::AudioFormatReader (stream, juce::FlacAudioFormat().getFormatName()), impl (std::move (implToUse))
{
    const auto& facts = impl->decoder.getFacts();
    sampleRate = facts.sampleRate;
    numChannels = (unsigned int) facts.numChannels;
    bitsPerSample = (unsigned int) facts.bitsPerSample;
    lengthInSamples = facts.totalSamples;
    usesFloatingPointData = false;
}

FlacTimelineReader::~FlacTimelineReader()
{
    if (impl->spans.empty())
        return;
    logWarning ("FlacTimelineReader::~FlacTimelineReader - " + juce::String ((int) impl->spans.size())
                + " spans of the file were lost to damage and read as silence, the first from frame "
                + juce::String (impl->spans.front().getStart()) + " to " + juce::String (impl->spans.front().getEnd()));
    if (impl->file.has_value())
        noteDamagedSpans (*impl->file, impl->spans, sampleRate);
}

juce::int64 FlacTimelineReader::getDeclaredLength() const noexcept { return impl->decoder.getFacts().totalSamples; }

bool FlacTimelineReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    auto& r = *impl;
    r.length = lengthInSamples; // as the opener set it

    const auto fill = [&] (int offset, int* const* source, int sourceOffset, int count)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (auto* destination = destChannels[ch])
            {
                if (source != nullptr && ch < r.channels)
                    std::memcpy (destination + offset, source[ch] + sourceOffset, (size_t) count * sizeof (int));
                else
                    std::memset (destination + offset, 0, (size_t) count * sizeof (int));
            }
    };

    auto position = startSampleInFile;
    auto offset = startOffsetInDestBuffer;
    auto left = numSamples;

    while (left > 0)
    {
        const auto bufferEnd = r.bufferStart + r.bufferLength;
        if (position >= r.length || position < 0)
        {
            fill (offset, nullptr, 0, left);
            break;
        }

        if (r.placed && position >= r.bufferStart && position < bufferEnd)
        {
            const auto count = (int) juce::jmin ((juce::int64) left, bufferEnd - position);
            fill (offset, r.planes.data(), (int) (position - r.bufferStart), count);
            position += count, offset += count, left -= count;
            continue;
        }

        // Between the frame read before and the one in the buffer: lost, silence in its place.
        if (r.placed && position >= r.gapStart && position < r.bufferStart)
        {
            const auto count = (int) juce::jmin ((juce::int64) left, r.bufferStart - position);
            fill (offset, nullptr, 0, count);
            position += count, offset += count, left -= count;
            continue;
        }

        const bool readOn = r.placed && position >= bufferEnd && position - bufferEnd < readOnFrames;
        if (! (readOn ? r.decodeNext() : r.seekTo (position)))
        {
            // No frame from here to the end the length names: lost.
            addDamagedSpan (r.spans, { juce::jmax (position, r.placed ? r.expected : position), r.length });
            fill (offset, nullptr, 0, left);
            break;
        }

        if (r.bufferStart > position && position < r.gapStart)
        {
            // A seek landed after the position: what lies before the frame it found was lost.
            addDamagedSpan (r.spans, { position, r.bufferStart });
            r.gapStart = position;
        }
    }
    return true;
}
} // namespace qv_util
