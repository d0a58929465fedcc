/*
 * Holds a grid of levels in hundredths of a decibel, one row per frame and one column per
 * logarithmic band from 80 to 20000 Hz. generate fills such a grid by measuring a buffer, while
 * applyEdits reads a grid as gain changes and rebuilds the audio by overlap-add. computeBandRanges
 * serves the first direction, from bands to bins, and computeBinBands the second, from bins to
 * bands. A grid can also be packed into a compressed block and rebuilt from one.
 */
#include "LowResStft.h"

#include "../fft/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace qv_dsp
{
namespace
{
    const float log2Low = std::log2 (80.0f);
    const float log2High = std::log2 (20000.0f);

    // Bands are equally wide in octaves: the edge halfway through them lies near 1265 Hz, and
    // passing numBands gives the upper limit of 20000 Hz.
    float bandLowFrequency (int band) noexcept
    {
        return std::exp2 (log2Low + (float) band * (log2High - log2Low) / (float) LowResStft::numBands);
    }

    // Stores -23.456 dB as -2346, which reads back as -23.46. The result must fit 16 bits, so
    // values have to stay within about 327 dB of zero.
    int16_t toCell (float valueDb) noexcept
    {
        return (int16_t) std::nearbyint (valueDb * 100.0f); // ties to even under the default rounding mode
    }

    // Periodic Hann of fftSize points: the first fftSize points of a symmetric table of fftSize + 1.
    std::vector<float> periodicHann (int fftSize)
    {
        std::vector<float> table ((size_t) fftSize + 1);
        juce::dsp::WindowingFunction<float>::fillWindowingTables (table.data(), table.size(),
                                                                  juce::dsp::WindowingFunction<float>::hann, false);
        table.pop_back();
        return table;
    }

    int fftOrderFor (int fftSize) noexcept
    {
        return juce::roundToInt (std::log2 ((double) juce::nextPowerOfTwo (fftSize)));
    }

    // The largest number of frames a stored grid may claim; far beyond any real recording,
    // far below what would exhaust memory (about 2 GB of cells).
    constexpr int maxStoredFrames = 2'000'000;
} // namespace

LowResStft::LowResStft (int frames, int hop, float rate)
    : numFrames (juce::jmax (0, frames)), hopSize (hop), sampleRate (rate),
      cells ((size_t) juce::jmax (0, frames) * (size_t) numBands, floorValue)
{
}

// Rows follow one another, with the bands of a frame side by side. Neither index is checked, here
// or in setMagnitude.
float LowResStft::getMagnitude (int frame, int band) const noexcept
{
    return (float) cells[(size_t) frame * numBands + (size_t) band] / 100.0f;
}

void LowResStft::setMagnitude (float valueDb, int frame, int band) noexcept
{
    cells[(size_t) frame * numBands + (size_t) band] = toCell (valueDb);
}

std::shared_ptr<LowResStft> LowResStft::createNeutral (int frames, int hop, float rate)
{
    auto grid = std::make_shared<LowResStft> (frames, hop, rate);
    // The constructor fills the cells with floorValue; here they must be 0 dB, which applyEdits
    // treats as no change.
    std::fill (grid->cells.begin(), grid->cells.end(), (int16_t) 0);
    return grid;
}

std::shared_ptr<LowResStft> LowResStft::clone() const
{
    return std::make_shared<LowResStft> (*this);
}

bool LowResStft::operator== (const LowResStft& other) const noexcept
{
    return numFrames == other.numFrames && hopSize == other.hopSize && sampleRate == other.sampleRate
           && cells == other.cells;
}

std::vector<std::pair<int, int>> LowResStft::computeBandRanges (int fftSize, float rate)
{
    const auto binHz = rate / (float) fftSize;
    const auto half = fftSize / 2;
    std::vector<std::pair<int, int>> ranges ((size_t) numBands);
    for (int b = 0; b < numBands; ++b)
    {
        // Ranges are half open and hold at least one bin, so narrow neighbouring bands may share
        // one. With bins of 11.72 Hz, 80 Hz gives a start of 6. Bands that begin above half the
        // sample rate are held at the last bin.
        const auto start = juce::jlimit (0, half, (int) std::floor (bandLowFrequency (b) / binHz));
        const auto end = juce::jlimit (start + 1, half + 1, (int) std::ceil (bandLowFrequency (b + 1) / binHz));
        ranges[(size_t) b] = { start, end };
    }
    return ranges;
}

std::vector<int> LowResStft::computeBinBands (int fftSize, float rate)
{
    std::vector<int> bands ((size_t) (fftSize / 2 + 1), -1);
    const auto binHz = rate / (float) fftSize;
    for (int k = 0; k <= fftSize / 2; ++k)
    {
        const auto f = (float) k * binHz;
        // Bins outside the range keep -1, which tells applyEdits to leave them alone. A bin at
        // exactly 20000 Hz would come out as numBands, hence the clamp to the last band below.
        if (f < 80.0f || f > 20000.0f)
            continue;
        const auto band = (int) ((std::log2 (f) - log2Low) / (log2High - log2Low) * (float) numBands);
        bands[(size_t) k] = juce::jlimit (0, numBands - 1, band);
    }
    return bands;
}

std::shared_ptr<LowResStft> LowResStft::generate (const juce::AudioBuffer<float>& buffer, float rate, int fftSize, float hopMs)
{
    const auto channels = buffer.getNumChannels();
    const auto n = buffer.getNumSamples();
    if (channels <= 0 || fftSize <= 0 || n < fftSize || ! (rate > 0.0f))
        return {};

    const auto hop = juce::jmax (1, (int) std::nearbyint (rate * hopMs / 1000.0f));
    // Counts whole frames only, so a shorter tail is not measured: 48000 samples, a frame of 2048
    // and a hop of 480 give 95 + 1 = 96. The limit below keeps frames times numBands within int.
    const auto frames64 = (juce::int64) (n - fftSize) / hop + 1;
    if (frames64 > std::numeric_limits<int>::max() / numBands)
        return {};
    const auto frames = (int) frames64;

    auto grid = std::make_shared<LowResStft> (frames, hop, rate);
    const auto ranges = computeBandRanges (fftSize, rate);
    // The frame is zero-padded to the next power of two, as the grid's bands expect.
    RealFft fft (1 << fftOrderFor (fftSize));
    const auto window = periodicHann (fftSize);
    const auto bins = fftSize / 2 + 1;
    std::vector<float> work ((size_t) fft.getSize());
    std::vector<std::complex<float>> spectrum ((size_t) fft.getNumBins());
    std::vector<float> accumulator ((size_t) bins);
    const auto channelScale = 1.0f / (float) channels;

    for (int f = 0; f < frames; ++f)
    {
        const auto s = f * hop;
        std::fill (accumulator.begin(), accumulator.end(), 0.0f);
        for (int ch = 0; ch < channels; ++ch)
        {
            std::fill (work.begin(), work.end(), 0.0f);
            const auto* x = buffer.getReadPointer (ch, s);
            for (int i = 0; i < fftSize; ++i)
                work[(size_t) i] = x[i] * window[(size_t) i];
            fft.forward (work.data(), spectrum.data());
            // Magnitudes are added across channels instead of samples, so that channels in
            // opposite phase do not cancel.
            for (int k = 0; k < bins; ++k)
                accumulator[(size_t) k] += std::sqrt (std::norm (spectrum[(size_t) k]));
        }
        for (auto& a : accumulator)
            a *= channelScale;

        auto* row = grid->cells.data() + (size_t) f * numBands;
        for (int b = 0; b < numBands; ++b)
        {
            // The strongest bin sets the band's level. Zero is kept away from the logarithm and
            // the floor is -100 dB; a level of 0.001 becomes -60 dB and is stored as -6000.
            float level = 0.0f;
            for (int k = ranges[(size_t) b].first; k < ranges[(size_t) b].second; ++k)
                level = juce::jmax (level, accumulator[(size_t) k]);
            const auto db = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -100.0f) : -100.0f;
            row[b] = toCell (db);
        }
    }
    return grid;
}

// The edits must describe audio at the buffer's rate, as their own sampleRate decides which bins a
// band covers. Unusable input gives back an unchanged copy.
juce::AudioBuffer<float> LowResStft::applyEdits (const juce::AudioBuffer<float>& buffer, const LowResStft& edits, int fftSize)
{
    const auto channels = buffer.getNumChannels();
    const auto n = buffer.getNumSamples();
    if (fftSize < 4 || n < fftSize || channels <= 0 || edits.numFrames <= 0 || edits.cells.empty()
        || edits.cells.size() < (size_t) edits.numFrames * numBands || edits.hopSize <= 0)
        return buffer;

    const auto hop = fftSize / 4;
    const auto frames = (n - fftSize) / hop + 1;
    // Each frame is windowed twice, and squared Hann windows a quarter frame apart add up to 4 *
    // 0.375 = 1.5, so a gain of 1 / 1.5 restores the level.
    const auto gain = 1.0f / ((float) (fftSize / hop) * 0.375f);

    juce::dsp::FFT fft (fftOrderFor (fftSize));
    const auto window = periodicHann (fftSize);
    const auto binBands = computeBinBands (fftSize, edits.sampleRate);
    std::vector<float> work ((size_t) (2 * fft.getSize()));

    juce::AudioBuffer<float> result (channels, n);
    result.clear();

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        auto* y = result.getWritePointer (ch);
        for (int f = 0; f < frames; ++f)
        {
            const auto s = f * hop;
            std::fill (work.begin(), work.end(), 0.0f);
            for (int i = 0; i < fftSize; ++i)
                work[(size_t) i] = x[s + i] * window[(size_t) i];
            fft.performRealOnlyForwardTransform (work.data(), false);

            // The hop here may differ from the grid's, so the nearest row is used: a start of 1536
            // with a grid hop of 480 gives 3.2 and so row 3. Beyond the end of the grid its last
            // row goes on applying.
            const auto row = juce::jlimit (0, edits.numFrames - 1,
                                           (int) std::nearbyint ((double) s / (double) edits.hopSize));
            const auto* cells = edits.cells.data() + (size_t) row * numBands;
            for (int k = 0; k <= fftSize / 2; ++k)
            {
                const auto band = binBands[(size_t) k];
                if (band < 0)
                    continue;
                const auto d = (float) cells[band] / 100.0f;
                if (std::abs (d) < 0.001f)
                    continue;
                // A cell of -6.02 dB halves the bin, and -100 dB or less silences it fully. Real
                // and imaginary parts get the same factor, which keeps the phase.
                const auto g = d > -100.0f ? std::pow (10.0f, d / 20.0f) : 0.0f;
                work[(size_t) (2 * k)] *= g;
                work[(size_t) (2 * k + 1)] *= g;
            }
            fft.performRealOnlyInverseTransform (work.data());

            for (int i = 0; i < fftSize && s + i < n; ++i)
                y[s + i] += gain * work[(size_t) i] * window[(size_t) i];
        }
    }
    return result;
}

juce::MemoryBlock LowResStft::toMemoryBlock() const
{
    juce::MemoryBlock block;
    {
        // The inner scope matters: the compressor must finish before the memory stream goes, and
        // that stream trims the block to the written size when destroyed.
        juce::MemoryOutputStream raw (block, false);
        juce::GZIPCompressorOutputStream zipped (raw, -1, 0); // window bits 0: the zlib default
        // fromMemoryBlock reads these fields in the same order, so a change of layout needs a new
        // storedVersion.
        zipped.writeInt (storedVersion);
        zipped.writeInt (numFrames);
        zipped.writeInt (hopSize);
        zipped.writeFloat (sampleRate);
        for (auto c : cells)
            zipped.writeShort (c);
        zipped.flush();
    }
    return block;
}

std::shared_ptr<LowResStft> LowResStft::fromMemoryBlock (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream raw (block, false);
    juce::GZIPDecompressorInputStream zipped (&raw, false, juce::GZIPDecompressorInputStream::zlibFormat);

    const auto version = zipped.readInt();
    const auto frames = zipped.readInt();
    const auto hop = zipped.readInt();
    const auto rate = zipped.readFloat();
    if (version != storedVersion || frames <= 0 || hop <= 0 || ! (rate > 0.0f))
        return {};
    // The count comes from outside: bound it before allocating the cells.
    if (frames > maxStoredFrames)
        return {};

    // The count comes from outside: read what the block really holds (never more than the
    // count asks for) before allocating the grid, so a short or forged block costs nothing.
    const auto bytes = (size_t) frames * numBands * sizeof (int16_t);
    juce::MemoryBlock payload;
    {
        juce::MemoryOutputStream collected (payload, false);
        char chunk[16384];
        size_t got = 0;
        // A read may return less than asked, so the loop goes on until the count is met; a stream
        // that ends early gives null.
        while (got < bytes)
        {
            const auto wanted = (int) juce::jmin ((size_t) sizeof (chunk), bytes - got);
            const auto read = zipped.read (chunk, wanted);
            if (read <= 0)
                return {};
            collected.write (chunk, (size_t) read);
            got += (size_t) read;
        }
    }

    auto grid = std::make_shared<LowResStft> (frames, hop, rate);
    std::memcpy (grid->cells.data(), payload.getData(), bytes);

    // writeShort stores little-endian values, so cells copied as raw bytes need swapping on a
    // big-endian machine.
    if constexpr (juce::ByteOrder::isBigEndian())
        for (auto& c : grid->cells)
            c = (int16_t) juce::ByteOrder::swap ((uint16_t) c);
    return grid;
}
} // namespace qv_dsp
