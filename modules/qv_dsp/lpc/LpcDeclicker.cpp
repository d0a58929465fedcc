/*
 * Finds clicks as samples of a high-passed signal that rise above a running percentile floor, and
 * replaces them with values predicted from their surroundings. declickChannelLpc does the work for
 * one channel: it marks samples, joins them into candidate runs, drops periodic ones, grows the
 * rest into regions and repairs these in order. declickLpc applies it to each channel
 * independently, and declickLpcInPlace copies the result back. calibrateLpcDeclick runs the whole
 * process at five percentiles to estimate which one yields a wanted number of regions per minute.
 */
#include "LpcDeclicker.h"

#include "LpcToolkit.h"
#include "../butterworth/ZeroPhaseButterworth.h"

#include <algorithm>
#include <cmath>

namespace qv_dsp
{
namespace
{
    // Rounds to the nearest sample: 2 ms at 44100 Hz is 88.2 and gives 88.
    int toSamples (double ms, double sampleRate)
    {
        return (int) std::lround (ms / 1000.0 * sampleRate);
    }

    template <typename T>
    T atOrLast (const std::vector<T>& values, int index)
    {
        // A curve or mask shorter than the signal holds its last value. The vector must not be
        // empty, or the index becomes -1; callers test that first.
        return values[(size_t) std::min (index, (int) values.size() - 1)];
    }

    SampleRuns sortAndMerge (SampleRuns regions)
    {
        // Runs are half-open, and runs that only touch are joined: {10, 20} and {20, 30} become
        // {10, 30}. The maximum of the ends matters when one run lies inside another, as {20, 30}
        // in {10, 50}.
        std::sort (regions.begin(), regions.end());
        SampleRuns merged;
        for (const auto& r : regions)
        {
            if (! merged.empty() && r.first <= merged.back().second)
                merged.back().second = std::max (merged.back().second, r.second);
            else
                merged.push_back (r);
        }
        return merged;
    }

    // length samples around p, inside [0, numSamples).
    std::pair<int, int> centredOn (int p, int length, int numSamples)
    {
        // Near the end the start moves back to keep the length: p = 98, length 10 and 100 samples
        // give 93 to 100 first, then 90 to 100. A length beyond numSamples yields the whole
        // signal.
        int start = std::max (0, p - length / 2);
        const int end = std::min (start + length, numSamples);
        start = std::max (0, end - length);
        return { start, end };
    }
} // namespace

LpcDeclickSampleCounts toLpcDeclickSampleCounts (const LpcDeclickSettings& s, double sampleRate)
{
    LpcDeclickSampleCounts c;
    // Made odd so that the window has a middle sample.
    c.floorWindow = std::max (3, toSamples (s.floorWindowMs, sampleRate));
    if (c.floorWindow % 2 == 0)
        ++c.floorWindow;
    c.floorHop = std::max (1, toSamples (s.floorHopMs, sampleRate));
    c.mergeGap = std::max (0, toSamples (s.mergeGapMs, sampleRate));
    c.minRegion = std::max (2, toSamples (s.minRegionMs, sampleRate));
    // The lower bounds keep minRegion <= maxRegion and minRegion <= quietMinRepair, which the
    // growing and widening of regions rely on.
    c.maxRegion = std::max (c.minRegion, toSamples (s.maxRegionMs, sampleRate));
    c.quietMinRepair = std::max (c.minRegion, toSamples (s.quietMinRepairMs, sampleRate));
    c.context = std::max (s.lpcOrder + 1, toSamples (s.contextMs, sampleRate));
    c.taper = std::clamp (s.taperFraction, 0.0, 1.0);
    c.periodicityHalfWindow = std::max (1, toSamples (s.periodicityHalfWindowMs, sampleRate));
    // One millisecond, made odd: 44100 Hz gives 44 and then 45. The minimum of 5 is odd as well.
    c.smoothingLength = (int) std::lround (sampleRate * 0.001);
    if (c.smoothingLength % 2 == 0)
        ++c.smoothingLength;
    c.smoothingLength = std::max (5, c.smoothingLength);
    c.periodicityMinLag = std::max (1, toSamples (s.periodicityMinLagMs, sampleRate));
    c.periodicityMaxLag = toSamples (s.periodicityMaxLagMs, sampleRate);
    return c;
}

SampleRuns rejectPeriodicCandidates (const SampleRuns& candidates, const double* excess, const double* signal, int numSamples, int halfWindow,
                                     int smoothingLength, double maxPeriodicity, int minLag, int maxLag, std::vector<double>* passingScores,
                                     std::vector<double>* droppedScores)
{
    if (passingScores != nullptr)
        passingScores->clear();
    if (droppedScores != nullptr)
        droppedScores->clear();

    // A limit of 1.0 or more switches the test off: all candidates come back unchecked and both
    // score lists stay empty.
    if (maxPeriodicity >= 1.0 || candidates.empty() || excess == nullptr || signal == nullptr || numSamples <= 0)
        return candidates;

    SampleRuns passing;
    for (const auto& [s, e] : candidates)
    {
        // Malformed runs are left out of the result and of both score lists, so passingScores
        // stays in step with the returned runs.
        if (! (s < e) || s < 0 || e > numSamples)
            continue;
        // The periodicity is judged around the sample that stands out most from the floor, not
        // around the middle of the run.
        const int p = indexOfMaxInRange (excess, s, e);
        const double score = computeEnvelopePeriodicity (signal, numSamples, p, halfWindow, smoothingLength, minLag, maxLag);
        // A score equal to the limit is dropped, and so is a NaN score.
        if (maxPeriodicity > score)
        {
            passing.emplace_back (s, e);
            if (passingScores != nullptr)
                passingScores->push_back (score);
        }
        else if (droppedScores != nullptr)
        {
            droppedScores->push_back (score);
        }
    }
    return passing;
}

SampleRuns growCandidatesToRegions (const double* excess, int numSamples, const SampleRuns& runs, double growThresholdDb, int minRegion, int maxRegion)
{
    if (runs.empty() || excess == nullptr || numSamples <= 0)
        return {};

    SampleRuns regions;
    for (const auto& [s, e] : runs)
    {
        if (! (s < e) || s < 0 || e > numSamples)
            continue;
        // Growth starts at the peak and not at the edges of the run, so a region can end up
        // narrower than its run when the excess dips to the threshold in between.
        const int p = indexOfMaxInRange (excess, s, e);
        int a = p;
        while (a > 0 && excess[a - 1] > growThresholdDb)
            --a;
        int b = p;
        while (b + 1 < numSamples && excess[b + 1] > growThresholdDb)
            ++b;

        // b is the last sample inside, so the half-open end is b + 1.
        std::pair<int, int> region { a, b + 1 };
        // Regions that are too short or too long are replaced by one of the limit's length around
        // the peak, which keeps the strongest sample inside.
        if (b - a + 1 < minRegion)
            region = centredOn (p, minRegion, numSamples);
        if (region.second - region.first > maxRegion)
            region = centredOn (p, maxRegion, numSamples);
        regions.push_back (region);
    }
    // Neighbouring peaks can grow into the same stretch. Merging happens after the length limit,
    // so a joined region may be longer than maxRegion.
    return sortAndMerge (std::move (regions));
}

LpcDeclickChannelResult declickChannelLpc (const float* samples, int n, double sampleRate, const LpcDeclickSettings& settings)
{
    LpcDeclickChannelResult result;
    result.samples.assign ((size_t) std::max (n, 0), 0.0);
    // Without input the result is n zeros and no regions.
    if (n <= 0 || samples == nullptr)
        return result;

    const auto c = toLpcDeclickSampleCounts (settings, sampleRate);
    std::vector<double> x (samples, samples + n);

    // Only the band above the split is repaired; the part below is added back untouched.
    std::vector<double> low ((size_t) n, 0.0);
    // y is the signal that gets repaired. With no usable split frequency it is the full signal and
    // low stays zero, so the final sum holds in both cases.
    std::vector<double> y = x;
    if (settings.splitFrequencyHz > 0.0 && settings.splitFrequencyHz < sampleRate / 2.0)
    {
        low = x;
        applyZeroPhaseLowPass (low.data(), n, sampleRate, settings.splitFrequencyHz, settings.splitOrder);
        // Taking the difference instead of a separate high-pass makes the two bands add up to the
        // input again, apart from rounding.
        for (int i = 0; i < n; ++i)
            y[(size_t) i] = x[(size_t) i] - low[(size_t) i];
    }

    // d serves detection only and never reaches the output.
    std::vector<double> d = x;
    if (settings.detectionHighPassHz > 0.0 && settings.detectionHighPassHz < sampleRate / 2.0)
        applyZeroPhaseHighPass (d.data(), n, sampleRate, settings.detectionHighPassHz, settings.detectionHighPassOrder);
    // Masked samples are zeroed after filtering, so the filter does not ring at the edges of the
    // mask. The zeros also enter the floor computed from r.
    if (! settings.excludeMask.empty())
        for (int i = 0; i < n; ++i)
            if (atOrLast (settings.excludeMask, i) != 0)
                d[(size_t) i] = 0.0;
    std::vector<double> r ((size_t) n);
    for (int i = 0; i < n; ++i)
        r[(size_t) i] = std::abs (d[(size_t) i]);

    // The floor.
    static constexpr double table[] = { 90.0, 93.0, 95.0, 97.0, 99.0 };
    const bool withCurve = ! settings.percentileCurve.empty();
    // With a percentile curve, floors for all five table percentiles are computed once and blended
    // per sample below; otherwise the single fixed percentile is enough.
    std::vector<std::vector<double>> curves;
    if (withCurve)
        curves = computeRunningPercentiles (r.data(), n, c.floorWindow, table, 5, c.floorHop, 1024, 1.0e-6, 1.0);
    else
        curves = computeRunningPercentiles (r.data(), n, c.floorWindow, &settings.floorPercentile, 1, c.floorHop, 1024, 1.0e-6, 1.0);

    std::vector<double> F ((size_t) n);
    std::vector<double> excess ((size_t) n);
    std::vector<std::uint8_t> detected ((size_t) n, 0);

    for (int i = 0; i < n; ++i)
    {
        bool detectable = true;
        if (withCurve)
        {
            const double P = atOrLast (settings.percentileCurve, i);
            // A percentile of 100 or more turns detection off at this sample. The floor is still
            // filled in because the excess and the region levels need it.
            if (P >= 100.0)
            {
                F[(size_t) i] = curves[4][(size_t) i];
                detectable = false;
            }
            else
            {
                // Interpolates between the two nearest floors: P = 96 stops at k = 3, and (96 -
                // 95) / (97 - 95) = 0.5 lands halfway between the 95 and 97 floors. Below 90 or
                // above 99 the outermost floor is used.
                int k = 0;
                while (k < 5 && table[k] < P)
                    ++k;
                if (k == 0)
                    F[(size_t) i] = curves[0][(size_t) i];
                else if (k == 5)
                    F[(size_t) i] = curves[4][(size_t) i];
                else
                {
                    const double lower = curves[(size_t) (k - 1)][(size_t) i], upper = curves[(size_t) k][(size_t) i];
                    F[(size_t) i] = lower + (P - table[k - 1]) / (table[k] - table[k - 1]) * (upper - lower);
                }
            }
        }
        else
        {
            F[(size_t) i] = curves[0][(size_t) i];
        }

        const double offset = settings.thresholdOffsetCurveDb.empty() ? settings.thresholdOffsetDb : atOrLast (settings.thresholdOffsetCurveDb, i);
        // The offset is in decibels of amplitude: 6 dB raises the floor by a factor of about 2.
        const double threshold = F[(size_t) i] * std::pow (10.0, offset / 20.0);
        if (detectable && r[(size_t) i] > threshold)
        {
            detected[(size_t) i] = 1;
            ++result.detectedSampleCount;
        }
        // Measured against the bare floor without the offset, so growThresholdDb is relative to
        // the floor and not to the detection threshold. The bound of 1.0e-10, or -200 dB, avoids
        // the logarithm of zero.
        excess[(size_t) i] = 20.0 * std::log10 (std::max (r[(size_t) i], 1.0e-10)) - 20.0 * std::log10 (std::max (F[(size_t) i], 1.0e-10));
    }

    const auto candidates = findMaskRuns (detected.data(), n, c.mergeGap);
    result.candidateCount = (int) candidates.size();
    const auto passing = rejectPeriodicCandidates (candidates, excess.data(), d.data(), n, c.periodicityHalfWindow, c.smoothingLength,
                                                   settings.maxPeriodicity, c.periodicityMinLag, c.periodicityMaxLag, nullptr, nullptr);
    result.acceptedCandidateCount = (int) passing.size();
    result.rejectedCandidateCount = result.candidateCount - result.acceptedCandidateCount;

    auto regions = growCandidatesToRegions (excess.data(), n, passing, settings.growThresholdDb, c.minRegion, c.maxRegion);

    // Quiet surroundings need longer repairs than loud ones.
    for (auto& region : regions)
    {
        const auto [s, e] = region;
        const double level = maxInRange (F, s, e);
        const double w = softThresholdMask (level, settings.loudThresholdDb, settings.loudWidthDb);
        // Blends the two minimum lengths by weight: with quietMinRepair 200, minRegion 40 and w =
        // 0.25, L = 150 + 10 = 160 samples.
        const int L = (int) std::lround ((1.0 - w) * c.quietMinRepair + w * c.minRegion);
        if (e - s < L)
            region = centredOn (indexOfMaxInRange (excess.data(), s, e), L, n);
    }
    // Widened regions may overlap again. They must be disjoint and in order here, or the loop
    // below would repair some samples twice.
    regions = sortAndMerge (std::move (regions));

    for (const auto& [s, e] : regions)
    {
        const double level = maxInRange (F, s, e);
        LpcDeclickRegion record;
        record.start = s;
        record.end = e;
        record.floorLevelDb = (float) (20.0 * std::log10 (std::max (level, 1.0e-10)));
        record.mix = (float) softThresholdMask (level, settings.loudThresholdDb, settings.loudWidthDb);

        // y is repaired in place, so a later region is predicted from a signal that already holds
        // the earlier repairs.
        auto prediction = interpolateGapLsar (y.data(), n, s, e, c.context, settings.lpcOrder);
        // A prediction of the wrong length counts as a failure. The region's own samples then
        // stand in for it and go through the same blend.
        record.repaired = (int) prediction.size() == e - s && e - s >= 1;
        if (! record.repaired)
            prediction.assign (y.begin() + s, y.begin() + e);

        const auto taper = makeTukeyWindow (e - s, c.taper);
        const double mix = record.mix;
        for (int j = 0; j < e - s; ++j)
        {
            auto& sample = y[(size_t) (s + j)];
            // Where the taper is 0 the sample stays as it is; where it is 1 it becomes the
            // prediction times mix. In between the two are cross-faded, which avoids a step at the
            // region's edges.
            sample = mix * taper[(size_t) j] * prediction[(size_t) j] + (1.0 - taper[(size_t) j]) * sample;
        }
        result.regions.push_back (record);
    }

    for (int i = 0; i < n; ++i)
        result.samples[(size_t) i] = y[(size_t) i] + low[(size_t) i];
    return result;
}

LpcDeclickResult declickLpc (const juce::AudioBuffer<float>& buffer, double sampleRate, const LpcDeclickSettings& settings)
{
    LpcDeclickResult result;
    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    result.audio.setSize (channels, n);
    result.audio.clear();

    // Every list in the result gets one entry per channel, in channel order.
    for (int ch = 0; ch < channels; ++ch)
    {
        auto channel = declickChannelLpc (buffer.getReadPointer (ch), n, sampleRate, settings);
        auto* out = result.audio.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            out[i] = (float) channel.samples[(size_t) i];
        result.regions.push_back (std::move (channel.regions));
        result.detectedSampleCounts.push_back (channel.detectedSampleCount);
        result.acceptedCandidateCounts.push_back (channel.acceptedCandidateCount);
        result.candidateCounts.push_back (channel.candidateCount);
        result.rejectedCandidateCounts.push_back (channel.rejectedCandidateCount);
    }
    return result;
}

void declickLpcInPlace (juce::AudioBuffer<float>& buffer, double sampleRate, const LpcDeclickSettings& settings)
{
    // The result is complete before the buffer is written, so detection and repair read only
    // original input.
    const auto result = declickLpc (buffer, sampleRate, settings);
    const int channels = std::min (buffer.getNumChannels(), result.audio.getNumChannels());
    const int n = std::min (buffer.getNumSamples(), result.audio.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, result.audio, ch, 0, n);
}

LpcDeclickCalibration calibrateLpcDeclick (const juce::AudioBuffer<float>& buffer, double sampleRate, const LpcDeclickSettings& settings)
{
    LpcDeclickCalibration calibration;
    const int n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() <= 0 || sampleRate <= 0.0)
        return calibration;

    // Rates refer to the audio outside the mask. If everything is masked, the time is zero and the
    // calibration is returned without being marked valid.
    int active = n;
    if (! settings.excludeMask.empty())
    {
        active = 0;
        for (int i = 0; i < n; ++i)
            if (atOrLast (settings.excludeMask, i) == 0)
                ++active;
    }
    const double seconds = active / sampleRate;
    if (seconds <= 0.0)
        return calibration;

    // A percentile curve would override the fixed percentile that the loop varies, so it is
    // removed. The offset curve goes too, leaving the constant thresholdOffsetDb.
    auto copy = settings;
    copy.percentileCurve.clear();
    copy.thresholdOffsetCurveDb.clear();

    static constexpr double table[] = { 90.0, 93.0, 95.0, 97.0, 99.0 };
    double rates[5] = {};
    // Each step is a full declick of the buffer, so calibrating costs five complete passes.
    for (int t = 0; t < 5; ++t)
    {
        copy.floorPercentile = table[t];
        const auto result = declickLpc (buffer, sampleRate, copy);
        size_t regions = 0;
        for (const auto& list : result.regions)
            regions += list.size();
        // Regions of all channels are added up: 30 regions in 20 active seconds make 90 per
        // minute, and a click present in both channels of a stereo buffer counts twice.
        rates[t] = (double) regions / seconds * 60.0;
    }

    // The bound keeps a rate of zero usable in the logarithm.
    const auto l = [] (double v) { return std::log (std::max (v, 1.0e-6)); };
    const auto percentileFor = [&] (double target)
    {
        // Targets outside the measured rates get the nearest end of the table instead of an
        // extrapolated percentile.
        if (target >= rates[0])
            return 90.0;
        if (target <= rates[4])
            return 99.0;
        for (int t = 0; t < 4; ++t)
        {
            // Takes the first pair of neighbouring rates that encloses the target, so the lower
            // percentile wins if the rates do not fall steadily.
            if (rates[t] >= target && target >= rates[t + 1])
            {
                // Interpolates on the logarithm of the rate: with 200 per minute at 90 and 50 at
                // 93, a target of 100 lies halfway and gives 91.5. Equal logarithms are caught
                // first because they would divide by zero.
                const double l1 = l (rates[t]), l2 = l (rates[t + 1]);
                if (l1 == l2)
                    return table[t];
                return table[t] + (l1 - l (target)) / (l1 - l2) * (table[t + 1] - table[t]);
            }
        }
        return 99.0;
    };

    calibration.percentileFor50 = percentileFor (50.0);
    calibration.percentileFor100 = percentileFor (100.0);
    calibration.percentileFor250 = percentileFor (250.0);
    calibration.percentileFor400 = percentileFor (400.0);
    calibration.valid = true;
    return calibration;
}
} // namespace qv_dsp
