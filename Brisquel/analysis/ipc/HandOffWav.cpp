#include "HandOffWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define BQ_HAND_OFF_SSE2 1
#endif

namespace hand_off_wav
{
namespace
{
constexpr int bytesPerSample = 3;
constexpr int framesPerBlock = 16384;

/** JUCE's header for an empty file of this shape. Its only length fields are the RIFF size
    (at byte 4) and the data chunk's size (its last four bytes). */
juce::MemoryBlock emptyHeader (double sampleRate, int numChannels)
{
    juce::MemoryBlock header;
    {
        juce::WavAudioFormat wav;
        auto* stream = new juce::MemoryOutputStream (header, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream, sampleRate, (unsigned int) numChannels, 24, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
    } // the writer completes the header and deletes the stream
    return header;
}

juce::uint32 readLittleEndian32 (const char* source) noexcept
{
    return juce::ByteOrder::littleEndianInt (source);
}

juce::uint16 readLittleEndian16 (const char* source) noexcept
{
    return juce::ByteOrder::littleEndianShort (source);
}

void putLittleEndian32 (char* destination, juce::uint32 value) noexcept
{
    const auto le = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (destination, &le, sizeof (le));
}

/** The clipping and rounding of JUCE's writer. */
inline int floatToInt32 (float sample) noexcept
{
    const double value = sample;
    if (value <= -1.0)
        return std::numeric_limits<int>::min();
    if (value >= 1.0)
        return std::numeric_limits<int>::max();
    return juce::roundToInt (std::numeric_limits<int>::max() * value);
}

bool writeWithJuce (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample = 24)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** Whether a finite sample lies past full scale, where 24-bit samples would clip it. */
bool exceedsFullScale (const juce::AudioBuffer<float>& audio) noexcept
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* samples = audio.getReadPointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::isfinite (samples[i]) && std::abs (samples[i]) > 1.0f)
                return true;
    }
    return false;
}

/** Audio past full scale as 32-bit float, which keeps it (JUCE's reader reads it back).
    Samples that are not numbers go as silence, as no model can take them. */
bool writeFloat (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // makeCopyOf, not the copy constructor: a message's buffer refers to a page block, and a
    // juce copy of such a buffer shares its samples.
    juce::AudioBuffer<float> finite;
    finite.makeCopyOf (audio);
    for (int c = 0; c < finite.getNumChannels(); ++c)
    {
        auto* samples = finite.getWritePointer (c);
        for (int i = 0; i < finite.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
    return writeWithJuce (file, finite, sampleRate, 32);
}

/** One channel of floats as JUCE's writer turns them into ints. */
void floatsToInts (const float* source, int* destination, int count) noexcept
{
    int i = 0;
#if BQ_HAND_OFF_SSE2
    const auto scale = _mm_set1_pd ((double) std::numeric_limits<int>::max());
    const auto minusOne = _mm_set1_pd (-1.0);
    const auto lowest = _mm_set1_pd ((double) std::numeric_limits<int>::min());
    const auto highest = _mm_set1_pd ((double) std::numeric_limits<int>::max());

    const auto convertPair = [&] (__m128d value)
    {
        // Clipped above; at or below -1 the lowest int. Rounding to nearest-even, as roundToInt.
        const auto product = _mm_min_pd (_mm_mul_pd (value, scale), highest);
        const auto atBottom = _mm_cmple_pd (value, minusOne);
        return _mm_cvtpd_epi32 (_mm_or_pd (_mm_and_pd (atBottom, lowest), _mm_andnot_pd (atBottom, product)));
    };

    for (; i + 4 <= count; i += 4)
    {
        const auto four = _mm_loadu_ps (source + i);
        if (_mm_movemask_ps (_mm_cmpunord_ps (four, four)) != 0)
        {
            for (int k = i; k < i + 4; ++k) // NaNs take the scalar path, bit for bit as JUCE
                destination[k] = floatToInt32 (source[k]);
            continue;
        }

        const auto low = convertPair (_mm_cvtps_pd (four));
        const auto high = convertPair (_mm_cvtps_pd (_mm_movehl_ps (four, four)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), _mm_unpacklo_epi64 (low, high));
    }
#endif
    for (; i < count; ++i)
        destination[i] = floatToInt32 (source[i]);
}

/** Interleaved ints to their top 24 bits, three little-endian bytes each. */
void packTo24Bit (const int* source, size_t count, char* destination) noexcept
{
    size_t i = 0;
#if JUCE_LITTLE_ENDIAN
    for (; i + 4 <= count; i += 4, destination += 12)
    {
        const auto a = (juce::uint64) ((juce::uint32) (source[i] >> 8) & 0xffffffu);
        const auto b = (juce::uint64) ((juce::uint32) (source[i + 1] >> 8) & 0xffffffu);
        const auto c = (juce::uint32) (source[i + 2] >> 8) & 0xffffffu;
        const auto d = (juce::uint32) (source[i + 3] >> 8) & 0xffffffu;
        const juce::uint64 first = a | (b << 24) | ((juce::uint64) c << 48);
        const juce::uint32 second = (c >> 16) | (d << 8);
        std::memcpy (destination, &first, 8);
        std::memcpy (destination + 8, &second, 4);
    }
#endif
    for (; i < count; ++i, destination += bytesPerSample)
        juce::ByteOrder::littleEndian24BitToChars (source[i] >> 8, destination);
}

bool readFully (juce::InputStream& in, char* destination, int wanted)
{
    while (wanted > 0)
    {
        const auto got = in.read (destination, wanted);
        if (got <= 0)
            return false;
        destination += got;
        wanted -= got;
    }
    return true;
}

/** Where the samples of a plain PCM WAV file start, or nothing for any other file. */
struct Layout
{
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 dataStart = 0, dataBytes = 0;
};

/** Walks the RIFF chunks of the head of a file. */
ReadResult parseHeader (const char* head, size_t headSize, juce::int64 fileSize, int maxChannels, Layout& layout)
{
    if (headSize < 12 || std::memcmp (head, "RIFF", 4) != 0 || std::memcmp (head + 8, "WAVE", 4) != 0)
        return ReadResult::notHandled;

    bool haveFormat = false, rf64 = false;
    size_t position = 12;

    while (position + 8 <= headSize)
    {
        const char* chunk = head + position;
        const auto size = (juce::int64) readLittleEndian32 (chunk + 4);
        const auto bodyStart = (juce::int64) position + 8;

        if (std::memcmp (chunk, "fmt ", 4) == 0)
        {
            // The channel count is checked whatever the chunk claims, and not left to JUCE's
            // reader: for more channels than a channel mask names it makes up channel types
            // past the end of their enumeration.
            const char* fmt = chunk + 8;
            if (bodyStart + 4 > (juce::int64) headSize)
                return ReadResult::failed;
            layout.numChannels = readLittleEndian16 (fmt + 2);
            if (layout.numChannels > maxChannels)
                return ReadResult::failed;

            if (size < 16 || bodyStart + size > (juce::int64) headSize)
                return ReadResult::notHandled;

            auto tag = readLittleEndian16 (fmt);
            layout.sampleRate = (double) readLittleEndian32 (fmt + 4);
            const auto blockAlign = readLittleEndian16 (fmt + 12);
            const auto bits = readLittleEndian16 (fmt + 14);

            if (tag == 0xfffe) // WAVE_FORMAT_EXTENSIBLE: the sub-format's first field is the tag
            {
                if (size < 40)
                    return ReadResult::notHandled;
                tag = readLittleEndian16 (fmt + 24);
            }

            if (rf64 || tag != 1 || bits != 24 || layout.numChannels <= 0 || blockAlign != layout.numChannels * bytesPerSample)
                return ReadResult::notHandled;
            haveFormat = true;
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            if (! haveFormat)
                return ReadResult::notHandled;
            layout.dataStart = bodyStart;
            layout.dataBytes = size;

            // The length field comes from the file: it is held against the bytes really
            // there before anything is allocated for it.
            if (const auto present = juce::jmax ((juce::int64) 0, fileSize - bodyStart); size > present)
            {
                if (size - present >= (juce::int64) layout.numChannels * bytesPerSample)
                    return ReadResult::failed;
                layout.dataBytes = present;
            }
            return ReadResult::loaded;
        }
        else if (std::memcmp (chunk, "ds64", 4) == 0)
        {
            rf64 = true; // left to JUCE once its format chunk has been checked
        }

        position = (size_t) (bodyStart + size + (size & 1));
    }

    // A format chunk that lies beyond the head is never checked, so JUCE must not read it.
    return haveFormat ? ReadResult::notHandled : ReadResult::failed;
}
} // namespace

bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int numChannels = audio.getNumChannels();
    const int numSamples = audio.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return false;

    // A float recording may hold overs that 24-bit samples would clip into distortion.
    if (exceedsFullScale (audio))
        return writeFloat (file, audio, sampleRate);

    const auto dataBytes = (juce::uint64) numSamples * (juce::uint64) numChannels * bytesPerSample;
    if (dataBytes >= 0xffff0000ull)
        return writeWithJuce (file, audio, sampleRate); // RF64, whose header is not patched here

    auto header = emptyHeader (sampleRate, numChannels);
    if (header.getSize() < 12)
        return false;

    auto* headerBytes = static_cast<char*> (header.getData());
    const auto padding = (juce::uint32) (dataBytes & 1);
    putLittleEndian32 (headerBytes + 4, readLittleEndian32 (headerBytes + 4) + (juce::uint32) dataBytes + padding);
    putLittleEndian32 (headerBytes + header.getSize() - 4, (juce::uint32) dataBytes);

    juce::FileOutputStream out (file, 0);
    if (! out.openedOk() || ! out.write (header.getData(), header.getSize()))
        return false;

    const auto frameBytes = (size_t) numChannels * bytesPerSample;
    std::vector<char> block ((size_t) framesPerBlock * frameBytes + 1);
    std::vector<int> channelInts ((size_t) framesPerBlock), interleaved ((size_t) framesPerBlock * (size_t) numChannels);

    for (int start = 0; start < numSamples; start += framesPerBlock)
    {
        const int frames = juce::jmin (framesPerBlock, numSamples - start);
        const auto count = (size_t) frames * (size_t) numChannels;

        if (numChannels == 1)
            floatsToInts (audio.getReadPointer (0, start), interleaved.data(), frames);
        else
            for (int c = 0; c < numChannels; ++c)
            {
                floatsToInts (audio.getReadPointer (c, start), channelInts.data(), frames);
                for (int i = 0; i < frames; ++i)
                    interleaved[(size_t) i * (size_t) numChannels + (size_t) c] = channelInts[(size_t) i];
            }

        packTo24Bit (interleaved.data(), count, block.data());
        auto bytes = (size_t) frames * frameBytes;

        // The pad byte of an odd length goes out with the last block.
        if (start + frames == numSamples && padding != 0)
            block[bytes++] = 0;

        if (! out.write (block.data(), bytes))
            return false;
    }

    // No flush: it would sync the file to the disk, which the other process, reading it at
    // once, has no need of. With no stream buffer every write above went straight to the file.
    return out.getStatus().wasOk();
}

namespace
{
/** Reads the file into the buffer that `makeBuffer (channels, frames)` gives, which is sized
    once the header has been checked; `empty()` drops it again when the samples are cut short. */
template <typename MakeBuffer, typename Empty>
ReadResult readInto (const juce::File& file, double& sampleRate, const Limits& limits, MakeBuffer&& makeBuffer, Empty&& empty)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return ReadResult::failed;

    const auto fileSize = in.getTotalLength();
    char head[512];
    const auto headSize = in.read (head, (int) sizeof (head));
    if (headSize <= 0)
        return ReadResult::failed;

    Layout layout;
    if (const auto parsed = parseHeader (head, (size_t) headSize, fileSize, limits.maxChannels, layout); parsed != ReadResult::loaded)
        return parsed;

    const auto frameBytes = (juce::int64) layout.numChannels * bytesPerSample;
    const auto numSamples = layout.dataBytes / frameBytes;

    // The shape comes from the file: refuse what cannot be a buffer before allocating.
    if (layout.numChannels > limits.maxChannels || numSamples <= 0 || numSamples > std::numeric_limits<int>::max()
        || (limits.maxFrames != nullptr && numSamples > limits.maxFrames (layout.sampleRate)))
        return ReadResult::failed;

    if (! in.setPosition (layout.dataStart))
        return ReadResult::failed;

    auto& out = makeBuffer (layout.numChannels, (int) numSamples);
    // One spare byte: each sample is loaded as four bytes.
    std::vector<char> block ((size_t) framesPerBlock * (size_t) frameBytes + 1);
    constexpr auto scale = 1.0f / static_cast<float> (0x7fffffff);

    for (int start = 0; start < (int) numSamples; start += framesPerBlock)
    {
        const int frames = juce::jmin (framesPerBlock, (int) numSamples - start);
        const auto wanted = (int) (frames * frameBytes);
        if (! readFully (in, block.data(), wanted))
        {
            empty();
            return ReadResult::failed;
        }

        for (int c = 0; c < layout.numChannels; ++c)
        {
            // As JUCE's reader: the 24 bits become the top of an int, which is scaled to a float.
            auto* destination = out.getWritePointer (c, start);
            auto* asInt = reinterpret_cast<int*> (destination);
            const char* source = block.data() + c * bytesPerSample;

            for (int i = 0; i < frames; ++i, source += frameBytes)
            {
                juce::uint32 word;
                std::memcpy (&word, source, 4);
                asInt[i] = (int) (juce::ByteOrder::swapIfBigEndian (word) << 8);
            }

            juce::FloatVectorOperations::convertFixedToFloat (destination, asInt, scale, frames);
        }
    }

    sampleRate = layout.sampleRate;
    return ReadResult::loaded;
}
} // namespace

ReadResult read (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate, const Limits& limits)
{
    return readInto (
        file, sampleRate, limits,
        [&out] (int channels, int frames) -> juce::AudioBuffer<float>&
        {
            out.setSize (channels, frames, false, false, true);
            return out;
        },
        [&out] { out.setSize (0, 0); });
}

ReadResult read (const juce::File& file, qv_util::PagedAudioBuffer& out, double& sampleRate, const Limits& limits)
{
    return readInto (
        file, sampleRate, limits,
        [&out] (int channels, int frames) -> juce::AudioBuffer<float>&
        {
            out = qv_util::PagedAudioBuffer (channels, frames);
            return *out;
        },
        [&out] { out = {}; });
}
} // namespace hand_off_wav
