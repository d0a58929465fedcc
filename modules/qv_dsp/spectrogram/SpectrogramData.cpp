/*
 * Holds magnitudes and phases as two grids indexed by channel, frame and bin, and stores them in a
 * compressed file. setSize shapes both grids alike, and the copying and loading code builds its
 * results through it. On disk come three 32-bit counts, then the magnitudes, then the phases if
 * asked for, all little-endian and without separators. The writing and filling helpers must
 * therefore walk the grids in the same order, channel by channel, frame by frame.
 */
#include "SpectrogramData.h"

#include <qv_util/qv_util.h>

#include <cstring>

namespace qv_dsp
{
SpectrogramData::SpectrogramData (int channels, int frames, int bins)
{
    setSize (channels, frames, bins);
}

// Cells that survive a resize keep their values, and new ones start at 0. Negative counts give
// empty grids, though the members keep the numbers as passed.
void SpectrogramData::setSize (int channels, int frames, int bins)
{
    numChannels = channels;
    numFrames = frames;
    numBins = bins;
    // A real FFT of size N has N / 2 + 1 bins, so 513 bins mean a size of 1024.
    fftSize = 2 * (bins - 1);

    for (auto* grid : { &magnitudes, &phases })
    {
        grid->resize ((size_t) juce::jmax (0, channels));
        for (auto& channel : *grid)
        {
            channel.resize ((size_t) juce::jmax (0, frames));
            for (auto& frame : channel)
                frame.resize ((size_t) juce::jmax (0, bins), 0.0f);
        }
    }
}

float SpectrogramData::getAverageMagnitude (int frame, int bin) const
{
    if (numChannels <= 0)
        return 0.0f;
    float sum = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        sum += getMagnitude (ch, frame, bin);
    return sum / (float) numChannels;
}

// Deep copy of the frames from startFrame up to but not including endFrame. Frames 10 to 14 give
// four, with source frame 10 at index 0. An empty range gives a copy with no frames.
std::shared_ptr<SpectrogramData> SpectrogramData::copyFrameRange (int startFrame, int endFrame) const
{
    jassert (0 <= startFrame && startFrame <= endFrame && endFrame <= numFrames); // the caller keeps the range
    // The assertion is gone in release builds, so the range is also clamped. The start goes first
    // because it is the lower limit for the end.
    startFrame = juce::jlimit (0, juce::jmax (0, numFrames), startFrame);
    endFrame = juce::jlimit (startFrame, juce::jmax (0, numFrames), endFrame);

    auto copy = std::make_shared<SpectrogramData> (numChannels, endFrame - startFrame, numBins);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int f = startFrame; f < endFrame; ++f)
        {
            copy->magnitudes[(size_t) ch][(size_t) (f - startFrame)] = magnitudes[(size_t) ch][(size_t) f];
            copy->phases[(size_t) ch][(size_t) (f - startFrame)] = phases[(size_t) ch][(size_t) f];
        }
    }
    return copy;
}

bool SpectrogramData::isValid() const
{
    return ! magnitudes.empty() && ! phases.empty() && numChannels > 0 && numFrames > 0 && numBins > 0;
}

bool SpectrogramData::isValidIndex (int channel, int frame, int bin) const
{
    return juce::isPositiveAndBelow (channel, numChannels) && juce::isPositiveAndBelow (frame, numFrames)
        && juce::isPositiveAndBelow (bin, numBins);
}

juce::String SpectrogramData::toString() const
{
    juce::String text;
    text << "SpectrogramData { channels=" << numChannels << ", frames=" << numFrames << ", bins=" << numBins
         << ", fftSize=" << fftSize << ", valid=" << (isValid() ? "true" : "false") << " }";

    // The cells are printed only for a valid shape, as the loops below index straight into the
    // grids.
    if (! isValid())
        return text;

    const int shownFrames = juce::jmin (numFrames, 3);
    const int shownBins = juce::jmin (numBins, 4);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        text << "\n  Channel " << ch << " magnitude (first " << shownFrames << " frames, first 4 bins): ";
        for (int f = 0; f < shownFrames; ++f)
        {
            text << "[";
            for (int b = 0; b < shownBins; ++b)
            {
                if (b > 0)
                    text << ", ";
                text << juce::String (getMagnitude (ch, f, b), 4);
            }
            if (numBins > 4)
                text << ", ...";
            text << "] ";
        }
        if (numFrames > 3)
            text << "...";
    }
    return text;
}

namespace
{
    // Both branches produce the same bytes, since writeFloat writes little-endian. Where memory
    // already has that order, the whole frame goes out in one call.
    void writeFloats (juce::OutputStream& out, const std::vector<float>& values)
    {
        if constexpr (juce::ByteOrder::isBigEndian())
        {
            for (auto v : values)
                out.writeFloat (v);
        }
        else
        {
            out.write (values.data(), values.size() * sizeof (float));
        }
    }

    void writeGrid (juce::OutputStream& out, const SpectrogramData::Grid& grid)
    {
        for (const auto& channel : grid)
            for (const auto& frame : channel)
                writeFloats (out, frame);
    }

    // Reads up to count floats as the stream delivers them: memory grows with the data
    // actually present, never with the counts a corrupt header claims.
    std::vector<float> readFloats (juce::InputStream& in, juce::int64 count)
    {
        std::vector<float> values;
        constexpr juce::int64 piece = 1 << 16;
        std::vector<char> bytes ((size_t) piece * sizeof (float));
        while ((juce::int64) values.size() < count)
        {
            const auto wanted = juce::jmin (piece, count - (juce::int64) values.size());
            const auto got = in.read (bytes.data(), (size_t) wanted * sizeof (float));
            // Zero is the end of the stream and a negative value an error. Either way the caller
            // gets what was read so far and must compare its size with the count.
            if (got <= 0)
                break;
            // Only complete floats are kept: 10 bytes give two values, and the 2 left over stop
            // the loop below.
            const auto whole = (size_t) got / sizeof (float);
            const auto old = values.size();
            values.resize (old + whole);
            std::memcpy (values.data() + old, bytes.data(), whole * sizeof (float));
            if constexpr (juce::ByteOrder::isBigEndian())
                for (auto i = old; i < values.size(); ++i)
                    values[i] = juce::ByteOrder::swapIfBigEndian (values[i]);
            if ((size_t) got % sizeof (float) != 0)
                break; // a torn value ends the stream
        }
        return values;
    }

    // Spreads the flat list in the order writeGrid wrote it. Cells beyond the end of the list
    // become 0.
    void fillGrid (SpectrogramData::Grid& grid, const std::vector<float>& values)
    {
        size_t index = 0;
        for (auto& channel : grid)
            for (auto& frame : channel)
                for (auto& cell : frame)
                    cell = index < values.size() ? values[index++] : 0.0f;
    }
} // namespace

bool SpectrogramData::saveToFile (const juce::File& file, bool includePhases) const
{
    // A FileOutputStream appends to an existing file, so old contents have to go first.
    if (file.exists())
        file.deleteFile();

    auto fileStream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (fileStream->failedToOpen())
    {
        qv_util::logError ("SpectrogramData::saveToFile - Failed to create output stream: " + file.getFullPathName());
        return false;
    }

    {
        // The inner scope destroys the compressor while the file stream it writes to still exists,
        // and before the final flush and status check.
        juce::GZIPCompressorOutputStream compressor (*fileStream, 9);
        compressor.writeInt (numChannels);
        compressor.writeInt (numFrames);
        compressor.writeInt (numBins);
        writeGrid (compressor, magnitudes);
        if (includePhases)
            writeGrid (compressor, phases);
        compressor.flush();
    }

    fileStream->flush();
    const bool ok = fileStream->getStatus().wasOk();
    // Closes the file before a failed one is deleted, as some platforms refuse to delete an open
    // file.
    fileStream.reset();
    if (! ok)
    {
        qv_util::logError ("SpectrogramData::saveToFile - Failed to write: " + file.getFullPathName());
        file.deleteFile();
    }
    return ok;
}

// Returns null after logging when the file can't be opened or its contents fail the checks. The
// file doesn't record whether phases were saved, so the caller says whether to look for them.
std::shared_ptr<SpectrogramData> SpectrogramData::loadFromFile (const juce::File& file, bool includePhases)
{
    if (! file.existsAsFile())
    {
        qv_util::logError ("SpectrogramData::loadFromFile - File does not exist: " + file.getFullPathName());
        return nullptr;
    }

    auto fileStream = file.createInputStream();
    if (fileStream == nullptr)
    {
        qv_util::logError ("SpectrogramData::loadFromFile - Failed to create input stream: " + file.getFullPathName());
        return nullptr;
    }

    // The false leaves ownership with fileStream, which is declared earlier and so outlives the
    // decompressor.
    juce::GZIPDecompressorInputStream in (fileStream.get(), false, juce::GZIPDecompressorInputStream::zlibFormat);

    const auto corrupt = [&file]
    {
        qv_util::logError ("SpectrogramData::loadFromFile - Corrupt or truncated file: " + file.getFullPathName());
        return std::shared_ptr<SpectrogramData>();
    };

    juce::int32 counts[3] = {};
    for (auto& count : counts)
    {
        if (in.read (&count, sizeof (count)) != (int) sizeof (count))
            return corrupt();
        count = (juce::int32) juce::ByteOrder::swapIfBigEndian ((juce::uint32) count);
    }

    const auto channels = (juce::int64) counts[0], frames = (juce::int64) counts[1], bins = (juce::int64) counts[2];
    if (channels < 0 || frames < 0 || bins < 0)
        return corrupt();

    // The counts are believed only as far as the stream bears them out: the magnitudes must be
    // all there (they are read before anything is shaped). A shape of no cells still costs a
    // vector per channel and frame, so it must stay small.
    const auto cells = channels * frames * bins;
    constexpr juce::int64 maximumCells = (juce::int64) 1 << 31;
    if (frames > 0 && bins > 0 && channels > maximumCells / frames / bins)
        return corrupt();
    // The 1 counts the channel's own vector. Two channels of 40000 frames with 0 bins make 80002
    // vectors, above the limit of 65536, and are refused.
    if (cells == 0 && channels * (frames + 1) > (1 << 16))
        return corrupt();

    const auto magnitudeValues = readFloats (in, cells);
    if ((juce::int64) magnitudeValues.size() < cells)
        return corrupt();
    // Unlike the magnitudes, a short phase read is accepted, so a file saved without phases still
    // loads when they are asked for.
    const auto phaseValues = includePhases ? readFloats (in, cells) : std::vector<float>();

    auto data = std::make_shared<SpectrogramData> ((int) channels, (int) frames, (int) bins);
    fillGrid (data->magnitudes, magnitudeValues);
    if (includePhases)
        fillGrid (data->phases, phaseValues); // an absent phase grid reads as zeros
    return data;
}
} // namespace qv_dsp
