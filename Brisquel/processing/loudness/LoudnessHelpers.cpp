/*
 * Reduces audio to lists of dB levels and those lists to single figures. K-weighted 10 ms block
 * powers are the input of the gated loudness, which takes its gate and its result from the
 * percentile functions; frame and slice levels are measured separately. Most functions work on
 * their arguments alone. The slice function also asks the context for the rate and regions, and
 * updateLufsInfo is the one that writes to the chunk's snapshot.
 */
#include "LoudnessHelpers.h"

#include <Brisquel/parameters/ParameterSection.h>

#include <qv_dsp/files/FiniteSampleReader.h>
#include <qv_dsp/loudness/KWeighting.h>
#include <qv_util/misc/ParallelFor.h>
#include <qv_util/qv_util.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Stands in for silence, whose logarithm has no finite value, and for the percentile of an empty
// list.
constexpr float blockFloorDb = -200.0f;

// Reorders the caller's vector. The list must not be empty and position must lie between 0 and
// size - 1. For { 4, 1, 3, 2 } at 2.7, i is 2, low is 3 and high is 4, giving 3.7.
float interpolatedPercentile (std::vector<float>& values, double position)
{
    // The two order statistics by selection (what sorting would put at i and i + 1).
    const auto count = values.size();
    const auto i = static_cast<size_t> (std::floor (position));
    const auto at = values.begin() + static_cast<std::ptrdiff_t> (i);
    std::nth_element (values.begin(), at, values.end());
    const auto low = *at;
    // After the selection nothing behind `at` is smaller than it, so the minimum of that part is
    // the next value in order. At the last index there is no next value and low serves for both.
    const auto high = i + 1 < count ? *std::min_element (at + 1, values.end()) : low;
    return low + (high - low) * static_cast<float> (position - static_cast<double> (i));
}
} // namespace

int getLoudnessBlockSize (double sampleRate)
{
    // The lower limit of 1 keeps the divisions by the block size valid at very low rates.
    return juce::jmax (1, static_cast<int> (std::nearbyint (sampleRate * 0.01)));
}

std::vector<float> computeKWeightedBlockPowers (const juce::dsp::AudioBlock<const float>& block, double sampleRate)
{
    const auto n = static_cast<int> (block.getNumSamples());
    const auto c = static_cast<int> (block.getNumChannels());
    // Written as a negated comparison so that a NaN rate is turned away too.
    if (n == 0 || c == 0 || ! (sampleRate > 0.0))
        return {};

    const auto b = getLoudnessBlockSize (sampleRate);
    // Rounded up, so a partial block at the end counts: 1000 samples in blocks of 441 make 3.
    const auto m = (n + b - 1) / b;
    std::vector<double> sums (static_cast<size_t> (m), 0.0);
    const auto weighting = qv_dsp::KWeighting::forRate (sampleRate);

    for (int ch = 0; ch < c; ++ch)
    {
        const auto* x = block.getChannelPointer (static_cast<size_t> (ch));
        // A new filter state for each channel; otherwise the end of one channel would ring into
        // the start of the next.
        qv_dsp::KWeighting::State state;
        for (int i = 0; i < n; ++i)
        {
            const double z = weighting.process (state, (double) x[i]);
            sums[static_cast<size_t> (i / b)] += z * z;
        }
    }

    std::vector<float> powers (static_cast<size_t> (m));
    for (int k = 0; k < m; ++k)
    {
        // The last block is divided by the samples it really has. Dividing 118 samples by 441
        // would read about 5.7 dB too low.
        const auto samples = juce::jmin (b, n - k * b);
        const auto meanSquare = sums[static_cast<size_t> (k)] / (static_cast<double> (samples) * c);
        powers[static_cast<size_t> (k)] = meanSquare > 0.0 ? juce::jmax (blockFloorDb, static_cast<float> (10.0 * std::log10 (meanSquare)))
                                                           : blockFloorDb;
    }
    return powers;
}

// Both gates are strict, so a block at exactly -70 dB is dropped. When no block passes the first
// gate, the second list stays empty too and there is no value.
std::optional<float> computeGatedLoudness (const std::vector<float>& blockPowersDb)
{
    std::vector<float> kept;
    for (auto v : blockPowersDb)
        if (v > -70.0f)
            kept.push_back (v);

    const auto p95 = getPercentile (kept, 95.0f);
    std::vector<float> gated;
    for (auto v : kept)
        if (v > p95 - 30.0f)
            gated.push_back (v);

    // Each block counts as 0.01 s: 199 blocks are too few, 200 are enough.
    if (static_cast<double> (gated.size()) * 0.01 < 2.0)
        return std::nullopt;

    return getPercentile (std::move (gated), 90.0f);
}

// Takes the list by value because the selection reorders it; the caller's order survives.
float getPercentile (std::vector<float> values, float percent)
{
    if (values.empty())
        return blockFloorDb;
    // Percentages outside 0 to 100 are clamped, which keeps the position within the list as
    // interpolatedPercentile requires.
    const auto position = static_cast<double> (juce::jlimit (0.0f, 1.0f, percent / 100.0f)) * static_cast<double> (values.size() - 1);
    return interpolatedPercentile (values, position);
}

float getPercentile90 (const std::vector<float>& values)
{
    return getPercentile (values, 90.0f);
}

float getPercentile95 (std::vector<float> values)
{
    // Handled before the position is formed, since size() - 1 would wrap around for an empty list.
    if (values.empty())
        return -std::numeric_limits<float>::infinity();
    return interpolatedPercentile (values, 0.95 * static_cast<double> (values.size() - 1));
}

std::vector<float> getFrameLevelsDb (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const auto length = static_cast<int> (std::round (sampleRate * 0.02));
    const auto channels = buffer.getNumChannels();
    if (length <= 0 || channels == 0)
        return {};

    // Whole frames only: at 44100 Hz a frame has 882 samples, so 1000 samples give one frame and
    // the other 118 are left out.
    const auto frames = buffer.getNumSamples() / length;
    std::vector<float> levels (static_cast<size_t> (frames));
    for (int f = 0; f < frames; ++f)
    {
        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* x = buffer.getReadPointer (ch, f * length);
            for (int i = 0; i < length; ++i)
                sum += static_cast<double> (x[i]) * x[i];
        }
        // The added 1e-12 keeps the logarithm finite and puts digital silence at -120 dB.
        levels[static_cast<size_t> (f)] = static_cast<float> (10.0 * std::log10 (sum / (static_cast<double> (channels) * length) + 1e-12));
    }
    return levels;
}

juce::Array<float> getLoudnessSlicesDb (ChunkContext& context, const juce::dsp::AudioBlock<float>& block, juce::int64 sliceLength,
                                        const ParameterSection* section, qv_dsp::LoudnessType type, std::optional<float> fallbackDb)
{
    juce::Array<float> levels;
    const auto rate = context.getSampleRate();
    const auto total = static_cast<juce::int64> (block.getNumSamples());
    if (sliceLength <= 0)
        return levels;

    // Held as a linear value because toDb converts measured and fallback levels alike: -40 dB
    // becomes 0.01 and returns as -40. At -100 or below it is 0, which toDb turns into the floor.
    const auto fallback = fallbackDb.has_value() ? (*fallbackDb <= -100.0f ? 0.0f : std::pow (10.0f, *fallbackDb / 20.0f))
                                                 : qv_dsp::getLoudness (block, type, rate);

    // The regions of the section, clipped, gathered once for all slices.
    juce::Array<juce::Range<double>> regions;
    if (section != nullptr)
        context.forEachRegionWithName (section->getName(), [&] (ChunkContext::Node*, juce::Range<double> r) { regions.add (r); return true; });

    const auto toDb = [] (float v) { return v > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (v)) : -100.0f; };

    // Each slice is measured on its own: runs of slices go side by side.
    const auto slices = static_cast<int> ((total + sliceLength - 1) / sliceLength);
    // The list has its full size before the tasks start, so each writes its own elements and the
    // array never grows meanwhile; setUnchecked depends on this.
    levels.insertMultiple (0, 0.0f, slices);
    qv_util::parallelForBlocks (slices, ChunkContext::minimumSlicesPerTask, [&] (int first, int end)
    {
        for (int k = first; k < end; ++k)
        {
            const auto start = static_cast<juce::int64> (k) * sliceLength;
            bool measured = section == nullptr;
            if (! measured && rate > 0.0)
            {
                // Time counts from the start of the block, and the slice's start alone decides. A
                // slice that begins just before a region ends is measured over its whole length;
                // one that begins exactly at the end is not.
                const auto t = static_cast<double> (start) / rate;
                for (const auto& r : regions)
                    measured = measured || (r.getStart() <= t && t < r.getEnd());
            }

            const auto length = juce::jmin (sliceLength, total - start);
            const auto level = measured ? qv_dsp::getLoudness (block.getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length)),
                                                               qv_dsp::LoudnessType::rms, rate)
                                        : fallback;
            levels.setUnchecked (k, toDb (level));
        }
    });
    return levels;
}

void updateLufsInfo (ChunkContext& context)
{
    auto& data = context.data();
    // Existing figures end the call before the file is opened. A failed attempt leaves them empty,
    // so a later call tries again.
    if (data.lufsInfo.has_value())
        return;

    auto reader = data.getDryAudioFile().createReader();
    if (reader == nullptr)
    {
        context.reportError ("Failed to load dry audio file for LUFS computation: " + data.dryFile.getFullPathName());
        return;
    }

    if (auto info = qv_dsp::LufsInfo::fromReader (*reader, [&context] { return context.shouldStop(); }))
        data.lufsInfo = std::move (*info);

    reader.reset();

    // A stop request arrives here without figures as well, and is reported with the same message
    // as a failed measure.
    if (data.lufsInfo.has_value())
        qv_util::logInfo ("LUFS data computed");
    else
        context.reportError ("Could not compute LUFS data during algorithmic processing");
}
