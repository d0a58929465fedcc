/*
 * Finds sibilants in a buffer and turns them into regions with a gain, a strength and a frequency.
 * detectSibilance fills two frame-based analyses: the primary decides where sibilants lie, the
 * secondary how deeply the spectral methods reduce them, while method 3 works from levels.
 * sibilanceRegionsFromFrameMasks joins flagged frames into runs and passes each resulting time
 * range to applySibilanceDetection, which can also be applied to an existing region. Time ranges
 * become frame indices through getSibilanceFrameRange, which keeps them inside the arrays; the
 * helpers that take frame ranges rely on that and don't check bounds.
 */
#include "SibilanceDetection.h"

#include <Brisquel/parameters/ProductParameters.h>

#include <qv_dsp/sibilance/SibilanceDetector.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const juce::Identifier frequencyKey ("SibilanceFrequencyHz");
const juce::Identifier strengthKey ("SibilanceStrength");

// A reduction counts only when it is deeper than this; exactly -0.5 dB does not. Finding runs,
// enabling regions and the edge flags share the limit.
constexpr float clearReductionDb = -0.5f;

/** The level analysis keeps its region peak (the largest band-over-envelope excess) in
    excessDb; a frame's level in the same terms is its own excess. */
float frameLevelDb (const qv_dsp::SibilanceAnalysis& a, int frame) { return a.excessDb[static_cast<size_t> (frame)]; }

// Starts from 0 dB, so an empty range or one with only positive gains gives 0.
float deepestReduction (const qv_dsp::SibilanceAnalysis& a, juce::Range<int> frames)
{
    float deepest = 0.0f;
    for (int k = frames.getStart(); k < frames.getEnd(); ++k)
        deepest = juce::jmin (deepest, a.gainDb[static_cast<size_t> (k)]);
    return deepest;
}

// Comparing floats for equality works here because the value was copied from one of these frames.
// The start of the range is returned when no frame matches, as in an empty range.
int firstDeepestFrame (const qv_dsp::SibilanceAnalysis& a, juce::Range<int> frames)
{
    const auto deepest = deepestReduction (a, frames);
    for (int k = frames.getStart(); k < frames.getEnd(); ++k)
        if (a.gainDb[static_cast<size_t> (k)] == deepest)
            return k;
    return frames.getStart();
}

float medianFallbackFrequency (const qv_dsp::SibilanceAnalysis& a, juce::Range<int> frames)
{
    // Works on a copy, since nth_element reorders its input and the analysis must keep its frame
    // order. An even count gives the upper middle value: 5000 and 7000 give 7000.
    std::vector<float> values (a.peakFrequencyHz.begin() + frames.getStart(), a.peakFrequencyHz.begin() + frames.getEnd());
    if (values.empty())
        return 0.0f;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

/** Re-applies the region's strength to its user gain. The strength property is written only
    when the region already has one, so a freshly detected sibilant stays unedited. */
void reapplyStrength (SectionRegion& region)
{
    // The user gain is the difference to the analysis gain: at -6 dB and strength 1.5 it is -3 dB,
    // -9 dB in total. Strength 1 gives 0, so this must run again whenever analysisGainDb changes.
    if (region.hasDataProperty (strengthKey))
        region.setSibilanceStrength (region.getSibilanceStrength());
    else
        region.userGainDb = region.analysisGainDb * region.getSibilanceStrength() - region.analysisGainDb;
}
} // namespace

SibilanceDetection detectSibilance (const juce::AudioBuffer<float>& buffer, double sampleRate, int method, float sensitivity, float amount)
{
    SibilanceDetection detection;
    qv_dsp::SibilanceDetector detector;

    if (method == 3)
    {
        auto level = detector.detectByLevel (buffer, sampleRate, qv_dsp::SibilanceDetector::LevelSettings());
        const auto& analysis = static_cast<const qv_dsp::SibilanceAnalysis&> (level);
        if (getSibilanceFrameCount (analysis) == 0)
            return detection;

        detection.primary = analysis;
        detection.secondary = analysis;
        const auto count = getSibilanceFrameCount (analysis);
        for (const auto& region : level.regions)
        {
            // One reduction is computed from the region's peak and given to all its frames, so the
            // gain is flat across a sibilant. Frames outside the regions keep what the detector
            // wrote.
            const auto reduction = getSibilanceLevelReductionDb (region.peakRatioDb, sensitivity, amount);
            for (int k = juce::jmax (0, region.startFrame); k < juce::jmin (count, region.endFrame); ++k)
                detection.secondary.gainDb[static_cast<size_t> (k)] = reduction;
        }
        // Kept because applySibilanceDetection computes method 3 reductions anew for its own range
        // and needs the same settings.
        detection.sensitivity = sensitivity;
        detection.amount = amount;
        detection.valid = true;
        return detection;
    }

    // The upper band limit stays below half the sample rate: 48 kHz gives 15000, 16 kHz gives
    // 7200. Under about 11.1 kHz it falls below 5000 and nothing is detected, so `valid` is not
    // set.
    const auto top = juce::jmin (0.45 * sampleRate, 15000.0);
    if (top < 5000.0 || buffer.getNumSamples() == 0)
        return detection;

    const auto d = static_cast<float> (juce::jmax (top, 4000.0));
    detector.focusLowHz = 4000.0f;
    detector.focusHighHz = d;

    std::vector<qv_dsp::SibilanceAnalysis> results;
    if (method == 1)
    {
        detector.detectionLowHz = 4000.0f;
        detector.detectionHighHz = d;
        results = detector.detectWithThresholds (buffer, sampleRate, { 8.0f });
        if (results.empty() || getSibilanceFrameCount (results.front()) == 0)
            return detection;
        detection.primary = results.front();
        detection.secondary = results.front();
    }
    else
    {
        const auto e = juce::jmin (d, 14000.0f);
        // Keeps the band at least 1 kHz wide at low sample rates: with an upper limit of 5400 the
        // lower one becomes 4400 instead of 6000.
        detector.detectionLowHz = juce::jmin (e - 1000.0f, 6000.0f);
        detector.detectionHighHz = e;
        const auto s = juce::jlimit (0.0f, 1.0f, sensitivity);
        // Two lines that meet at 3 dB: sensitivity 0 gives 16, 0.5 gives 3 and 1 gives -4. The
        // last equals the fixed threshold of the primary, so the secondary is never looser than
        // the analysis that places the regions.
        const auto t = s <= 0.5f ? 16.0f - 26.0f * s : 3.0f - 14.0f * (s - 0.5f);
        results = detector.detectWithThresholds (buffer, sampleRate, { -4.0f, t });
        if (results.size() < 2 || getSibilanceFrameCount (results.front()) == 0)
            return detection;
        detection.primary = std::move (results[0]);
        detection.secondary = std::move (results[1]);
    }

    detection.sensitivity = 0.5f;
    detection.amount = 0.5f;
    detection.valid = true;
    return detection;
}

bool isTooQuietForSpectralSibilance (float level, int method)
{
    // The limit is a linear amplitude of about 0.00316, or -50 dB. Method 3 has no such floor.
    return method != 3 && level < std::pow (10.0f, -2.5f);
}

//==============================================================================
int getSibilanceFrameCount (const qv_dsp::SibilanceAnalysis& a)
{
    if (getSibilanceFrameHop (a) <= 0.0)
        return 0;

    // The shortest array sets the count, so an index below it is valid in every one of them, even
    // if their lengths differ.
    const auto sizes = { a.frequencyHz.size(), a.peakFrequencyHz.size(), a.q.size(), a.gainDb.size(),
                         a.isSibilant.size(), a.excessDb.size(), a.timesSeconds.size() };
    return static_cast<int> (std::min (sizes));
}

double getSibilanceFrameHop (const qv_dsp::SibilanceAnalysis& a)
{
    // Written as a negated comparison so that a NaN sample rate is refused too. The zero returned
    // makes getSibilanceFrameCount report no frames, which keeps callers from dividing by it.
    if (! (a.sampleRate > 0.0) || a.frameSize - a.overlap <= 0)
        return 0.0;
    return static_cast<double> (a.frameSize - a.overlap) / a.sampleRate;
}

juce::Range<int> getSibilanceFrameRange (const qv_dsp::SibilanceAnalysis& a, juce::Range<double> range)
{
    const auto count = getSibilanceFrameCount (a);
    const auto hop = getSibilanceFrameHop (a);
    if (count == 0)
        return {};

    const auto toFrame = [hop] (double t)
    {
        // Takes the frames whose time k * hop lies in the range, start included and end excluded:
        // with a hop of 0.01, 0.025 to 0.045 gives 3 and 5, so frames 3 and 4. Clamping comes
        // before the cast, as converting a double too large for int is undefined.
        const auto f = std::ceil (t / hop);
        return f <= 0.0 ? 0 : (f >= 2.0e9 ? 2000000000 : static_cast<int> (f));
    };
    const auto first = juce::jmin (count, toFrame (range.getStart()));
    const auto end = juce::jmax (first, juce::jmin (count, toFrame (range.getEnd())));
    return { first, end };
}

//==============================================================================
float getSibilanceLevelThresholdDb (float sensitivity)
{
    // Higher sensitivity lowers the threshold: 0 gives -9 dB, 0.5 gives -21 and 1 gives -33.
    return (1.0f - 2.0f * juce::jlimit (0.0f, 1.0f, sensitivity)) * 12.0f - 21.0f;
}

float getSibilanceLevelReductionDb (float level, float sensitivity, float amount)
{
    float d = 0.0f;
    if (amount >= 0.0f)
    {
        const auto a = juce::jmin (amount, 1.0f);
        // The slope is gentle up to the middle and steeper above: 0.5 gives 0.3, 0.75 gives 0.65
        // and 1 gives 1. A negative or NaN amount leaves it at 0.
        d = a <= 0.5f ? a * 2.0f * 0.3f : (a - 0.5f) * 2.0f * 0.7f + 0.3f;
    }

    // Reduces in proportion to the excess over the threshold: level -11 at sensitivity 0.5 is 10
    // dB over, which gives -3 dB at amount 0.5 and -10 at amount 1. The result stops at -15 dB.
    const auto x = level - getSibilanceLevelThresholdDb (sensitivity);
    if (x <= 0.0f)
        return 0.0f;
    if (d * x > 15.0f)
        return -15.0f;
    return -(d * x);
}

SectionRegionList sibilanceRegionsFromFrameMasks (const SibilanceDetection& detection, double lengthSeconds, int method)
{
    const auto length = juce::jmax (lengthSeconds, 0.01);
    auto list = SectionRegionList();
    list.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0.0, length }));

    const auto& r = detection.primary;
    const auto count = getSibilanceFrameCount (r);
    const auto hop = getSibilanceFrameHop (r);
    const auto reduced = [&r] (int k) { return r.gainDb[static_cast<size_t> (k)] < clearReductionDb; };

    std::vector<juce::Range<int>> runs;
    for (int i = 0; i < count;)
    {
        if (! r.isSibilant[static_cast<size_t> (i)])
        {
            ++i;
            continue;
        }

        auto j = i;
        while (j < count && r.isSibilant[static_cast<size_t> (j)])
            ++j;
        // The scan goes on behind the flagged frames and not behind the widened end, so a flagged
        // run that the widening reached is still visited and merged.
        const auto resume = j;

        if (method == 3)
        {
            runs.emplace_back (i, j);
        }
        else
        {
            // The spectral methods widen a run over adjoining frames that are still clearly
            // reduced, which takes in the flanks of a sibilant. A run without any clear reduction
            // is dropped afterwards.
            auto a = i;
            auto b = j;
            while (a > 0 && reduced (a - 1))
                --a;
            while (b < count && reduced (b))
                ++b;

            if (deepestReduction (r, { a, b }) < clearReductionDb)
            {
                // Widening can reach back into the previous run. Touching runs merge as well: 10
                // to 20 and 20 to 25 become 10 to 25, so the inserted regions don't overlap.
                if (! runs.empty() && a <= runs.back().getEnd())
                {
                    auto& previous = runs.back();
                    const auto end = juce::jmax (previous.getEnd(), b);
                    previous = { juce::jmin (previous.getStart(), end), end };
                }
                else
                {
                    runs.emplace_back (a, b);
                }
            }
        }
        i = resume;
    }

    const auto time = [&r] (int k) { return r.timesSeconds[static_cast<size_t> (k)]; };
    for (const auto& run : runs)
    {
        // A frame stands for half a hop on each side of its time: frames at 0.03 and 0.04 with a
        // hop of 0.01 give 0.025 to 0.045. A run behind the lane's end collapses to start == end
        // and is skipped.
        const auto start = juce::jmax (0.0, time (run.getStart()) - hop / 2.0);
        auto end = juce::jmax (time (run.getEnd() - 1) + hop / 2.0, time (run.getStart()) - hop / 2.0);
        end = juce::jmax (juce::jmin (end, length), start);
        if (start == end)
            continue;

        // The strength marks the sibilant as one of the current method: a restored analysis
        // rebuilds only those of earlier methods, which have none.
        SectionRegion region (&bq_sections::sibilance);
        applySibilanceDetection (region, detection, { start, end }, method);
        region.setSibilanceStrength (1.0f);
        // Set last, because applySibilanceDetection has already written a user gain through
        // reapplyStrength.
        region.userGainDb = 0.0f;
        list.insert (SectionRegionList::makeNode (std::move (region), { start, end }));
    }
    return list;
}

void applySibilanceDetection (SectionRegion& region, const SibilanceDetection& detection, juce::Range<double> range, int method)
{
    const auto userAdded = region.isSibilanceUserAdded();

    if (method == 3)
    {
        const auto& a = detection.primary;
        const auto frames = getSibilanceFrameRange (a, range);
        // Lower than any threshold, so a range without frames ends up disabled at 0 dB unless the
        // user added it.
        auto level = -1000.0f;
        auto peak = frames.getStart();
        for (int k = frames.getStart(); k < frames.getEnd(); ++k)
        {
            if (frameLevelDb (a, k) > level)
            {
                level = frameLevelDb (a, k);
                peak = k;
            }
        }

        const auto threshold = getSibilanceLevelThresholdDb (detection.sensitivity);
        // A sibilant added by hand must be audible in the result even where little was measured:
        // 10 dB over the threshold gives at least 3 dB of reduction at amount 0.5.
        if (userAdded)
            level = juce::jmax (level, threshold + 10.0f);

        if (frames.isEmpty() && ! userAdded)
        {
            region.analysisGainDb = 0.0f;
            region.enabled = level > threshold;
        }
        else
        {
            region.analysisGainDb = getSibilanceLevelReductionDb (level, detection.sensitivity, detection.amount);
            region.enabled = level > threshold;
            if (! frames.isEmpty())
            {
                const auto frequency = a.isSibilant[static_cast<size_t> (peak)] ? a.frequencyHz[static_cast<size_t> (peak)]
                                                                                : medianFallbackFrequency (a, frames);
                region.setDataProperty (frequencyKey, static_cast<double> (frequency));
            }
        }
        reapplyStrength (region);
        return;
    }

    const auto frames = getSibilanceFrameRange (detection.secondary, range);
    auto g = deepestReduction (detection.secondary, frames);
    // A sibilant added by hand where the analysis found less than 3 dB gets a fixed 6 dB: -2
    // becomes -6, while -3 and -8 stay.
    if (userAdded && g > -3.0f)
        g = -6.0f;

    region.analysisGainDb = g;
    // A region found by the primary stays in the lane when the secondary, which follows the
    // sensitivity, hardly reduces it; it is only disabled. Its frequency then comes from the
    // primary.
    region.enabled = method == 1 || userAdded || g < clearReductionDb;

    const auto frequency = getSibilanceRegionFrequency (region.enabled ? detection.secondary : detection.primary, range, userAdded);
    // Zero means that the range held no frames or no frequency, and a value stored earlier is
    // kept.
    if (frequency > 0.0f)
        region.setDataProperty (frequencyKey, static_cast<double> (frequency));

    reapplyStrength (region);
}

float getSibilanceRegionFrequency (const qv_dsp::SibilanceAnalysis& a, juce::Range<double> range, bool preferMedian)
{
    const auto frames = getSibilanceFrameRange (a, range);
    if (frames.isEmpty())
        return 0.0f;

    // Uses the same 3 dB limit as the fixed gain for regions added by hand: with so little
    // reduction the deepest frame says little, so the median of the peak frequencies is used.
    if (preferMedian && deepestReduction (a, frames) > -3.0f)
        return medianFallbackFrequency (a, frames);

    return a.frequencyHz[static_cast<size_t> (firstDeepestFrame (a, frames))];
}

std::pair<bool, bool> getSibilanceEdgeFlags (const SibilanceDetection& detection, juce::Range<double> range)
{
    const auto& primary = detection.primary;
    const auto& secondary = detection.secondary;
    const auto frames = getSibilanceFrameRange (secondary, range);
    // Frame indices from the secondary are used on the primary below, so both must have the same
    // number of frames.
    if (frames.isEmpty() || getSibilanceFrameCount (primary) != getSibilanceFrameCount (secondary))
        return { false, false };

    // Looks for a frame on either side of the deepest one that is neither flagged nor clearly
    // reduced. With frames 10 to 19 and the deepest at 14, 10 to 13 decide the first flag and 15
    // to 19 the second.
    const auto m = firstDeepestFrame (secondary, frames);
    const auto clear = [&primary] (int k)
    { return ! primary.isSibilant[static_cast<size_t> (k)] && ! (primary.gainDb[static_cast<size_t> (k)] < clearReductionDb); };

    bool before = false, after = false;
    for (int k = frames.getStart(); k < m && ! before; ++k)
        before = clear (k);
    for (int k = m + 1; k < frames.getEnd() && ! after; ++k)
        after = clear (k);
    return { before, after };
}
