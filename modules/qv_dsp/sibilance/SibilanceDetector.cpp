/*
 * Finds sibilant frames by comparing energy in a high band with energy in a reference band, in two
 * independent ways. detect and detectWithThresholds gate each frame by level, mark those above a
 * threshold and derive frequency, gain and Q curves for a cut. detectByLevel compares the band
 * with a held envelope of the reference and returns regions with a frequency each, leaving gain
 * and Q neutral. Both start from one magnitude STFT and work in frames, so settings in
 * milliseconds are converted by the hop length. Everything is kept in locals, and nothing carries
 * over between calls.
 */
#include "SibilanceDetector.h"

#include "CurveOperations.h"
#include "MagnitudeStft.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qv_dsp
{
namespace
{
    struct BinRange
    {
        int first = 0, last = -1; // inclusive; empty when last < first
        [[nodiscard]] int count() const noexcept { return std::max (0, last - first + 1); }
    };

    BinRange binsWithin (const MagnitudeStft& stft, float lowHz, float highHz)
    {
        BinRange range { stft.numBins, -1 };
        for (int j = 0; j < stft.numBins; ++j)
        {
            const auto f = stft.binFrequencies[(size_t) j];
            if (f >= lowHz && f <= highHz)
            {
                range.first = std::min (range.first, j);
                range.last = j;
            }
        }
        // An empty range becomes 0 to -1, so count() is 0 and loops from first to last do not run.
        if (range.last < 0)
            range.first = 0;
        return range;
    }

    float rmsOf (const float* row, BinRange range)
    {
        double sum = 0.0;
        for (int j = range.first; j <= range.last; ++j)
            sum += (double) row[j] * (double) row[j];
        const auto mean = range.count() > 0 ? sum / range.count() : 0.0;
        // The small term keeps the logarithm finite: a silent row or an empty range gives 1e-10,
        // which magnitudeDb turns into about -200 dB. energyDb reaches the same -200 dB for an
        // energy of 0.
        return (float) std::sqrt (mean + 1.0e-20);
    }

    float magnitudeDb (float value) { return 20.0f * std::log10 (value + 1.0e-20f); }
    double energyDb (double value) { return 10.0 * std::log10 (value + 1.0e-20); }

    int strongestBin (const float* row, BinRange range)
    {
        auto best = -1;
        auto bestValue = 0.0f;
        for (int j = range.first; j <= range.last; ++j)
        {
            // The first bin is taken whatever its value, so a silent row still yields a bin and -1
            // means an empty range only. On a tie the lower bin stays.
            if (best < 0 || row[j] > bestValue)
            {
                best = j;
                bestValue = row[j];
            }
        }
        return best;
    }

    // Calls `onRun (start, end)` for each run of consecutive frames [start, end) for which
    // `inRun (frame)` holds, in order.
    template <typename InRun, typename OnRun>
    void forEachRun (int numFrames, InRun&& inRun, OnRun&& onRun)
    {
        for (int m = 0; m < numFrames;)
        {
            if (! inRun (m))
            {
                ++m;
                continue;
            }
            auto end = m;
            while (end < numFrames && inRun (end))
                ++end;
            // The whole run has been measured before the callback, and the search resumes at its
            // end. The callback may therefore clear the flags of its own run, as the
            // minimum-length step does.
            onRun (m, end);
            m = end;
        }
    }
} // namespace

SibilanceAnalysis SibilanceDetector::detect (const juce::AudioBuffer<float>& buffer, double sampleRate) const
{
    return detectWithThresholds (buffer, sampleRate, { defaultThresholdDb }).front();
}

// Does the costly part, spectra, levels and gate, once and then derives one record per threshold,
// in the order given. Unusable input still gives one record per threshold, with only the sample
// rate set, so callers can index the result by threshold.
std::vector<SibilanceAnalysis> SibilanceDetector::detectWithThresholds (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                                        const std::vector<float>& thresholdsDb) const
{
    SibilanceAnalysis base;
    base.sampleRate = sampleRate;
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0 || ! (sampleRate > 0.0))
        return std::vector<SibilanceAnalysis> (thresholdsDb.size(), base);

    const auto stft = computeMagnitudeStft (buffer, sampleRate, frameMs, overlapFraction);
    base.frameSize = stft.frameSize;
    base.overlap = stft.overlap;
    base.fftSize = stft.fftSize;
    const auto hopMs = (float) (stft.hopSize / sampleRate * 1000.0);
    const auto numFrames = stft.numFrames;
    const auto frames = (size_t) numFrames;

    const auto reference = binsWithin (stft, referenceLowHz, referenceHighHz);
    const auto detection = binsWithin (stft, detectionLowHz, detectionHighHz);
    const auto focus = binsWithin (stft, focusLowHz, focusHighHz);
    const BinRange all { 0, stft.numBins - 1 };

    std::vector<float> referenceRms (frames), detectionRms (frames), overallRms (frames);
    base.peakFrequencyHz.resize (frames);
    for (int m = 0; m < numFrames; ++m)
    {
        const auto* row = stft.magnitudes.data() + (size_t) m * (size_t) stft.numBins;
        referenceRms[(size_t) m] = rmsOf (row, reference);
        detectionRms[(size_t) m] = rmsOf (row, detection);
        overallRms[(size_t) m] = rmsOf (row, all);
        const auto peak = strongestBin (row, focus);
        base.peakFrequencyHz[(size_t) m] = peak >= 0 ? stft.binFrequencies[(size_t) peak] : defaultFrequencyHz;
    }

    // Only the reference is smoothed, before its conversion to dB. A short dip in it then does not
    // raise the excess by itself, while the detection band keeps its fast changes. Sigma is at
    // least one frame.
    smoothGaussianInPlace (referenceRms, std::max (1.0f, referenceSmoothingMs / hopMs), smoothingRadiusSigmas);

    base.referenceDb.resize (frames);
    base.bandDb.resize (frames);
    base.overallDb.resize (frames);
    base.timesSeconds.resize (frames);
    std::vector<bool> gateOpen (frames);
    auto open = false;
    for (size_t m = 0; m < frames; ++m)
    {
        base.referenceDb[m] = magnitudeDb (referenceRms[m]);
        base.bandDb[m] = magnitudeDb (detectionRms[m]);
        base.overallDb[m] = magnitudeDb (overallRms[m]);
        base.timesSeconds[m] = (double) m * stft.hopSize / sampleRate;
        // Two levels stop the gate from chattering: between them it keeps its last state. With
        // opening at -50 dB and closing at -60 dB, a frame at -55 dB counts as open only if the
        // gate was open before it. It starts closed.
        if (open && base.overallDb[m] < gateCloseDb)
            open = false;
        else if (! open && base.overallDb[m] > gateOpenDb)
            open = true;
        gateOpen[m] = open;
    }

    // The bandwidth of a frame's focus peak, for its Q.
    const auto binSpacing = focus.count() >= 2 ? stft.binFrequencies[(size_t) focus.first + 1] - stft.binFrequencies[(size_t) focus.first]
                                               : (float) (sampleRate / stft.fftSize);
    // Width in Hz between the lowest and highest focus bins within 3 dB of the peak. Bins between
    // them may lie below that limit, so two separate peaks count as one wide one. A single bin or
    // an empty range falls back to binSpacing, and a wider result is at least 50 Hz, which keeps
    // the later division for Q finite.
    auto peakBandwidth = [&] (int m)
    {
        const auto* row = stft.magnitudes.data() + (size_t) m * (size_t) stft.numBins;
        auto peak = 0.0f;
        for (int j = focus.first; j <= focus.last; ++j)
            peak = std::max (peak, row[j]);
        const auto limit = peak * (1.0f / std::sqrt (2.0f));
        int low = -1, high = -1;
        for (int j = focus.first; j <= focus.last; ++j)
        {
            if (row[j] >= limit)
            {
                if (low < 0)
                    low = j;
                high = j;
            }
        }
        if (low >= 0 && high >= 0 && low != high)
            return std::max (50.0f, stft.binFrequencies[(size_t) high] - stft.binFrequencies[(size_t) low]);
        return binSpacing;
    };

    std::vector<SibilanceAnalysis> results;
    results.reserve (thresholdsDb.size());
    for (const auto threshold : thresholdsDb)
    {
        // Each threshold works on its own copy, so base stays unchanged for the next one.
        auto record = base;
        record.excessDb.resize (frames);
        std::vector<bool> candidate (frames);
        for (size_t m = 0; m < frames; ++m)
        {
            // Band at -30 dB, reference at -45 dB and a threshold of 10 dB leave an excess of 5 dB
            // before scaling. Candidates begin half a knee below zero excess, because the soft
            // knee already cuts there: with a knee of 6 dB, from just above -3.
            record.excessDb[m] = (record.bandDb[m] - (threshold + record.referenceDb[m])) * excessScale;
            candidate[m] = gateOpen[m] && record.excessDb[m] > -kneeWidthDb / 2.0f;
        }
        auto& sibilant = record.isSibilant;
        // candidate stays as measured while sibilant is edited below. The later steps need both,
        // since frames that were only filled in have no usable peak or gain of their own.
        sibilant = candidate;
        const auto isSibilant = [&sibilant] (int k) { return (bool) sibilant[(size_t) k]; };

        if (maxGapMs > 0.0f)
        {
            // Gaps are closed before short runs are removed; the other way round, fragments that
            // together form one long enough sibilant would be lost one by one.
            const auto maxGap = (int) std::lround (maxGapMs / hopMs);
            int lastSet = -1;
            for (int m = 0; m < numFrames; ++m)
            {
                if (! sibilant[(size_t) m])
                    continue;
                // Counts the unset frames between two set ones: with frames 4 and 7 set the gap is
                // 2, and frames 5 and 6 are filled if maxGap is at least 2. Frames before the
                // first set one are left alone.
                const auto gap = m - lastSet - 1;
                if (lastSet >= 0 && gap >= 1 && gap <= maxGap)
                    std::fill (sibilant.begin() + lastSet + 1, sibilant.begin() + m, true);
                lastSet = m;
            }
        }

        if (minLengthMs > 0.0f)
        {
            const auto minLength = std::max (1, (int) std::lround (minLengthMs / hopMs));
            forEachRun (numFrames, isSibilant, [&] (int start, int end)
            {
                if (end - start < minLength)
                    std::fill (sibilant.begin() + start, sibilant.begin() + end, false);
            });
        }

        // Centre frequency: per sibilant run, the (median-)smoothed peaks of its candidate
        // frames; held between runs.
        record.frequencyHz.assign (frames, defaultFrequencyHz);
        auto held = defaultFrequencyHz;
        int previousEnd = 0;
        forEachRun (numFrames, isSibilant, [&] (int m, int end)
        {
            std::vector<int> listed;
            std::vector<float> frequencies;
            for (int k = m; k < end; ++k)
            {
                if (candidate[(size_t) k])
                {
                    listed.push_back (k);
                    frequencies.push_back (record.peakFrequencyHz[(size_t) k]);
                }
            }
            // medianFiltered reads zeros beyond the list, so a short list needs the mean instead:
            // two peaks under a median of length 5 would share the window with three zeros and
            // come out as 0 Hz.
            if ((int) frequencies.size() > frequencyMedianLength)
            {
                frequencies = medianFiltered (frequencies, frequencyMedianLength);
            }
            else if (! frequencies.empty())
            {
                const auto mean = std::accumulate (frequencies.begin(), frequencies.end(), 0.0f) / (float) frequencies.size();
                std::fill (frequencies.begin(), frequencies.end(), mean);
            }

            // Frames between runs keep the last frequency of the run before, so the curve does not
            // jump back to the default. Frames ahead of the first run do get the default.
            for (int k = previousEnd; k < m; ++k)
                record.frequencyHz[(size_t) k] = held;
            if (! frequencies.empty())
                held = frequencies.front();
            size_t latest = 0;
            for (int k = m; k < end; ++k)
            {
                // Moves to the latest candidate at or before k, so a filled frame takes over the
                // frequency before it. With candidates at 4 and 7, frames 5 and 6 use the value of
                // frame 4.
                while (latest + 1 < listed.size() && listed[latest + 1] <= k)
                    ++latest;
                if (! listed.empty() && listed[latest] <= k)
                    held = frequencies[latest];
                record.frequencyHz[(size_t) k] = held;
            }
            previousEnd = end;
        });
        for (int k = previousEnd; k < numFrames; ++k)
            record.frequencyHz[(size_t) k] = held;

        record.gainDb.assign (frames, 0.0f);
        record.q.assign (frames, defaultQ);
        const auto knee = kneeWidthDb;
        for (int m = 0; m < numFrames; ++m)
        {
            // Filled-in frames keep a gain of 0 and the default Q here; only the smoothing at the
            // end of this loop can change them.
            if (! (sibilant[(size_t) m] && candidate[(size_t) m]))
                continue;
            const auto x = record.excessDb[(size_t) m];
            // Soft knee. With a knee of 6 dB, an excess of 0 gives -(3 * 3) / 12 = -0.75 dB, and
            // at 3 dB both branches give -3 dB, so the curve has no step. Beyond that the cut
            // equals the excess, up to maxReductionDb.
            if (x >= knee / 2.0f)
                record.gainDb[(size_t) m] = -std::min (maxReductionDb, x);
            else if (x > -knee / 2.0f)
                record.gainDb[(size_t) m] = -(x + knee / 2.0f) * (x + knee / 2.0f) / (2.0f * knee);

            // A peak at 6000 Hz that is 1500 Hz wide gives a Q of 4. The limits apply per frame,
            // before the median below.
            const auto q = record.frequencyHz[(size_t) m] / peakBandwidth (m);
            record.q[(size_t) m] = q < minQ ? minQ : std::min (maxQ, q);
        }

        // The median removes single outliers before the slew limit, which would otherwise stretch
        // each of them into a ramp.
        record.q = medianFiltered (record.q, qMedianLength);
        // Gains are zero or negative, so a falling curve is a deepening cut and uses the attack
        // time; for Q the rising direction does. The range passed in is the full span, so a
        // complete swing takes about the given time.
        limitSlewRate (record.gainDb, gainAttackMs, gainReleaseMs, maxReductionDb, hopMs, true);
        limitSlewRate (record.q, qAttackMs, qReleaseMs, maxQ - minQ, hopMs, false);
        results.push_back (std::move (record));
    }
    return results;
}

// Works in stages whose order matters: band energies, a reference envelope, qualifying runs,
// merging, minimum length, extension to the front, maximum length, and finally a frequency for
// each surviving region. The result keeps its vectors empty when the input is unusable or the band
// is too narrow.
SibilanceLevelAnalysis SibilanceDetector::detectByLevel (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                         const LevelSettings& s) const
{
    SibilanceLevelAnalysis result;
    result.sampleRate = sampleRate;
    // Keeps the band below half the sample rate. At 16000 Hz it ends at 7200 Hz at most, and
    // because at least 1000 Hz of width is required, a bandLowHz above 6200 Hz then ends the
    // analysis at once.
    const auto upper = std::min ((float) (0.45 * sampleRate), s.bandHighHz);
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0 || ! (sampleRate > 0.0) || ! (s.bandLowHz + 1000.0f <= upper))
        return result;

    const auto stft = computeMagnitudeStft (buffer, sampleRate, frameMs, overlapFraction);
    result.frameSize = stft.frameSize;
    result.overlap = stft.overlap;
    result.fftSize = stft.fftSize;
    const auto numFrames = stft.numFrames;
    const auto frames = (size_t) numFrames;
    const auto frameSeconds = stft.hopSize / sampleRate;
    // Returns fractional frames; each user rounds in its own way, and Gaussian widths stay
    // fractional.
    auto msToFrames = [frameSeconds] (float ms) { return (double) ms * 0.001 / frameSeconds; };

    const auto es = bandEnergyPerFrame (stft, s.bandLowHz, upper);
    const auto er = bandEnergyPerFrame (stft, s.referenceLowHz, s.referenceHighHz);

    const auto holdFrames = msToFrames (s.envelopeHoldSeconds * 1000.0f);
    const auto hold = std::isfinite (holdFrames) ? (int) std::clamp (holdFrames, 0.0, (double) numFrames) : 0;
    const auto r1 = smoothGaussian (er, msToFrames (s.referenceSmoothingMs));
    // The running maximum carries the reference level of nearby louder frames across the moments
    // where it drops, as it can during a sibilant. The second smoothing rounds off the steps this
    // leaves.
    auto envelope = smoothGaussian (runningMaximum (r1, hold), msToFrames (s.envelopeSmoothingMs));

    // Non-finite values are left out because a NaN breaks the ordering that std::sort depends on.
    std::vector<double> finite;
    for (const auto v : r1)
        if (std::isfinite (v))
            finite.push_back (v);
    std::sort (finite.begin(), finite.end());
    double p95 = 0.0;
    if (! finite.empty())
    {
        // Interpolates between neighbours: for 11 sorted values p is 9.5, so the result lies
        // halfway between the last two.
        const auto p = (double) (finite.size() - 1) * 0.95;
        const auto below = (size_t) std::floor (p);
        const auto above = std::min (below + 1, finite.size() - 1);
        p95 = finite[below] + (finite[above] - finite[below]) * (p - (double) below);
    }
    // These are energies, so dB divide by 10: 20 dB below the percentile is a factor of 0.01. The
    // floor stops quiet passages from showing a large excess just because their reference is
    // almost nothing.
    const auto floorValue = p95 * std::pow (10.0, -s.floorBelowPercentileDb / 10.0);
    for (auto& v : envelope)
        v = std::max (v, floorValue);

    std::vector<double> smoothedBand (frames);
    for (int m = 0; m < numFrames; ++m)
    {
        // At either end the missing neighbour is replaced by the frame itself, so the divisor
        // stays 3.
        const auto previous = es[(size_t) std::max (0, m - 1)];
        const auto next = es[(size_t) std::min (numFrames - 1, m + 1)];
        smoothedBand[(size_t) m] = (previous + es[(size_t) m] + next) / 3.0;
    }

    const auto band = binsWithin (stft, s.bandLowHz, upper);
    result.timesSeconds.resize (frames);
    result.bandDb.resize (frames);
    result.referenceDb.resize (frames);
    result.excessDb.resize (frames);
    result.overallDb.resize (frames);
    result.peakFrequencyHz.resize (frames);
    std::vector<double> ratioDb (frames), voiced (frames);
    for (size_t m = 0; m < frames; ++m)
    {
        const auto* row = stft.magnitudes.data() + m * (size_t) stft.numBins;
        result.timesSeconds[m] = (double) m * frameSeconds;
        result.bandDb[m] = (float) energyDb (smoothedBand[m]);
        result.referenceDb[m] = (float) energyDb (envelope[m]);
        result.excessDb[m] = result.bandDb[m] - result.referenceDb[m];
        // Here overallDb carries the unsmoothed reference band energy, not the level of the whole
        // spectrum as in detectWithThresholds. Likewise excessDb has no threshold subtracted.
        result.overallDb[m] = (float) energyDb (er[m]);
        const auto peak = strongestBin (row, band);
        result.peakFrequencyHz[m] = peak >= 0 ? stft.binFrequencies[(size_t) peak] : defaultFrequencyHz;

        ratioDb[m] = energyDb (es[m]) - energyDb (er[m]);
        // A frame is voiced when the reference band exceeds the sibilant band by voicedRatioDb and
        // is itself close to the envelope. Taking the running maximum of these 0 and 1 values then
        // tells whether a voiced frame lies within hold frames on either side.
        voiced[m] = -ratioDb[m] >= s.voicedRatioDb && energyDb (er[m]) >= energyDb (envelope[m]) - s.voicedWithinDb ? 1.0 : 0.0;
    }
    const auto voicedNear = runningMaximum (voiced, hold);

    // Runs of qualifying frames count when one of their frames reaches the peak ratio.
    auto& sibilant = result.isSibilant;
    sibilant.assign (frames, false);
    const auto qualifies = [&] (int k)
    { return ratioDb[(size_t) k] >= s.minRatioDb && result.excessDb[(size_t) k] >= s.minRelativeLevelDb && voicedNear[(size_t) k] > 0.5; };
    forEachRun (numFrames, qualifies, [&] (int start, int end)
    {
        // With a minimum ratio of 0 dB and a peak ratio of 6 dB, a run of 1, 3, 7 is kept whole,
        // while 1, 3, 5 is dropped.
        if (std::any_of (ratioDb.begin() + start, ratioDb.begin() + end, [&] (double r) { return r >= s.peakRatioDb; }))
            std::fill (sibilant.begin() + start, sibilant.begin() + end, true);
    });

    std::vector<SibilanceLevelRegion> regions;
    const auto maxGap = std::llround (msToFrames (s.maxGapMs));
    forEachRun (numFrames, [&] (int k) { return (bool) sibilant[(size_t) k]; }, [&] (int start, int end)
    {
        // endFrame is exclusive, so start minus endFrame is the gap itself: a region ending at 10
        // and a run starting at 12 merge when maxGap is 2 or more.
        if (! regions.empty() && (long long) start <= (long long) regions.back().endFrame + maxGap)
            regions.back().endFrame = end;
        else
            regions.push_back ({ start, end, 0.0f, 0.0f });
    });
    // The flags have served to build the regions. They are set again at the end from the regions
    // that survive, so both always agree.
    std::fill (sibilant.begin(), sibilant.end(), false);

    // The small subtraction absorbs rounding in the division: a length of 6.0000001 frames must
    // not become 7. The test comes before the extension, so added frames cannot rescue a region
    // that is too short.
    const auto minLength = std::max (1.0, std::ceil (msToFrames (s.minLengthMs) - 1.0e-6));
    regions.erase (std::remove_if (regions.begin(), regions.end(),
                                   [minLength] (const auto& r) { return (double) (r.endFrame - r.startFrame) < minLength; }),
                   regions.end());

    for (size_t r = 0; r < regions.size(); ++r)
    {
        auto& region = regions[r];
        auto peak = -1000.0f;
        for (int k = region.startFrame; k < region.endFrame; ++k)
            peak = std::max (peak, result.excessDb[(size_t) k]);
        // Extension stops at the end of the region before, so regions may touch but not overlap.
        // The peak is taken before the start moves, which keeps the level limit fixed while frames
        // are added.
        const auto limit = r == 0 ? 0 : regions[r - 1].endFrame;
        while (region.startFrame > limit && result.excessDb[(size_t) region.startFrame - 1] >= peak - s.extendWithinDb
               && ratioDb[(size_t) region.startFrame - 1] >= s.extendMinRatioDb)
            --region.startFrame;
    }

    // Measured after the extension, so the added frames count and can push a region over the
    // limit. The region is then dropped entirely, not shortened.
    const auto maxLength = std::floor (msToFrames (s.maxLengthMs) + 1.0e-6);
    regions.erase (std::remove_if (regions.begin(), regions.end(),
                                   [maxLength] (const auto& r) { return (double) (r.endFrame - r.startFrame) > maxLength; }),
                   regions.end());

    result.frequencyHz.assign (frames, defaultFrequencyHz);
    result.q.assign (frames, defaultQ);
    // This detector proposes no reduction: with these gains SibilanceCutFilter would leave the
    // signal practically unchanged until a caller fills them in.
    result.gainDb.assign (frames, 0.0f);

    std::vector<double> binSums ((size_t) stft.numBins);
    for (auto& region : regions)
    {
        auto peak = -100.0f;
        auto loudest = 0.0;
        for (int k = region.startFrame; k < region.endFrame; ++k)
        {
            peak = k == region.startFrame ? result.excessDb[(size_t) k] : std::max (peak, result.excessDb[(size_t) k]);
            loudest = std::max (loudest, es[(size_t) k]);
        }
        region.peakRatioDb = peak;

        std::fill (binSums.begin(), binSums.end(), 0.0);
        for (int k = region.startFrame; k < region.endFrame; ++k)
        {
            // Only frames with at least a quarter of the loudest band energy, about 6 dB down,
            // shape the spectrum, so weak edges and merged gaps do not blur the frequency.
            if (es[(size_t) k] < 0.25 * loudest)
                continue;
            const auto* row = stft.magnitudes.data() + (size_t) k * (size_t) stft.numBins;
            for (int j = 0; j < stft.numBins; ++j)
                binSums[(size_t) j] += (double) row[j] * (double) row[j];
        }

        // The loudest third-of-an-octave-wide neighbourhood of the band names the region's frequency.
        region.frequencyHz = 0.0f;
        // Starting below zero lets the first band bin win even when all sums are 0. On equal sums
        // the lower frequency stays.
        auto bestSum = -1.0;
        for (int j = band.first; j <= band.last; ++j)
        {
            const auto f = stft.binFrequencies[(size_t) j];
            double sum = 0.0;
            for (int i = 0; i < stft.numBins; ++i)
            {
                const auto g = stft.binFrequencies[(size_t) i];
                // Around 6000 Hz this covers 5346 to 6732 Hz. All bins are searched, not just
                // those of the band, so a neighbourhood at the band's edge is not cut off.
                if (g >= 0.891f * f && g <= 1.122f * f)
                    sum += binSums[(size_t) i];
            }
            if (sum > bestSum)
            {
                bestSum = sum;
                region.frequencyHz = f;
            }
        }

        std::fill (sibilant.begin() + region.startFrame, sibilant.begin() + region.endFrame, true);
        result.regions.push_back (region);
    }

    for (size_t r = 0; r < result.regions.size(); ++r)
    {
        const auto start = result.regions[r].startFrame;
        // Each frequency holds from its region's start until the next region begins, or to the
        // last frame. Frames before the first region keep the default.
        const auto end = r + 1 < result.regions.size() ? result.regions[r + 1].startFrame : numFrames;
        std::fill (result.frequencyHz.begin() + start, result.frequencyHz.begin() + end, result.regions[r].frequencyHz);
    }
    return result;
}
} // namespace qv_dsp
