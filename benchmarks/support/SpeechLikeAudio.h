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

/** Speech-like test audio made block by block: a voiced tone with a wandering pitch and its
    harmonics, breath noise and syllables of about 200 ms, the second channel 0.9 of the first.
    The same seed every time, so every run measures the same audio; long recordings can be
    written out without holding them whole. */
class SpeechLikeGenerator
{
public:
    SpeechLikeGenerator (double sampleRate, SpeechLikeOptions optionsToUse) : rate (sampleRate), options (optionsToUse) {}

    /** Fills every channel of samples [start, start + count) of buffer with the next samples. */
    void fill (juce::AudioBuffer<float>& buffer, int start, int count)
    {
        constexpr auto twoPi = 2.0 * juce::MathConstants<double>::pi;
        for (int i = start; i < start + count; ++i, ++position)
        {
            const auto t = (double) position / rate;
            const auto pitch = 140.0 + 30.0 * std::sin (twoPi * 0.7 * t);
            phase += twoPi * pitch / rate;
            const auto syllable = std::max (0.0, std::sin (twoPi * 2.5 * t));
            const auto pause = options.pauses && std::fmod (t, 4.0) > 3.4 ? 0.02 : 1.0;

            // sin (h x) by the recurrence sin (h x) = 2 cos (x) sin ((h - 1) x) - sin ((h - 2) x).
            const auto s1 = std::sin (phase);
            const auto twoCos = 2.0 * std::cos (phase);
            double previous = 0.0, current = s1, voiced = s1;
            for (int h = 2; h <= 12; ++h)
            {
                const auto next = twoCos * current - previous;
                previous = current;
                current = next;
                voiced += current / h;
            }

            auto value = (float) (pause * syllable * (0.2 * voiced + 0.03 * (random.nextDouble() * 2.0 - 1.0)));
            if (options.clicks && position % 24000 < 6)
                value += 0.4f * (position % 2 == 0 ? 1.0f : -1.0f);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, value * (ch == 0 ? 1.0f : 0.9f));
        }
    }

private:
    double rate;
    SpeechLikeOptions options;
    juce::Random random { 2024 };
    double phase = 0.0;
    juce::int64 position = 0;
};

/** A whole buffer of speech-like audio (see SpeechLikeGenerator). */
inline juce::AudioBuffer<float> speechLike (double seconds, double rate, int channels, SpeechLikeOptions options)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
    SpeechLikeGenerator (rate, options).fill (buffer, 0, buffer.getNumSamples());
    return buffer;
}
} // namespace qv_bench
