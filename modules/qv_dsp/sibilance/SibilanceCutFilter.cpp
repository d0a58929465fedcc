#include "SibilanceCutFilter.h"

#include <algorithm>
#include <cmath>

#include <qv_util/misc/ParallelFor.h>

namespace qv_dsp
{
namespace
{
    /** Reads a per-frame curve, linearly interpolated, at sample indices that never go back. */
    class FrameCurveReader
    {
    public:
        FrameCurveReader (const std::vector<double>& times, const std::vector<float>& curve, double rate)
            : frameTimes (times), values (curve), sampleRate (rate), frames ((int) std::min (times.size(), curve.size()))
        {
        }

        float at (int k) noexcept
        {
            if (frames == 0)
                return 0.0f;
            if (frames == 1 || ! (sampleRate > 0.0))
                return values[0];
            const auto t = k / sampleRate;
            while (i < frames - 2 && t >= frameTimes[(size_t) i + 1])
                ++i;
            const auto span = frameTimes[(size_t) i + 1] - frameTimes[(size_t) i];
            // Two frames at one time would divide by zero; the earlier value then holds.
            const auto fraction = span != 0.0 ? (float) ((t - frameTimes[(size_t) i]) / span) : 0.0f;
            return fraction * (values[(size_t) i + 1] - values[(size_t) i]) + values[(size_t) i];
        }

    private:
        const std::vector<double>& frameTimes;
        const std::vector<float>& values;
        double sampleRate;
        int frames;
        int i = 0;
    };

    struct Coefficients
    {
        float b0, b1, b2, a1, a2;
    };

    /** The biquad over samples first, first + step, ... (step 1 forward, -1 backward), in
        segments of segmentLength counted from the first; coefficientsOf (segment, middle)
        gives a segment's coefficients, middle being the segment's middle in that order. */
    template <typename CoefficientsOf>
    void runSegmentedBiquad (float* first, int numSamples, int step, int segmentLength, CoefficientsOf&& coefficientsOf) noexcept
    {
        float s1 = 0.0f, s2 = 0.0f;
        for (int start = 0, segment = 0; start < numSamples; start += segmentLength, ++segment)
        {
            const auto end = std::min (numSamples, start + segmentLength);
            const Coefficients c = coefficientsOf (segment, (start + end) / 2);
            auto* x = first + (std::ptrdiff_t) start * step;
            for (int k = start; k < end; ++k, x += step)
            {
                const auto in = *x;
                const auto y = c.b0 * in + s1;
                s1 = c.b1 * in - c.a1 * y + s2;
                s2 = c.b2 * in - c.a2 * y;
                *x = y;
            }
        }
    }
} // namespace

std::vector<float> interpolateFrameCurve (const std::vector<double>& frameTimes, const std::vector<float>& values, int numSamples,
                                          double sampleRate)
{
    std::vector<float> curve ((size_t) std::max (0, numSamples), 0.0f);
    FrameCurveReader reader (frameTimes, values, sampleRate);
    for (int k = 0; k < numSamples; ++k)
        curve[(size_t) k] = reader.at (k);
    return curve;
}

void processTimeVaryingBiquad (float* samples, int numSamples, const float* b0, const float* b1, const float* b2, const float* a1,
                               const float* a2, int segmentLength) noexcept
{
    if (numSamples < 1)
        return;
    runSegmentedBiquad (samples, numSamples, 1, std::max (1, segmentLength),
                        [&] (int, int m) { return Coefficients { b0[m], b1[m], b2[m], a1[m], a2[m] }; });
}

void reverseChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c); // also marks the buffer as not clear
        std::reverse (data, data + n);
    }
}

void SibilanceCutFilter::apply (juce::AudioBuffer<float>& buffer, double sampleRate, const SibilanceAnalysis& analysis) const
{
    const auto n = buffer.getNumSamples();
    const auto frames = analysis.timesSeconds.size();
    if (n <= 0 || frames == 0 || ! (sampleRate > 0.0))
        return;
    // Curves of another length than the frame times would be read past their end.
    if (analysis.frequencyHz.size() != frames || analysis.q.size() != frames || analysis.gainDb.size() != frames)
        return;

    const auto fs = (float) sampleRate;
    const auto twoPi = 6.2831855f;
    const auto coefficientsFor = [&] (float frequency, float gainDb, float qValue)
    {
        Coefficients k;
        const auto f = frequency < minFrequencyHz ? minFrequencyHz : std::min (maxFrequencyHz, frequency);
        const auto g = std::clamp (gainDb * 0.5f, -0.5f * maxCutDb, 0.0f);
        const auto a = std::pow (10.0f, g / 40.0f);

        if (useHighShelf == 1)
        {
            const auto corner = std::max (minShelfFrequencyHz, f * std::pow (2.0f, -shelfOctavesBelow));
            const auto w = twoPi * corner / fs;
            const auto c = std::cos (w);
            const auto beta = std::sin (w) * std::sqrt (a) * 1.4142135f;
            const auto a0 = (a + 1.0f) - (a - 1.0f) * c + beta;
            k.b0 = a * ((a + 1.0f) + (a - 1.0f) * c + beta) / a0;
            k.b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c) / a0;
            k.b2 = a * ((a + 1.0f) + (a - 1.0f) * c - beta) / a0;
            k.a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * c) / a0;
            k.a2 = ((a + 1.0f) - (a - 1.0f) * c - beta) / a0;
        }
        else
        {
            const auto qk = qValue < minQ ? minQ : std::min (maxQ, qValue);
            const auto w = twoPi * f / fs;
            const auto alpha = std::sin (w) / (2.0f * qk);
            const auto a0 = 1.0f + alpha / a;
            k.b0 = (1.0f + alpha * a) / a0;
            k.b1 = -2.0f * std::cos (w) / a0;
            k.b2 = (1.0f - alpha * a) / a0;
            k.a1 = k.b1;
            k.a2 = (1.0f - alpha / a) / a0;
        }
        return k;
    };

    // The filter reads its coefficients only at the middle of each segment: they are worked
    // out there alone, for the forward pass and for the backward one (whose segments are
    // counted from the end), each from the curves read at ascending samples.
    const auto segment = std::max (1, (int) updateIntervalSamples);
    const auto segments = (n + segment - 1) / segment;
    const auto middleOf = [&] (int s) { return (s * segment + std::min (n, (s + 1) * segment)) / 2; };
    std::vector<Coefficients> forward ((size_t) segments), backward ((size_t) segments);
    {
        FrameCurveReader frequency (analysis.timesSeconds, analysis.frequencyHz, sampleRate),
            gain (analysis.timesSeconds, analysis.gainDb, sampleRate), q (analysis.timesSeconds, analysis.q, sampleRate);
        for (int s = 0; s < segments; ++s)
        {
            const auto k = middleOf (s);
            forward[(size_t) s] = coefficientsFor (frequency.at (k), gain.at (k), q.at (k));
        }
    }
    {
        FrameCurveReader frequency (analysis.timesSeconds, analysis.frequencyHz, sampleRate),
            gain (analysis.timesSeconds, analysis.gainDb, sampleRate), q (analysis.timesSeconds, analysis.q, sampleRate);
        for (int s = segments; --s >= 0;)
        {
            const auto k = n - 1 - middleOf (s);
            backward[(size_t) s] = coefficientsFor (frequency.at (k), gain.at (k), q.at (k));
        }
    }

    // The channels run side by side; their pointers are taken here, as taking one marks the
    // buffer as not clear.
    const auto channels = buffer.getNumChannels();
    std::vector<float*> channelData ((size_t) channels);
    for (int c = 0; c < channels; ++c)
        channelData[(size_t) c] = buffer.getWritePointer (c);
    qv_util::parallelFor (channels, channels, [&] (int c)
    {
        auto* data = channelData[(size_t) c];
        runSegmentedBiquad (data, n, 1, segment, [&] (int s, int) { return forward[(size_t) s]; });
        runSegmentedBiquad (data + n - 1, n, -1, segment, [&] (int s, int) { return backward[(size_t) s]; });
    });
}
} // namespace qv_dsp
