/*
 * Turns waveform peak bytes into block levels, counts them in a histogram and reads percentiles
 * from it. Levels go in through add(), and finish() must run before any percentile is read, as it
 * alone fills the running counts and the total. The percentiles then decide whether a shared table
 * is replaced and where the colours of a waveform gradient sit.
 */
#include "LevelTable.h"

#include <Brisquel/analysis/model/PeakBytes.h>

#include <algorithm>
#include <cmath>

namespace bq_ui::timeline
{
LevelTable::LevelTable() : ungated (binCount, 0), gated (binCount, 0), cumulative (binCount + 1, 0) {}

void LevelTable::add (float levelDb, bool isUngated)
{
    if (std::isnan (levelDb) || levelDb < -70.0f)
        return;
    // -19.95 dB lies 50.05 dB above the floor and lands in bin 500. Levels above 0 dB share the
    // last bin.
    const auto bin = std::clamp (static_cast<int> (std::floor ((levelDb + 70.0f) / 0.1f)), 0, binCount - 1);
    if (isUngated)
    {
        ++ungated[static_cast<size_t> (bin)];
        return;
    }
    ++gated[static_cast<size_t> (bin)];
    ++powerCount;
    powerSum += std::pow (10.0, levelDb / 10.0);
}

void LevelTable::finish()
{
    // The gate sits 10 dB below the mean power, not the mean dB, of the gated levels. Levels of
    // -20 and -40 dB average to about -23 dB, so the gate is near -33 dB and the -40 dB block
    // drops out.
    gateDb = powerCount > 0 ? static_cast<float> (10.0 * std::log10 (powerSum / powerCount) - 10.0) : -1000.0f;
    cumulative[0] = 0;
    for (size_t k = 0; k < static_cast<size_t> (binCount); ++k)
    {
        const auto centre = (static_cast<float> (k) + 0.5f) * 0.1f - 70.0f;
        cumulative[k + 1] = cumulative[k] + ungated[k] + (gateDb <= centre ? gated[k] : 0u);
    }
    total = cumulative[static_cast<size_t> (binCount)];
}

float LevelTable::percentile (float fraction) const
{
    if (total == 0)
        return -70.0f;
    fraction = std::clamp (fraction, 0.0f, 1.0f);
    const auto wanted = static_cast<double> (total) * fraction;
    // The zero check skips empty bins at the bottom, so fraction 0 gives the lowest occupied bin.
    for (size_t k = 0; k < static_cast<size_t> (binCount); ++k)
        if (cumulative[k + 1] != 0 && static_cast<double> (cumulative[k + 1]) >= wanted)
            return (static_cast<float> (k) + 0.5f) * 0.1f - 70.0f;
    return 0.0f;
}

LevelPercentiles LevelTable::percentiles() const
{
    return { percentile (0.5f), percentile (0.9f), percentile (0.98f) };
}

int levelBlockSize (double sampleRate)
{
    const auto size = static_cast<int> (std::nearbyint (sampleRate * 0.05 / samplesPerPeakByte));
    return size < 2 ? 1 : size;
}

std::vector<float> peaksToLevels (const std::vector<std::uint8_t>& peaks, int bytesPerBlock)
{
    std::vector<float> levels;
    if (bytesPerBlock <= 0)
        return levels;

    // Whole blocks only: 10 bytes at 4 per block give 2 levels and the last 2 bytes are ignored.
    const auto blocks = peaks.size() / static_cast<size_t> (bytesPerBlock);
    levels.reserve (blocks);
    for (size_t b = 0; b < blocks; ++b)
    {
        const auto first = peaks.begin() + static_cast<long> (b * static_cast<size_t> (bytesPerBlock));
        const auto loudest = *std::max_element (first, first + bytesPerBlock);
        // Byte 1 is -100 dB, which counts as silence like byte 0.
        const auto amplitude = loudest > 1 ? peakByteToGain (loudest) : 0.0f;
        levels.push_back (amplitude > 0.0f ? std::max (20.0f * std::log10 (amplitude), -200.0f) : -200.0f);
    }
    return levels;
}

std::shared_ptr<const LevelTable> storeLevelTable (std::shared_ptr<const LevelTable>& slot, std::shared_ptr<const LevelTable> table)
{
    if (table == nullptr || table->getTotal() == 0)
        return slot;
    if (slot == nullptr)
    {
        slot = std::move (table);
        return slot;
    }

    const auto before = slot->percentiles();
    const auto after = table->percentiles();
    const auto moved = [] (float a, float b) { return std::abs (a - b) > 0.5f; };
    // The comparison is with the stored table, so small moves add up: two steps of 0.3 dB in one
    // percentile replace it at the second.
    if (moved (before.p50, after.p50) || moved (before.p90, after.p90) || moved (before.p98, after.p98))
        slot = std::move (table);
    return slot;
}

juce::ColourGradient makeLevelGradient (const LevelPercentiles& percentiles, float bottomDb, float topDb, float height, bool warnPeaks)
{
    const auto usable = topDb - bottomDb > 0.0f && height > 0.0f;
    const auto positionOf = [&] (float level)
    { return usable ? std::clamp ((level - bottomDb) / (topDb - bottomDb), 0.0f, 1.0f) : 0.0f; };

    const juce::Colour floorColour (0xff4a4945), peakColour (0xffc9c5b8), warm (0xffffb258), hot (0xffff7a5c);
    juce::ColourGradient gradient (floorColour, 0.0f, height, warnPeaks ? hot : peakColour, 0.0f, 0.0f, false);

    auto last = 0.0f;
    const auto addAt = [&] (float position, juce::Colour colour)
    {
        // Stops never go backwards, even when clamped. For a range of -60 to 0 dB and p98 at -12
        // dB they fall at 0, 0.8, 0.825 and about 0.858.
        last = std::max (last, position);
        gradient.addColour (last, colour);
    };
    addAt (positionOf (-70.0f), floorColour);
    addAt (positionOf (percentiles.p98), peakColour);
    if (warnPeaks)
    {
        addAt (positionOf (percentiles.p98 + 1.5f), warm);
        addAt (positionOf (percentiles.p98 + 3.5f), hot);
    }
    return gradient;
}
} // namespace bq_ui::timeline
