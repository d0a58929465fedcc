/*
 * Turns mono audio into a gain curve per frame and a list of plosive events. detect runs the two
 * tree models over the features of SignalAnalysis, block by block, smooths the product, keeps the
 * runs that get deep enough and, if asked, deepens them with computeRefinementLimit. Events are
 * read off the finished curve last, so they match it. A cancellation ends detect with the
 * cancelled flag set, and the values are then incomplete.
 */
#include "PlosiveDetection.h"

#include "PlosiveFilters.h"
#include "SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <qv_util/misc/PageBlocks.h>

namespace plosive
{
namespace
{
constexpr size_t framesPerBlock = 12000;
// Frames whose features and trees are evaluated between two cancellation checks.
constexpr size_t framesPerCancelCheck = 512;
// Two thresholds work together: a run reaches as far as the gain stays below -0.5 dB, but counts
// only if its lowest value gets to -4 dB. So -0.6, -2, -4.2, -1 is kept whole, while -0.6, -3.9,
// -1 is dropped whole.
constexpr float runThreshold = -0.5f;
constexpr float acceptDepth = -4.0f;

// Calls fn (first, end, lowest) for each maximal run of values below -0.5.
template <typename Fn>
void forEachRun (const std::vector<float>& values, Fn&& fn)
{
    size_t k = 0;
    while (k < values.size())
    {
        // Negated so that a NaN counts as outside a run and is stepped over; taken as the start of
        // one, it would never let k advance.
        if (! (values[k] < runThreshold))
        {
            ++k;
            continue;
        }
        const auto first = k;
        auto lowest = values[k];
        while (k < values.size() && values[k] < runThreshold)
            lowest = std::min (lowest, values[k++]);
        // The scan is already past the run here, so fn may overwrite the run's values, as the
        // refinement in detect does.
        fn (first, k, lowest);
    }
}
} // namespace

Detection detect (const float* samples, size_t numSamples, double sampleRate, const Model& model,
                  const std::function<bool()>& shouldCancel, bool refine, const std::function<bool()>& pollCancel)
{
    Detection result;
    result.sampleRate = sampleRate;
    result.hopSize = frameHopSize (sampleRate);

    if (result.hopSize <= 0 || samples == nullptr || numSamples < 4 * static_cast<size_t> (result.hopSize))
        return result;
    // Feature rows are laid out featuresPerFrame apart, so a model trained on another count would
    // read the wrong values.
    if (model.featureCount != featuresPerFrame || model.classifier.roots.empty() || model.regressor.roots.empty())
        return result;

    SignalAnalysis analysis;
    if (! analysis.prepare (samples, numSamples, sampleRate, shouldCancel, pollCancel))
    {
        result.cancelled = true;
        return result;
    }

    const auto count = static_cast<size_t> (analysis.frameCount);
    std::vector<double> values (count, 0.0);
    // Megabytes: from the heap, freed once mapped, it would raise the allocator's thresholds.
    std::vector<float, qv_util::PageBlockAllocator<float>> block (std::min (count, framesPerBlock) * featuresPerFrame);

    for (size_t first = 0; first < count; first += framesPerBlock)
    {
        if (shouldCancel && shouldCancel())
        {
            result.cancelled = true;
            return result;
        }

        const auto end = std::min (count, first + framesPerBlock);
        analysis.computeFeatures (first, end, block.data());

        for (auto k = first; k < end; ++k)
        {
            if ((k - first) % framesPerCancelCheck == 0 && k != first && pollCancel && pollCancel())
            {
                result.cancelled = true;
                return result;
            }
            const auto* features = block.data() + (k - first) * featuresPerFrame;
            // The classifier's sum is a log-odds value; the logistic function makes it a
            // probability.
            const auto p = 1.0 / (1.0 + std::exp (-model.classifier.predict (features)));
            // A ramp instead of a hard decision: up to p = 0.25 there is no cut, from 0.55 the
            // full one. At p = 0.4 the confidence is 0.5, so a predicted -8 dB becomes -4 dB.
            const auto confidence = std::clamp ((p - 0.25) / (0.55 - 0.25), 0.0, 1.0);
            // The regressor is evaluated only where its result counts, and a positive prediction
            // is held at 0, so the detector never boosts.
            values[k] = confidence > 0.0 ? std::min (model.regressor.predict (features), 0.0) * confidence : 0.0;
        }
    }

    // Sigma is 2 frames, with 8 neighbours on each side. A lone frame at -12 dB shrinks to about
    // -2.4 dB and fails the acceptance below; a cut needs several frames in a row to survive.
    const auto smoothed = gaussianSmooth (values, 2.0);
    result.rawGainDb.assign (smoothed.begin(), smoothed.end());

    result.gainDb.assign (count, 0.0f);
    forEachRun (result.rawGainDb, [&] (size_t first, size_t end, float lowest)
    {
        if (lowest <= acceptDepth)
            std::copy (result.rawGainDb.begin() + static_cast<std::ptrdiff_t> (first),
                       result.rawGainDb.begin() + static_cast<std::ptrdiff_t> (end),
                       result.gainDb.begin() + static_cast<std::ptrdiff_t> (first));
    });

    if (refine)
    {
        if (shouldCancel && shouldCancel())
        {
            result.cancelled = true;
            return result;
        }

        // The accepted gain goes in, not the raw one, so rejected runs cannot trigger a
        // refinement. A size other than count means that it was cancelled.
        const auto limit = computeRefinementLimit (samples, numSamples, sampleRate, result.gainDb, pollCancel);
        if (limit.size() != count)
        {
            result.cancelled = true;
            return result;
        }
        for (size_t k = 0; k < count; ++k)
        {
            // The minimum can only deepen a cut, so runs accepted before stay accepted.
            result.gainDb[k] = std::min (result.gainDb[k], limit[k]);
            result.rawGainDb[k] = std::min (result.rawGainDb[k], limit[k]);
        }

        // The limit can also open new runs, which must pass the same depth test: a lone -2.5 dB
        // stretch is cleared, but one adjoining an accepted run merges with it and stays.
        forEachRun (result.gainDb, [&] (size_t first, size_t end, float lowest)
        {
            if (lowest > acceptDepth)
                std::fill (result.gainDb.begin() + static_cast<std::ptrdiff_t> (first),
                           result.gainDb.begin() + static_cast<std::ptrdiff_t> (end), 0.0f);
        });
    }

    forEachRun (result.gainDb, [&] (size_t first, size_t end, float lowest)
    {
        result.events.push_back ({ static_cast<int32_t> (first), static_cast<int32_t> (end), lowest });
    });

    return result;
}

// Computes all rows in one call, so memory grows with the length of the audio, unlike in detect.
std::vector<float> extractFeatures (const float* samples, size_t numSamples, double sampleRate)
{
    SignalAnalysis analysis;
    analysis.prepare (samples, numSamples, sampleRate, {});
    std::vector<float> features (static_cast<size_t> (analysis.frameCount) * featuresPerFrame);
    analysis.computeFeatures (0, analysis.frameCount, features.data());
    return features;
}

// Works in two passes: the first gathers the usual low-frequency level and low/mid balance around
// each block of 40 frames, the second walks the frames in order and follows each burst with a
// small state machine.
std::vector<float> computeRefinementLimit (const float* samples, size_t numSamples, double sampleRate,
                                           const std::vector<float>& gainDb, const std::function<bool()>& shouldCancel)
{
    std::vector<float> result (gainDb.size(), 0.0f);
    const auto hop = frameHopSize (sampleRate);
    if (hop <= 0 || samples == nullptr)
        return result;

    // Whole frames only, and no more than there are gain values; values past them keep a limit of
    // 0.
    const auto c = std::min (numSamples / static_cast<size_t> (hop), gainDb.size());
    if (c == 0)
        return result;

    // The three levels of the same samples, filtered side by side in one pass.
    const auto levels = frameLevelsSideBySide ({ {}, designLowpassFilter (4, 250.0, sampleRate), designBandFilter (4, 250.0, 4000.0, sampleRate) },
                                               samples, c, hop, shouldCancel);
    if (levels.size() != 3)
        return {};
    const auto& full = levels[0];
    const auto& lo = levels[1];
    const auto& mid = levels[2];

    struct BlockStats
    {
        bool valid = false;
        double medianBalance = 0.0;
        double lowReference = 0.0;
    };

    // In 5 ms frames: statistics are renewed every 200 ms, each from up to 5 s on either side.
    constexpr long long blockFrames = 40;
    constexpr long long reach = 1000;
    const auto frames = static_cast<long long> (c);
    // Rounded up so that a last, partial block has statistics too: 90 frames make 3 blocks.
    const auto blockCount = (frames + blockFrames - 1) / blockFrames;
    std::vector<BlockStats> stats (static_cast<size_t> (blockCount));

    std::vector<double> a, l1, l2;
    for (long long w = 0; w < blockCount; ++w)
    {
        const auto centre = blockFrames * w + blockFrames / 2;
        const auto from = std::max (0LL, centre - reach);
        const auto to = std::min (centre + reach, frames);

        a.clear();
        for (auto f = from; f < to; ++f)
            if (full[static_cast<size_t> (f)] > -80.0)
                a.push_back (full[static_cast<size_t> (f)]);
        if (a.empty())
            continue;

        // The loud level of the surroundings. Frames count as speech only above -48 dB and within
        // 30 dB of it: for y = -10 the bound is -40 dB, for y = -30 it is -48 dB.
        const auto y = percentile (a, 95.0);
        l1.clear();
        l2.clear();
        for (auto f = from; f < to; ++f)
        {
            const auto i = static_cast<size_t> (f);
            if (full[i] > -48.0 && full[i] > y - 30.0)
            {
                l1.push_back (lo[i] - mid[i]);
                l2.push_back (lo[i]);
            }
        }
        // With under 100 such frames (0.5 s) the block stays invalid, and no burst is found in it.
        if (l1.size() >= 100)
            stats[static_cast<size_t> (w)] = { true, percentile (l1, 50.0), percentile (l2, 90.0) };
    }

    long long armedUntil = -1;
    bool blocked = false, inEvent = false;
    double peakLevel = -200.0;
    long long peakFrame = 0, eventStart = 0;
    double t = 0.0;

    for (long long i = 0; i < frames; ++i)
    {
        const auto k = static_cast<size_t> (i);
        // Each frame cut by more than 3 dB renews the armed window, which lasts 30 frames beyond
        // the last of them. After a sustained sound was rejected, re-arming waits until the gain
        // has come back to -3 dB or above.
        if (gainDb[k] < -3.0f)
        {
            if (! blocked)
                armedUntil = i + 30;
        }
        else
        {
            blocked = false;
        }

        auto excess = 0.0;
        const auto& block = stats[static_cast<size_t> (i / blockFrames)];
        // The low band must stand out against the mid band first; only then is its own level
        // compared. With low -18, mid -40 and a usual balance of 4, 22 - 4 = 18 exceeds 12; a low
        // reference of -28 then gives an excess of 10 dB.
        if (block.valid && lo[k] - mid[k] - block.medianBalance > 12.0)
            excess = lo[k] - block.lowReference;

        const auto candidate = i <= armedUntil && excess > 0.0;
        if (candidate && ! inEvent)
        {
            inEvent = true;
            eventStart = i;
            peakLevel = lo[k];
            peakFrame = i;
        }

        auto target = 0.0;
        if (inEvent)
        {
            // Only a rise of more than 2 dB moves the peak, so small ripples do not restart the
            // sustain timer.
            if (lo[k] > peakLevel + 2.0)
            {
                peakLevel = lo[k];
                peakFrame = i;
            }

            // Either 6 frames after the peak the level is still within 3 dB of it, or the event
            // has lasted 20 frames.
            if ((i - peakFrame >= 6 && lo[k] > peakLevel - 3.0) || i - eventStart >= 20)
            {
                // Sustained or too long: a held low note or hum, not a pop.
                inEvent = false;
                blocked = true;
                armedUntil = -1;
            }
            else if (candidate)
            {
                // The cut brings the low band down to its usual loud level, by 24 dB at most.
                target = -std::min (excess, 24.0);
            }
            else
            {
                inEvent = false;
            }
        }

        // The cut sets in at once and is released by 3 dB per frame: from -10 dB it goes -7, -4,
        // -1, 0.
        t = t > target ? target : std::min (t + 3.0, target);
        result[k] = static_cast<float> (t);
    }

    return result;
}
} // namespace plosive
