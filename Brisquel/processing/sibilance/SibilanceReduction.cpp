/*
 * Turns sibilance regions into a per-frame cut curve and applies such curves to audio. The builder
 * starts from a copy of the analysis with its gains zeroed and lets each region paint its frames,
 * by the level path (one flat cut with ramps in time) or the spectral path (the analysed gains,
 * weighted and faded by frame). Where regions overlap the deeper cut stays; cuts are not added.
 * The apply step runs the filter first and the plain gain second, each only if its curve holds a
 * cut.
 */
#include "SibilanceReduction.h"

#include "SibilanceDetection.h"

#include <qv_dsp/sibilance/SibilanceCutFilter.h>

#include <algorithm>
#include <cmath>

namespace
{
// Starts from 0, so an empty range or one without cuts gives 0, never a positive gain.
float deepest (const qv_dsp::SibilanceAnalysis& a, juce::Range<int> frames)
{
    float value = 0.0f;
    for (int k = frames.getStart(); k < frames.getEnd(); ++k)
        value = juce::jmin (value, a.gainDb[static_cast<size_t> (k)]);
    return value;
}

int ceilFrame (double t, double hop)
{
    // The bounds are tested on the double because casting one outside the int range is undefined.
    // Times before the chunk start give frame 0.
    const auto f = std::ceil (t / hop);
    return f <= 0.0 ? 0 : (f >= 2.0e9 ? 2000000000 : static_cast<int> (f));
}

// An unusable record has no frames and so no cut, which also keeps the gain loop below from
// dividing by a hop of 0.
bool hasCut (const qv_dsp::SibilanceAnalysis& curve)
{
    const auto count = getSibilanceFrameCount (curve);
    for (int k = 0; k < count; ++k)
        if (curve.gainDb[static_cast<size_t> (k)] < 0.0f)
            return true;
    return false;
}

void paintLevelRegion (qv_dsp::SibilanceAnalysis& curve, const qv_dsp::SibilanceAnalysis& analysis,
                       const SibilanceReductionRegion& region, int t, float limit)
{
    const auto hop = getSibilanceFrameHop (analysis);
    const auto count = getSibilanceFrameCount (analysis);
    // The weight multiplies a gain in dB: -20 dB times 1 with a limit of 12 gives -12 dB.
    const auto g = juce::jlimit (-limit, 0.0f, region.analysisGainDb * region.reductionDb);
    const auto f = region.frequencyHz > 0.0f ? region.frequencyHz : analysis.frequencyHz[static_cast<size_t> (t)];

    // An open start ramps in over the 10 ms before the region; an open end ramps out over 5 ms
    // centred on the region's end. With 5 ms frames and a region of 0.1 to 0.2 s, frames 19 (0.095
    // s) and 40 (0.2 s) both get half of g.
    const auto s0 = region.joinStart ? region.start : region.start - 0.01;
    const auto e0 = region.joinEnd ? region.end : region.end + 0.0025;
    const auto first = ceilFrame (s0, hop);
    // Exclusive end, capped at count so that the writes below stay inside the vectors.
    const auto end = juce::jmin (count, juce::jmax (ceilFrame (region.start, hop), juce::jmin (count, ceilFrame (juce::jmax (e0, region.start), hop))));

    for (int i = first; i < end; ++i)
    {
        const auto time = i * hop;
        double a = 1.0;
        if (! region.joinStart)
        {
            const auto x = time - s0;
            a = x >= 0.01 ? 1.0 : (x <= 0.0 ? 0.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x / 0.01));
        }
        if (! region.joinEnd)
        {
            const auto y = e0 - time;
            a *= y >= 0.005 ? 1.0 : (y <= 0.0 ? 0.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * y / 0.005));
        }

        const auto value = static_cast<float> (a) * g;
        auto& current = curve.gainDb[static_cast<size_t> (i)];
        // Gain, frequency and Q change together and only for a strictly deeper cut, so a weaker
        // level region leaves the frame as it was.
        if (value < current)
        {
            current = value;
            curve.frequencyHz[static_cast<size_t> (i)] = f;
            curve.q[static_cast<size_t> (i)] = analysis.q[static_cast<size_t> (t)];
        }
    }
}
} // namespace

qv_dsp::SibilanceAnalysis buildSibilanceReduction (const qv_dsp::SibilanceAnalysis& analysis,
                                                   const std::vector<SibilanceReductionRegion>& regions, float limit)
{
    auto curve = analysis;
    // Frames outside the regions keep their analysed frequency and Q but lose their analysed cut.
    std::fill (curve.gainDb.begin(), curve.gainDb.end(), 0.0f);
    const auto count = getSibilanceFrameCount (analysis);
    if (count == 0)
        return curve;

    const auto reducedBelowClear = [&analysis] (int k) { return analysis.gainDb[static_cast<size_t> (k)] < -0.5f; };
    const auto pi = juce::MathConstants<double>::pi;

    for (const auto& region : regions)
    {
        const auto frames = getSibilanceFrameRange (analysis, { region.start, juce::jmax (region.start, region.end) });
        // The negated comparison also skips a NaN weight.
        if (frames.isEmpty() || ! (region.reductionDb > 0.0f))
            continue;

        const auto j0 = frames.getStart();
        const auto j1 = frames.getEnd();
        const auto shallow = region.userAdded && deepest (analysis, frames) > -3.0f;
        float median = 0.0f;
        if (shallow)
        {
            std::vector<float> values (analysis.peakFrequencyHz.begin() + j0, analysis.peakFrequencyHz.begin() + j1);
            // With an even count this is the upper middle value: 6015 for 6010 to 6019.
            // nth_element reorders its input, hence the copy.
            const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
            std::nth_element (values.begin(), middle, values.end());
            median = *middle;
        }

        const auto r = deepest (analysis, frames);
        // r comes from these same floats, so the exact comparison can find it; on a tie the first
        // frame wins.
        auto t = j0;
        for (int k = j0; k < j1; ++k)
            if (analysis.gainDb[static_cast<size_t> (k)] == r)
            {
                t = k;
                break;
            }

        if (region.levelMethod)
        {
            paintLevelRegion (curve, analysis, region, t, limit);
            continue;
        }

        // An edge fades if it is flagged or if the analysis still cuts by more than 0.5 dB in the
        // frame just outside, where the cut would otherwise begin or stop abruptly. Joined edges
        // keep full depth so that the two pieces meet.
        const auto fadeIn = ! shallow && ! region.joinStart && (region.edgeFlags.first || (j0 > 0 && reducedBelowClear (j0 - 1)));
        const auto fadeOut = ! shallow && ! region.joinEnd && (region.edgeFlags.second || (j1 < count && reducedBelowClear (j1)));

        for (int k = j0; k < j1; ++k)
        {
            double w = 1.0;
            // Measured at frame centres, so the two outermost frames get about 0.146 and 0.854 of
            // the cut. In regions under four frames both fades can meet in one frame and multiply.
            const auto x = k - j0 + 0.5;
            if (fadeIn && x < 2.0)
                w = 0.5 - 0.5 * std::cos (pi * x / 2.0);
            const auto y = j1 - k - 1 + 0.5;
            if (fadeOut && y < 2.0)
                w *= 0.5 - 0.5 * std::cos (pi * y / 2.0);

            auto v = analysis.gainDb[static_cast<size_t> (k)];
            if (shallow)
            {
                // A raised-cosine arch replaces the analysed gains: over ten frames it runs from
                // about -0.15 dB at the edges to -5.85 dB in the middle, before the weight.
                v = static_cast<float> (-6.0 * (0.5 - 0.5 * std::cos (2.0 * pi * (k - j0 + 0.5) / (j1 - j0))));
                curve.frequencyHz[static_cast<size_t> (k)] = median;
                curve.q[static_cast<size_t> (k)] = 2.0f;
            }
            else if (((region.edgeFlags.first && k <= t) || (region.edgeFlags.second && k >= t)) && v > r)
            {
                // From a flagged edge to the deepest frame the cut is held at full depth, with
                // that frame's frequency and Q.
                v = r;
                curve.frequencyHz[static_cast<size_t> (k)] = analysis.frequencyHz[static_cast<size_t> (t)];
                curve.q[static_cast<size_t> (k)] = analysis.q[static_cast<size_t> (t)];
            }

            const auto value = juce::jlimit (-limit, 0.0f, static_cast<float> (v * region.reductionDb * w));
            auto& current = curve.gainDb[static_cast<size_t> (k)];
            current = juce::jmin (current, value);
        }
    }
    return curve;
}

void applySibilanceReduction (juce::AudioBuffer<float>& buffer, double sampleRate, const qv_dsp::SibilanceAnalysis& spectralCurve,
                              const qv_dsp::SibilanceAnalysis& levelCurve, bool levelMethod)
{
    if (! (sampleRate > 0.0) || buffer.getNumSamples() == 0)
        return;

    // 0.45 of the rate stays below Nyquist. At 8000 Hz top is 3600, so a spectral method returns
    // before either curve is applied.
    const auto top = juce::jmin (0.45 * sampleRate, 15000.0);
    if (! levelMethod && top < 5000.0)
        return;

    if (hasCut (spectralCurve))
    {
        qv_dsp::SibilanceCutFilter filter;
        filter.minFrequencyHz = levelMethod ? 2500.0f : 4000.0f;
        filter.maxFrequencyHz = levelMethod ? static_cast<float> (0.45 * sampleRate) : static_cast<float> (juce::jmax (top, 4000.0));
        filter.minQ = 1.5f;
        filter.maxQ = 8.0f;
        filter.maxCutDb = 24.0f;
        filter.updateIntervalSamples = 64;
        filter.useHighShelf = levelMethod ? 1 : 0;
        filter.shelfOctavesBelow = levelMethod ? 1.75f : 0.5f;
        filter.minShelfFrequencyHz = levelMethod ? 2500.0f : 0.0f;
        filter.apply (buffer, sampleRate, spectralCurve);
    }

    if (hasCut (levelCurve))
    {
        const auto count = getSibilanceFrameCount (levelCurve);
        const auto hop = getSibilanceFrameHop (levelCurve);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            // Frame i stands at i * hop and gains are interpolated in dB: with a 10 ms hop, 15 ms
            // gives p = 1.5, so frames of -4 and -8 dB yield -6 dB. Past the last frame its value
            // is held.
            const auto p = static_cast<double> (n) / sampleRate / hop;
            const auto i = juce::jlimit (0, count - 1, static_cast<int> (p));
            const auto f = static_cast<float> (juce::jlimit (0.0, 1.0, p - i));
            const auto vi = levelCurve.gainDb[static_cast<size_t> (i)];
            const auto c = vi + (levelCurve.gainDb[static_cast<size_t> (juce::jmin (i + 1, count - 1))] - vi) * f;
            if (c >= 0.0f)
                continue;
            const auto gain = c <= -100.0f ? 0.0f : std::pow (10.0f, c / 20.0f);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.getWritePointer (ch)[n] *= gain;
        }
    }
}
