#include "SibilanceCutFilter.h"

#include <algorithm>
#include <cmath>

namespace qv_dsp
{
std::vector<float> interpolateFrameCurve (const std::vector<double>& frameTimes, const std::vector<float>& values, int numSamples,
                                          double sampleRate)
{
    std::vector<float> curve ((size_t) std::max (0, numSamples), 0.0f);
    const auto frames = (int) std::min (frameTimes.size(), values.size());
    if (frames == 0 || numSamples <= 0)
        return curve;
    if (frames == 1 || ! (sampleRate > 0.0))
    {
        std::fill (curve.begin(), curve.end(), values[0]);
        return curve;
    }

    int i = 0;
    for (int k = 0; k < numSamples; ++k)
    {
        const auto t = k / sampleRate;
        while (i < frames - 2 && t >= frameTimes[(size_t) i + 1])
            ++i;
        const auto span = frameTimes[(size_t) i + 1] - frameTimes[(size_t) i];
        // Two frames at one time would divide by zero; the earlier value then holds.
        const auto fraction = span != 0.0 ? (float) ((t - frameTimes[(size_t) i]) / span) : 0.0f;
        curve[(size_t) k] = fraction * (values[(size_t) i + 1] - values[(size_t) i]) + values[(size_t) i];
    }
    return curve;
}

void processTimeVaryingBiquad (float* samples, int numSamples, const float* b0, const float* b1, const float* b2, const float* a1,
                               const float* a2, int segmentLength) noexcept
{
    if (numSamples < 1)
        return;
    segmentLength = std::max (1, segmentLength);
    float s1 = 0.0f, s2 = 0.0f;
    for (int start = 0; start < numSamples; start += segmentLength)
    {
        const auto end = std::min (numSamples, start + segmentLength);
        const auto m = (start + end) / 2;
        const auto c0 = b0[m], c1 = b1[m], c2 = b2[m], d1 = a1[m], d2 = a2[m];
        for (int k = start; k < end; ++k)
        {
            const auto x = samples[k];
            const auto y = c0 * x + s1;
            s1 = c1 * x - d1 * y + s2;
            s2 = c2 * x - d2 * y;
            samples[k] = y;
        }
    }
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

    auto frequency = interpolateFrameCurve (analysis.timesSeconds, analysis.frequencyHz, n, sampleRate);
    auto gain = interpolateFrameCurve (analysis.timesSeconds, analysis.gainDb, n, sampleRate);
    auto q = interpolateFrameCurve (analysis.timesSeconds, analysis.q, n, sampleRate);

    const auto size = (size_t) n;
    std::vector<float> b0 (size), b1 (size), b2 (size), a1 (size), a2 (size);
    const auto fs = (float) sampleRate;
    const auto twoPi = 6.2831855f;
    for (size_t k = 0; k < size; ++k)
    {
        const auto f = frequency[k] < minFrequencyHz ? minFrequencyHz : std::min (maxFrequencyHz, frequency[k]);
        const auto g = std::clamp (gain[k] * 0.5f, -0.5f * maxCutDb, 0.0f);
        const auto a = std::pow (10.0f, g / 40.0f);

        if (useHighShelf == 1)
        {
            const auto corner = std::max (minShelfFrequencyHz, f * std::pow (2.0f, -shelfOctavesBelow));
            const auto w = twoPi * corner / fs;
            const auto c = std::cos (w);
            const auto beta = std::sin (w) * std::sqrt (a) * 1.4142135f;
            const auto a0 = (a + 1.0f) - (a - 1.0f) * c + beta;
            b0[k] = a * ((a + 1.0f) + (a - 1.0f) * c + beta) / a0;
            b1[k] = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c) / a0;
            b2[k] = a * ((a + 1.0f) + (a - 1.0f) * c - beta) / a0;
            a1[k] = 2.0f * ((a - 1.0f) - (a + 1.0f) * c) / a0;
            a2[k] = ((a + 1.0f) - (a - 1.0f) * c - beta) / a0;
        }
        else
        {
            const auto qk = q[k] < minQ ? minQ : std::min (maxQ, q[k]);
            const auto w = twoPi * f / fs;
            const auto alpha = std::sin (w) / (2.0f * qk);
            const auto a0 = 1.0f + alpha / a;
            b0[k] = (1.0f + alpha * a) / a0;
            b1[k] = -2.0f * std::cos (w) / a0;
            b2[k] = (1.0f - alpha * a) / a0;
            a1[k] = b1[k];
            a2[k] = (1.0f - alpha / a) / a0;
        }
    }

    const std::vector<float> rb0 (b0.rbegin(), b0.rend()), rb1 (b1.rbegin(), b1.rend()), rb2 (b2.rbegin(), b2.rend()),
        ra1 (a1.rbegin(), a1.rend()), ra2 (a2.rbegin(), a2.rend());
    const auto segment = std::max (1, (int) updateIntervalSamples);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c);
        processTimeVaryingBiquad (data, n, b0.data(), b1.data(), b2.data(), a1.data(), a2.data(), segment);
        std::reverse (data, data + n);
        processTimeVaryingBiquad (data, n, rb0.data(), rb1.data(), rb2.data(), ra1.data(), ra2.data(), segment);
        std::reverse (data, data + n);
    }
}
} // namespace qv_dsp
