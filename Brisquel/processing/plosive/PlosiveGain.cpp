/*
 * Turns a plosive detection into a gain curve, one dB value per detection frame, and cuts the low
 * end of a chunk by it. processPlosiveGain checks the detection against the chunk, has
 * composeGainDb build the curve, then passes it to applyPlosiveGain with the chunk's position in
 * the detection's frame grid. Regions are placed in seconds of the file, the curve in frames
 * counted from startFrame, and the audio in samples, so each step converts between two of these.
 */
#include "PlosiveGain.h"

#include "PlosiveFilters.h"
#include "WindowArray.h"
#include "SignalAnalysis.h"

#include <qv_util/audio/PagedAudioBuffer.h>
#include <qv_util/misc/ParallelFor.h>
#include <qv_util/qv_util.h>

#include <atomic>
#include <cmath>

namespace plosive
{
std::vector<float> composeGainDb (const Detection& detection, const SectionRegionList& regions, float amount,
                                  juce::int64 startFrame)
{
    const auto count = static_cast<juce::int64> (detection.gainDb.size());
    std::vector<float> result (static_cast<size_t> (count), 0.0f);
    if (count == 0)
        return result;

    // An empty lane takes the accepted gains (gainDb); the region path below reads rawGainDb
    // instead. A lane whose regions are all disabled or not plosive is not empty: it ends with
    // zeros, so no cut.
    if (regions.isEmpty())
    {
        for (size_t k = 0; k < result.size(); ++k)
            result[k] = juce::jlimit (-36.0f, 0.0f, amount * detection.gainDb[k]);
        return result;
    }

    const auto secondsPerFrame = detection.hopSize >= 1 && detection.sampleRate > 0.0
                                     ? static_cast<double> (detection.hopSize) / detection.sampleRate
                                     : 0.0;
    if (secondsPerFrame <= 0.0)
        return result; // no frame grid to place regions on

    // Frames past the end of a shorter raw curve count as 0 dB, which means no cut.
    const auto raw = [&] (juce::int64 k)
    { return k < static_cast<juce::int64> (detection.rawGainDb.size()) ? detection.rawGainDb[static_cast<size_t> (k)] : 0.0f; };

    regions.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        const auto& region = node.value;
        if (! region.isPlosive() || ! region.isPlosiveEnabled())
            return;

        // A region owns the frames whose centre lies in [start, end). With 5 ms frames and
        // startFrame 0, 0.010 to 0.020 s gives ceil (1.5) = 2 and ceil (3.5) = 4: frames 2 and 3,
        // centred at 12.5 and 17.5 ms.
        const auto first = juce::jlimit<juce::int64> (0, count, static_cast<juce::int64> (std::ceil (node.getStart() / secondsPerFrame - 0.5)) - startFrame);
        auto end = static_cast<juce::int64> (std::ceil (node.getEnd() / secondsPerFrame - 0.5)) - startFrame;
        if (end < 0)
            return;
        end = juce::jmin (end, count);
        if (! (first < end))
            return;

        const auto depth = region.getPlosiveStrength() * amount;
        // Fades two frames at each edge so that the cut does not start or stop abruptly: the
        // outermost frame gets about 0.15, the next about 0.85, the rest 1. A region of a single
        // frame therefore keeps only about 0.15 of its depth.
        const auto taper = [&] (juce::int64 k)
        {
            const auto d = juce::jmin (k - first, end - 1 - k);
            const auto o = static_cast<double> (d) + 0.5;
            return o >= 2.0 ? 1.0 : 0.5 - 0.5 * std::cos (o * juce::MathConstants<double>::pi / 2.0);
        };

        auto lowestRaw = std::numeric_limits<float>::max();
        for (auto k = first; k < end; ++k)
            lowestRaw = juce::jmin (lowestRaw, raw (k));

        const auto userAdded = static_cast<bool> (region.getDataProperty (plosive_keys::userAdded, false));
        // A region the user added still follows the detector's curve if that reaches -6 dB or
        // lower anywhere inside it; the artificial dip is for places where the curve stays above
        // that.
        const auto synthetic = userAdded && lowestRaw > -6.0f;
        const auto n = static_cast<double> (end - first);

        for (auto k = first; k < end; ++k)
        {
            double w;
            if (synthetic)
            {
                const auto i = static_cast<double> (k - first);
                // The half-frame offset keeps the dip symmetric. For 10 frames at depth 1, frame 4
                // gets 0.976 * -12, about -11.7 dB, and frame 5 the same.
                w = (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (i + 0.5) / n)) * -12.0 * depth * taper (k);
            }
            else
            {
                w = depth * raw (k) * taper (k);
            }
            auto& value = result[static_cast<size_t> (k)];
            // The minimum makes overlapping regions take the deeper cut rather than add up: -6 and
            // -9 dB give -9. It also relies on result starting at 0.
            value = juce::jlimit (-36.0f, 0.0f, juce::jmin (static_cast<float> (w), value));
        }
    });

    return result;
}

void applyPlosiveGain (float* const* channels, int numChannels, int numSamples, juce::int64 sampleOffset,
                       double sampleRate, const std::vector<float>& gainDb, double sub)
{
    if (numSamples <= 0 || gainDb.empty() || channels == nullptr)
        return;
    // The hop is derived from the rate again, not passed in, so gainDb must have been built on the
    // same grid: 240 samples at 48000 Hz.
    const auto hopSize = frameHopSize (sampleRate);
    if (hopSize < 1)
        return;

    const auto count = static_cast<double> (gainDb.size());
    // Every sample's gain is read off the frames on its own: blocks of samples side by side.
    WindowArray g (static_cast<size_t> (numSamples));
    std::atomic<bool> anyCut { false };
    qv_util::parallelForBlocks (numSamples, 1 << 16, [&] (int begin, int end)
    {
        bool cut = false;
        for (int s = begin; s < end; ++s)
        {
            // Minus 0.5 puts each frame's value at its centre: with a hop of 240, sample 240 gives
            // x = 0.5, halfway between frames 0 and 1. Before the first centre and after the last,
            // the end values hold, which also keeps i + 1 inside the array.
            const auto x = static_cast<double> (sampleOffset + s) / hopSize - 0.5;
            double v;
            if (x <= 0.0)
                v = gainDb.front();
            else if (x >= count - 1.0)
                v = gainDb.back();
            else
            {
                const auto i = static_cast<size_t> (std::floor (x));
                v = gainDb[i] + (gainDb[i + 1] - gainDb[i]) * (x - static_cast<double> (i));
            }
            g[static_cast<size_t> (s)] = v;
            cut = cut || v < 0.0;
        }
        if (cut)
            anyCut = true;
    });
    // Without a cut the samples stay untouched and the filtering is skipped.
    if (! anyCut)
        return;

    const auto low250 = designLowpassFilter (4, 250.0, sampleRate);
    const auto low100 = designLowpassFilter (4, 100.0, sampleRate);
    // 10^(dB / 20); most frames are not cut, and their factor is exactly 1 without the power.
    const auto factor = [] (double db) { return db == 0.0 ? 1.0 : std::pow (10.0, db / 20.0); };

    // The channels are independent: side by side on the shared workers.
    qv_util::parallelFor (numChannels, numChannels, [&] (int ch)
    {
        auto* data = channels[ch];
        if (data == nullptr)
            return;
        WindowArray y, low;
        y.assign (data, data + numSamples);
        sosFiltFiltInto (low250, y, low);
        // Adding (factor - 1) times the low band changes only that band: at -6 dB about half of it
        // is taken away, at 0 dB nothing is.
        for (size_t s = 0; s < y.size(); ++s)
            y[s] += (factor (g[s]) - 1.0) * low[s];
        if (sub > 1.0)
        {
            // Works on the signal already cut below 250 Hz, so the two cuts add up in dB: with sub
            // = 1.5 and a gain of -6 dB, the part below 100 Hz loses a further 3 dB.
            sosFiltFiltInto (low100, y, low);
            for (size_t s = 0; s < y.size(); ++s)
                y[s] += (factor ((sub - 1.0) * g[s]) - 1.0) * low[s];
        }
        for (int s = 0; s < numSamples; ++s)
            data[s] = static_cast<float> (y[static_cast<size_t> (s)]);
    });
}

bool processPlosiveGain (juce::AudioBuffer<float>& buffer, double chunkSampleRate, double rangeStartSeconds,
                         const std::shared_ptr<const BlockDetection>& blockDetection, const SectionRegionList& regions,
                         float amount, double sub,
                         const std::function<void (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&)>& recordLevelChange)
{
    const auto held = blockDetection; // keep it alive while the step runs
    // Written as a negated comparison so that a NaN amount is turned away as well.
    if (held == nullptr || held->detection.gainDb.empty() || ! (amount > 0.0f))
        return false;

    const auto& detection = held->detection;
    if (std::abs (detection.sampleRate - chunkSampleRate) > 0.5)
    {
        qv_util::logWarning ("AlgorithmicChunkProcessor::processPlosives - detection sample rate " + juce::String (detection.sampleRate)
                             + " differs from the chunk's " + juce::String (chunkSampleRate) + ", skipping");
        return false;
    }

    const auto gains = composeGainDb (detection, regions, amount, held->startFrame);
    // A whole chunk: on a page block, which the next chunk takes again.
    auto before = qv_util::PagedAudioBuffer::copyOf (buffer);

    // Chunk start minus grid start, both in file samples. At 48000 Hz with a hop of 240, a chunk
    // at 10 s and startFrame 1800 give 480000 - 432000 = 48000. A negative offset is allowed:
    // those samples take the first frame's gain.
    const auto sampleOffset = std::llrint (rangeStartSeconds * chunkSampleRate)
                              - static_cast<juce::int64> (detection.hopSize) * held->startFrame;
    buffer.setNotClear();
    applyPlosiveGain (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), sampleOffset,
                      chunkSampleRate, gains, sub);

    if (recordLevelChange)
        recordLevelChange (*before, buffer);
    // True says that the step ran; with a curve of zeros the buffer is still unchanged.
    return true;
}
} // namespace plosive
