/*
 * Writes interleaved sample frames into the data chunk of a WAV file, at a byte position worked
 * out from dataChunkOffset, startSample and samplesWritten. Construction either parses an existing
 * header for the format and the data offset, or writes a new header followed by silence. Both
 * write methods cut the block to the frames left in the range, fill scratch and end in
 * writeBytesAtCurrentFrame, which seeks, writes and moves samplesWritten on. The constructors
 * report no failure themselves, so isOpen has to be asked before the writer is used.
 */
#include "WavAudioFormatWriter.h"

#include <qv_util/qv_util.h>

#include <cmath>
#include <limits>

namespace qv_dsp
{
namespace
{
    constexpr int formatPcm = 1;
    constexpr int formatFloat = 3;
    constexpr int formatExtensible = 65534;

    // Packs the four characters in the little-endian order that readInt and writeInt use, so an id
    // can be compared and written as a plain int: "RIFF" becomes 0x46464952.
    int chunkId (const char* text) noexcept
    {
        return (int) juce::ByteOrder::littleEndianInt (text);
    }
} // namespace

std::unique_ptr<WavAudioFormatWriter> WavAudioFormatWriter::openExisting (const juce::File& file, juce::int64 startSample,
                                                                          juce::int64 maxSamples)
{
    auto writer = std::make_unique<WavAudioFormatWriter> (file, startSample, maxSamples);
    // A failed opening leaves output null and isValid false. The writer is then destroyed here,
    // and the caller sees only null.
    if (! writer->isOpen())
        return {};
    return writer;
}

// The base class starts with no stream and a zero format, because the real values are known only
// once the header has been parsed.
WavAudioFormatWriter::WavAudioFormatWriter (const juce::File& f, juce::int64 start, juce::int64 maximum)
    : juce::AudioFormatWriter (nullptr, "WAV", 0.0, 0, 0), file (f), startSample (start), maxSamples (maximum)
{
    initializeFromExistingFile();
}

WavAudioFormatWriter::WavAudioFormatWriter (const juce::File& f, double rate, int channels, int bits, juce::int64 start,
                                            juce::int64 maximum)
    : juce::AudioFormatWriter (nullptr, "WAV", rate, (unsigned int) juce::jmax (0, channels), (unsigned int) juce::jmax (0, bits)),
      file (f), startSample (start), maxSamples (maximum)
{
    initializeNewFile();
}

WavAudioFormatWriter::~WavAudioFormatWriter()
{
    // The stream writes out what it still buffers as it closes. No flush, here or after a new
    // file's silence: JUCE's waits for the disk (fsync), which on a busy disk held each chunk's
    // write for a fifth of a second, and the file is a cache. Only flush() waits for the disk.
    delete output; // ours; the base class must not delete it again
    output = nullptr;
}

int WavAudioFormatWriter::getBlockAlign() const noexcept
{
    // Bytes in one frame over all channels: 24-bit stereo gives 3 * 2 = 6.
    return (int) (bitsPerSample / 8) * (int) numChannels;
}

// Parses the header, checks the range and only then opens the file for writing and copies the
// header's format into the base class's fields. Each early return comes before output is set, so
// the writer stays closed and the file unwritten.
bool WavAudioFormatWriter::initializeFromExistingFile()
{
    if (! file.existsAsFile())
    {
        qv_util::logError ("WavAudioFormatWriter::initializeFromExistingFile - Target file does not exist: " + file.getFullPathName());
        return false;
    }

    inputStream = std::make_unique<juce::FileInputStream> (file);
    if (! inputStream->openedOk())
    {
        inputStream.reset();
        return false;
    }
    const auto parsed = parseWavHeader();
    // Taken while the input stream is still there, since the range check needs it. The input is
    // closed before the same file is opened for writing.
    const auto fileSize = inputStream->getTotalLength();
    inputStream.reset();
    if (! parsed)
        return false;

    const auto blockAlign = (juce::int64) (headerBitsPerSample / 8) * headerNumChannels;

    // The frames written must already exist, or the write would grow the file behind the
    // header's back. A data size beyond the file's end (a streamed header) counts only what exists.
    if (maxSamples > 0 && blockAlign > 0)
    {
        // A chunk that claims 4000 bytes at offset 44 of a 2044-byte file counts as 2000 bytes, or
        // 500 frames of 4 bytes. A start of 400 with 100 frames then fits, and a start of 401 is
        // refused.
        const auto available = juce::jmin (dataChunkSize, fileSize - dataChunkOffset);
        if (startSample < 0 || (startSample + maxSamples) > available / blockAlign)
        {
            qv_util::logError ("WavAudioFormatWriter::initializeFromExistingFile - data chunk holds "
                               + juce::String (available / blockAlign) + " frames, fewer than the write range ends at ("
                               + juce::String (startSample + maxSamples) + "): " + file.getFullPathName());
            return false;
        }
    }

    // JUCE opens an existing file without truncating it and puts the stream at its end, so a write
    // has to seek first.
    auto stream = std::make_unique<juce::FileOutputStream> (file, 16384);
    if (! stream->openedOk())
        return false;

    // From here the base class's raw pointer owns the stream, until the destructor deletes it.
    // getBlockAlign works only once numChannels and bitsPerSample are set below.
    output = stream.release();
    sampleRate = headerSampleRate;
    numChannels = (unsigned int) headerNumChannels;
    bitsPerSample = (unsigned int) headerBitsPerSample;
    // The depth alone can't tell 32-bit integer from 32-bit float; writeFloats chooses its path by
    // this flag.
    usesFloatingPointData = headerFormatTag == formatFloat;
    samplesWritten = 0;
    isValid = true;
    return true;
}

// Walks the chunks until it finds "data", filling the header fields and the data offset and size
// on the way. A file that ends without a data chunk gives false. Some fields may be filled by
// then, but the caller returns without using them.
bool WavAudioFormatWriter::parseWavHeader()
{
    auto& in = *inputStream;
    in.setPosition (0);
    if (in.readInt() != chunkId ("RIFF"))
    {
        qv_util::logWarning ("WavAudioFormatWriter::parseWavHeader - Can't read RIFF header.");
        return false;
    }
    // The RIFF size is read past and not checked; the walk is bounded by the file's real length
    // instead.
    in.readInt();
    if (in.readInt() != chunkId ("WAVE"))
    {
        qv_util::logWarning ("WavAudioFormatWriter::parseWavHeader - Not a WAVE file.");
        return false;
    }

    const auto total = in.getTotalLength();
    while (in.getPosition() + 8 <= total)
    {
        const auto id = in.readInt();
        // Chunk sizes are unsigned; without the step through uint32, a chunk of 2 GiB or more
        // would come out negative.
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto bodyStart = in.getPosition();
        // A chunk of odd size is followed by a pad byte that its size leaves out: a body of 5
        // bytes at offset 20 puts the next chunk at 26.
        const auto next = bodyStart + size + (size & 1);

        if (id == chunkId ("fmt "))
        {
            if (size < 16)
            {
                qv_util::logError ("WavAudioFormatWriter::parseWavHeader - fmt chunk too short: " + file.getFullPathName());
                return false;
            }
            headerFormatTag = (int) (juce::uint16) in.readShort();
            headerNumChannels = (int) (juce::uint16) in.readShort();
            headerSampleRate = (double) (juce::uint32) in.readInt();
            in.readInt();   // byte rate
            in.readShort(); // block align
            headerBitsPerSample = (int) (juce::uint16) in.readShort();

            // The extensible header keeps the real sample type in its sub-format.
            if (headerFormatTag == formatExtensible)
            {
                // The 16 plain bytes, the 8 bytes read past below and the 16 of the sub-format
                // make 40.
                if (size < 40)
                {
                    qv_util::logError ("WavAudioFormatWriter::parseWavHeader - extensible fmt chunk too short: " + file.getFullPathName());
                    return false;
                }
                in.readShort(); // extension size
                in.readShort(); // valid bits
                in.readInt();   // channel mask
                // The sub-format begins with the plain format tag, so its first two bytes replace
                // the extensible tag and the checks below treat both kinds of header alike.
                headerFormatTag = (int) (juce::uint16) in.readShort();
            }

            if (headerFormatTag != formatPcm && headerFormatTag != formatFloat)
            {
                qv_util::logError ("WavAudioFormatWriter::parseWavHeader - unsupported sample format "
                                   + juce::String (headerFormatTag) + ": " + file.getFullPathName());
                return false;
            }
            if (headerFormatTag == formatFloat && headerBitsPerSample != 32)
            {
                qv_util::logError ("WavAudioFormatWriter::parseWavHeader - unsupported float depth "
                                   + juce::String (headerBitsPerSample) + ": " + file.getFullPathName());
                return false;
            }
            if (headerNumChannels <= 0)
            {
                qv_util::logError ("WavAudioFormatWriter::parseWavHeader - no channels: " + file.getFullPathName());
                return false;
            }
            sawFormatChunk = true;
        }
        else if (id == chunkId ("data"))
        {
            // Without the format first, the frame layout would be a guess.
            if (! sawFormatChunk)
            {
                qv_util::logError ("WavAudioFormatWriter::parseWavHeader - data chunk before fmt chunk: " + file.getFullPathName());
                return false;
            }
            // The size is only what the header claims and may reach beyond the file;
            // initializeFromExistingFile limits it. Chunks behind this one are not looked at.
            dataChunkOffset = bodyStart;
            dataChunkSize = size;
            return true;
        }

        // Counted from the start of the chunk's body, so the jump lands on the next chunk however
        // much of "fmt " was read, and unknown chunks are skipped.
        if (! in.setPosition (next))
            return false;
    }
    return false;
}

bool WavAudioFormatWriter::initializeNewFile()
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, 16384);
    if (! stream->openedOk())
        return false;
    stream->setPosition (0);
    // writeHeader writes through output, so the stream must be handed over first.
    output = stream.release();
    // The same rule as in writeHeader: 32 bits means float, any other depth integer PCM.
    usesFloatingPointData = bitsPerSample == 32;
    writeHeader();
    // The samples begin behind 12 bytes of RIFF header, 24 of "fmt " chunk and 8 of "data" id and
    // size, 44 in all.
    dataChunkOffset = getHeaderSize();
    samplesWritten = 0;
    isValid = true;
    return true;
}

void WavAudioFormatWriter::writeHeader()
{
    const auto blockAlign = getBlockAlign();
    const auto frames = juce::jmax ((juce::int64) 0, maxSamples);
    const auto dataSize = (juce::uint32) ((juce::int64) blockAlign * frames);
    output->setPosition (0);
    output->writeInt (chunkId ("RIFF"));
    // The RIFF size leaves out its own id and size field, so it counts 36 of the 44 header bytes:
    // 100 frames of 16-bit stereo give 400 data bytes and a RIFF size of 436.
    output->writeInt ((int) (dataSize + 36));
    output->writeInt (chunkId ("WAVE"));
    output->writeInt (chunkId ("fmt "));
    output->writeInt (16);
    output->writeShort ((short) (bitsPerSample == 32 ? formatFloat : formatPcm));
    output->writeShort ((short) numChannels);
    output->writeInt ((int) sampleRate);
    output->writeInt ((int) ((double) blockAlign * sampleRate));
    output->writeShort ((short) blockAlign);
    output->writeShort ((short) bitsPerSample);
    output->writeInt (chunkId ("data"));
    output->writeInt ((int) dataSize);
    // Fills the whole data chunk now, so the header's sizes hold even if fewer frames are written
    // later.
    output->writeRepeatedByte (0, (size_t) dataSize);
}

// Cuts a block that is too long instead of refusing it: with 1000 frames allowed and 900 written,
// a request for 256 gives 100. Zero or less means that the range is full.
juce::int64 WavAudioFormatWriter::limitFrames (int numSamples) const noexcept
{
    return juce::jmin ((juce::int64) numSamples, maxSamples - samplesWritten);
}

// Stops at the first null, so a shorter, null-terminated list is not read past its end.
bool WavAudioFormatWriter::hasAllChannels (const void* const* arrays) const noexcept
{
    for (unsigned int ch = 0; ch < numChannels; ++ch)
        if (arrays[ch] == nullptr)
            return false;
    return true;
}

// Seeks for each block, which is how setWritePosition takes effect. With the data at byte 44,
// startSample 100, 50 frames written and 4-byte frames, the block goes to 44 + 150 * 4 = 644.
// samplesWritten moves only after a successful write, so after a failure the next call starts at
// the same frame.
bool WavAudioFormatWriter::writeBytesAtCurrentFrame (int numFrames)
{
    const auto blockAlign = getBlockAlign();
    if (! output->setPosition (dataChunkOffset + (startSample + samplesWritten) * blockAlign))
        return false;
    const auto ok = output->write (scratch.getData(), (size_t) numFrames * (size_t) blockAlign);
    if (ok)
        samplesWritten += numFrames;
    return ok;
}

// Takes samples that fill the whole 32-bit range, as JUCE's writers do, and keeps the top bits for
// smaller depths. True also when the block was cut at the end of the range; a caller that must
// know how much fitted has to keep count itself.
bool WavAudioFormatWriter::write (const int** samples, int numSamples)
{
    if (output == nullptr || ! isValid || samples == nullptr || numSamples <= 0)
        return false;

    const auto frames = limitFrames (numSamples);
    if (frames <= 0)
        return false;

    // The arrays come null-terminated; fewer than the file's channels would read past them.
    if (! hasAllChannels (reinterpret_cast<const void* const*> (samples)))
    {
        qv_util::logError ("WavAudioFormatWriter::write - fewer sample arrays than the file's "
                           + juce::String (numChannels) + " channels: " + file.getFullPathName());
        return false;
    }

    const auto bytesPerSample = (int) bitsPerSample / 8;
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return false;

    // Fits an int, because limitFrames returns at most numSamples.
    const auto n = (int) frames;
    scratch.setSize ((size_t) n * (size_t) getBlockAlign(), false);
    auto* dest = static_cast<uint8_t*> (scratch.getData());

    for (int i = 0; i < n; ++i)
        for (unsigned int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = samples[ch][i];
            if (bitsPerSample == 16)
            {
                // Keeps the upper 16 bits without rounding: 0x12345678 becomes 0x1234, stored low
                // byte first as 34 12.
                const auto v = (int16_t) juce::jlimit (-32768, 32767, x >> 16);
                dest[0] = (uint8_t) (v & 0xff);
                dest[1] = (uint8_t) ((v >> 8) & 0xff);
            }
            else if (bitsPerSample == 24)
            {
                const auto v = juce::jlimit (-8388608, 8388607, x >> 8);
                juce::ByteOrder::littleEndian24BitToChars (v, dest);
            }
            else
            {
                // The bits go out unchanged and nothing is converted to float here, so for a float
                // file the ints must already carry the bit patterns of floats.
                const auto v = (juce::uint32) x;
                dest[0] = (uint8_t) (v & 0xff);
                dest[1] = (uint8_t) ((v >> 8) & 0xff);
                dest[2] = (uint8_t) ((v >> 16) & 0xff);
                dest[3] = (uint8_t) ((v >> 24) & 0xff);
            }
            dest += bytesPerSample;
        }

    return writeBytesAtCurrentFrame (n);
}

// A float file gets the values directly and unclipped, so peaks beyond 1.0 survive. For integer
// files they are limited, scaled to 32-bit integers and passed to write, which reduces them to the
// file's depth.
bool WavAudioFormatWriter::writeFloats (const float* const* channels, int numSamples)
{
    if (output == nullptr || ! isValid || channels == nullptr || numSamples <= 0)
        return false;

    const auto frames = limitFrames (numSamples);
    if (frames <= 0)
        return false;

    if (! hasAllChannels (reinterpret_cast<const void* const*> (channels)))
    {
        qv_util::logError ("WavAudioFormatWriter::writeFloats - fewer sample arrays than the file's "
                           + juce::String (numChannels) + " channels: " + file.getFullPathName());
        return false;
    }

    const auto n = (int) frames;

    // Only a float file takes the floats as they are; an integer file of any depth gets
    // integers, so the samples keep the file's own format.
    if (bitsPerSample == 32 && usesFloatingPointData)
    {
        scratch.setSize ((size_t) n * (size_t) getBlockAlign(), false);
        auto* dest = static_cast<float*> (scratch.getData());
        for (int i = 0; i < n; ++i)
            for (unsigned int ch = 0; ch < numChannels; ++ch)
                *dest++ = juce::ByteOrder::swapIfBigEndian (channels[ch][i]);
        return writeBytesAtCurrentFrame (n);
    }

    juce::HeapBlock<int> converted ((size_t) n * numChannels);
    // One entry more than there are channels, for the null that ends the list.
    juce::HeapBlock<const int*> arrays (numChannels + 1);
    for (unsigned int ch = 0; ch < numChannels; ++ch)
    {
        auto* dest = converted.get() + (size_t) ch * (size_t) n;
        for (int i = 0; i < n; ++i)
        {
            // Worked out in double, which holds each 32-bit integer exactly. 0.5 gives 1073741824;
            // 1.0 gives 2147483648, one more than an int can hold, and the second limit brings it
            // down to 2147483647.
            const auto scaled = (double) juce::jlimit (-1.0f, 1.0f, channels[ch][i]) * 2147483648.0;
            dest[i] = (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), scaled);
        }
        arrays[ch] = dest;
    }
    arrays[numChannels] = nullptr;
    // write limits the frames again, which leaves n as it is, and moves samplesWritten on, so that
    // must not be done here as well.
    return write (arrays.get(), n);
}

bool WavAudioFormatWriter::flush()
{
    if (output == nullptr)
        return false;
    output->flush();
    return true;
}

// The position counts from startSample, not from the start of the data. maxSamples itself is
// accepted and means a full range, so the next write returns false.
bool WavAudioFormatWriter::setWritePosition (juce::int64 position)
{
    if (position < 0 || position > maxSamples)
        return false;
    samplesWritten = position;
    return true;
}

juce::int64 WavAudioFormatWriter::getByteOffset (juce::int64 frame) const noexcept
{
    // With startSample 100, 4-byte frames and the data at byte 44, frame 0 lies at byte 444. The
    // frame is not checked against maxSamples.
    return dataChunkOffset + (startSample + frame) * getBlockAlign();
}
} // namespace qv_dsp
