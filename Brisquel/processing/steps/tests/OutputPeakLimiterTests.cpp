/*
 * Checks that OutputPeakLimiter keeps peaks at or under its ceiling while changing as little audio
 * as possible. Each test builds a signal, keeps a copy where it needs one, and runs the limiter in
 * place on the whole buffer in one call. Bit comparisons prove which frames were left alone, and
 * the quotient of output and input recovers the gain in between. The look-ahead and release
 * constants set the range around a peak in which changes are allowed.
 */
#include <Brisquel/processing/steps/OutputPeakLimiter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
constexpr double rate = 48000.0;
constexpr int lookAhead = 240;  // 5 ms at 48 kHz
constexpr int release = 9600;   // 200 ms

/** A 220 Hz tone of the given peak, two channels, `seconds` long; `shape` scales each frame. */
juce::AudioBuffer<float> tone (float peak, double seconds, const std::function<float (int)>& shape = {})
{
    juce::AudioBuffer<float> buffer (2, (int) (rate * seconds));
    for (int k = 0; k < buffer.getNumSamples(); ++k)
    {
        const auto value = peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * k / rate)
                           * (shape ? shape (k) : 1.0f);
        buffer.setSample (0, k, value);
        // A second channel at half level tells one shared gain from separate ones, because its own
        // lower peaks would ask for less reduction.
        buffer.setSample (1, k, 0.5f * value);
    }
    return buffer;
}

// Compares bytes over the half-open range from `from` up to but not including `to`, so even a
// changed sign on a zero counts as a difference.
bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch, from), b.getReadPointer (ch, from), sizeof (float) * (size_t) (to - from)) != 0)
            return false;
    return true;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

int limit (juce::AudioBuffer<float>& buffer)
{
    OutputPeakLimiter limiter;
    limiter.prepare (rate, buffer.getNumSamples());
    return limiter.process (buffer);
}
} // namespace

TEST (OutputPeakLimiter, audioThatNeverPassesTheCeilingIsLeftBitForBit)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
    };
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    juce::AudioBuffer<float> atCeiling (1, 3);
    // Reduction starts strictly above the ceiling, so the exact value must pass untouched with
    // either sign.
    atCeiling.setSample (0, 0, OutputPeakLimiter::ceiling);
    atCeiling.setSample (0, 1, -OutputPeakLimiter::ceiling);
    atCeiling.setSample (0, 2, 0.1f);

    Case cases[] = {
        { "silence", silence },
        { "a tone just under the ceiling", tone (OutputPeakLimiter::ceiling * 0.999f, 1.0) },
        { "samples exactly at the ceiling", atCeiling },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = c.audio;
        EXPECT_EQ (limit (c.audio), 0);
        EXPECT_TRUE (sameBits (before, c.audio, 0, before.getNumSamples()));
    }
}

TEST (OutputPeakLimiter, aHotBurstComesUnderTheCeilingAndOnlyItsSurroundingsChange)
{
    // 0.5 s at -6 dBFS, then 0.1 s pushed 2.4 times (+1.6 dBFS), then 0.9 s at -6 dBFS again.
    const int burstStart = 24000, burstEnd = 28800;
    auto audio = tone (0.5f, 1.5, [=] (int k) { return k >= burstStart && k < burstEnd ? 2.4f : 1.0f; });
    const auto before = audio;

    EXPECT_GT (limit (audio), 0);
    EXPECT_LE (peakOf (audio), OutputPeakLimiter::ceiling);
    EXPECT_GT (peakOf (audio), OutputPeakLimiter::ceiling * 0.99f) << "no more reduction than the peaks need";

    // The gain may start to fall 240 frames ahead of the burst at 24000, so frames 0 to 23758 must
    // match.
    EXPECT_TRUE (sameBits (before, audio, 0, burstStart - lookAhead - 1)) << "before the look-ahead";
    // The release that follows the last hot peak is over within 9600 frames of 28800, so from
    // frame 38400 on the gain must be exactly 1 again.
    EXPECT_TRUE (sameBits (before, audio, burstEnd + release, audio.getNumSamples())) << "after the release";

    // One gain for both channels, and it moves smoothly: no step of more than 0.5 dB between
    // neighbouring frames where the tone is not near a zero crossing.
    float previousGain = 1.0f;
    for (int k = burstStart - lookAhead; k < burstEnd + release; ++k)
    {
        const auto dry = before.getSample (0, k);
        // Near a zero crossing the quotient below would be mostly rounding error, or a division by
        // 0. Skipped frames leave previousGain alone, so the next comparison spans the gap, about
        // 7 frames in the unboosted tone.
        if (std::abs (dry) < 0.05f)
            continue;
        const auto gain = audio.getSample (0, k) / dry;
        EXPECT_NEAR (audio.getSample (1, k), before.getSample (1, k) * gain, 1.0e-6f) << k;
        EXPECT_LT (std::abs (20.0f * std::log10 (gain / previousGain)), 0.5f) << k;
        previousGain = gain;
    }
}

TEST (OutputPeakLimiter, peaksAtTheEdgesAndBuffersLargerThanPreparedStayUnderTheCeiling)
{
    juce::AudioBuffer<float> edges (1, 1000);
    edges.clear();
    edges.setSample (0, 0, 1.7f);
    // The first peak's release of 9600 frames is far longer than this buffer, so it is still
    // running when the ramp down to the second peak begins.
    edges.setSample (0, 999, -3.0f);
    EXPECT_EQ (limit (edges), 1000) << "the release of the first peak runs into the ramp of the last";
    EXPECT_LE (peakOf (edges), OutputPeakLimiter::ceiling);

    auto large = tone (1.5f, 0.1);
    OutputPeakLimiter limiter;
    // Prepared for 100 frames but given 4800 in a single call; the ceiling must hold all the same.
    limiter.prepare (rate, 100);
    EXPECT_GT (limiter.process (large), 0);
    EXPECT_LE (peakOf (large), OutputPeakLimiter::ceiling);
}
