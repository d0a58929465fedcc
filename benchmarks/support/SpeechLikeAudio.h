#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace qv_bench
{
struct SpeechLikeOptions
{
    bool pauses = false; // near silence for 0.6 s of every 4 s
    bool clicks = false; // a 6-sample mouth click every 24000 samples
};

/** Speech-like test audio: a voiced tone with a wandering pitch and its harmonics, breath
    noise and syllables of about 200 ms, the second channel 0.9 of the first. The same seed
    every call, so every run measures the same audio. */
inline juce::AudioBuffer<float> speechLike (double seconds, double rate, int channels, SpeechLikeOptions options)
{
    const auto n = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (channels, n);
    juce::Random random (2024);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const auto t = i / rate;
        const auto pitch = 140.0 + 30.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.7 * t);
        phase += 2.0 * juce::MathConstants<double>::pi * pitch / rate;
        const auto syllable = std::max (0.0, std::sin (2.0 * juce::MathConstants<double>::pi * 2.5 * t));
        const auto pause = options.pauses && std::fmod (t, 4.0) > 3.4 ? 0.02 : 1.0;
        double voiced = 0.0;
        for (int h = 1; h <= 12; ++h)
            voiced += std::sin (h * phase) / h;
        auto value = (float) (pause * syllable * (0.2 * voiced + 0.03 * (random.nextDouble() * 2.0 - 1.0)));
        if (options.clicks && i % 24000 < 6)
            value += 0.4f * (i % 2 == 0 ? 1.0f : -1.0f);
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, value * (ch == 0 ? 1.0f : 0.9f));
    }
    return buffer;
}
} // namespace qv_bench
