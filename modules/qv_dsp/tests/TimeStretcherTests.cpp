// The phase-vocoder time stretcher: sizes and input requirements, pitch kept at other speeds,
// block by block, reproducible with a seed, silence passed through.
#include <qv_dsp/qv_dsp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <cmath>

namespace
{
/** Feeds the input block by block through processBuffer, as a playback reader does: for each
    block of `block` output samples it asks how much input it needs and reads that much. */
juce::AudioBuffer<float> stretch (qv_dsp::TimeStretcher& stretcher, const juce::AudioBuffer<float>& input, double ratio, int block,
                                  int outputLength)
{
    juce::AudioBuffer<float> output (input.getNumChannels(), outputLength);
    output.clear();
    // The fresh start makes the first request larger by the delay, so output sample 0 lines up
    // with input sample 0 and the tests can convert positions by the ratio alone.
    stretcher.resetForNewPosition();
    int read = 0;
    for (int done = 0; done < outputLength; done += block)
    {
        // The last block may be shorter: 48000 samples in blocks of 512 end with one of 384.
        const auto n = std::min (block, outputLength - done);
        const auto needed = stretcher.getInputRequired (ratio, n);
        juce::AudioBuffer<float> buffer (input.getNumChannels(), needed);
        buffer.clear();
        for (int c = 0; c < input.getNumChannels(); ++c)
            if (read < input.getNumSamples())
                buffer.copyFrom (c, 0, input, c, read, std::min (needed, input.getNumSamples() - read));
        // The position moves on by what was asked for, even past the end of the input. From there
        // on the buffers stay cleared, so the stretcher sees trailing silence.
        read += needed;
        stretcher.processBuffer (buffer, n, ratio);
        EXPECT_EQ (buffer.getNumSamples(), n);
        for (int c = 0; c < input.getNumChannels(); ++c)
            output.copyFrom (c, done, buffer, c, 0, n);
    }
    return output;
}

/** The frequency of the strongest DFT bin of a stretch, searched in 1 Hz steps around a guess. */
double dominantFrequency (const juce::AudioBuffer<float>& b, int channel, int start, int length, double rate, double guess)
{
    // A silent stretch never beats 0, so the result is 0 Hz and fails the comparison with the
    // expected tone.
    double best = 0.0, bestHz = 0.0;
    for (double f = guess * 0.8; f <= guess * 1.2; f += 1.0)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < length; ++i)
        {
            // A Hann window keeps the cut edges of the stretch from smearing energy over
            // neighbouring frequencies. Summing the squares of both parts makes the result
            // independent of the tone's phase.
            const auto w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / length);
            re += w * b.getSample (channel, start + i) * std::cos (2.0 * juce::MathConstants<double>::pi * f * i / rate);
            im += w * b.getSample (channel, start + i) * std::sin (2.0 * juce::MathConstants<double>::pi * f * i / rate);
        }
        if (re * re + im * im > best)
        {
            best = re * re + im * im;
            bestHz = f;
        }
    }
    return bestHz;
}

TEST (TimeStretcher, sizesAndInputRequirements)
{
    struct Case
    {
        double rate;
        int frame, hop;
    };
    // The frame is 0.12 and the hop 0.03 of the rate, so 48000 gives 5760 and 1440, exactly four
    // hops to a frame.
    for (const auto c : { Case { 44100.0, 5292, 1323 }, Case { 48000.0, 5760, 1440 } })
    {
        SCOPED_TRACE (c.rate);
        qv_dsp::TimeStretcher stretcher;
        stretcher.prepare (2, c.rate);
        EXPECT_EQ (stretcher.getFrameLength(), c.frame);
        EXPECT_EQ (stretcher.getHop(), c.hop);
        EXPECT_EQ (stretcher.getInputDelay(), c.frame - c.frame / 2);
        EXPECT_EQ (stretcher.getOutputDelay(), c.frame / 2);
    }

    qv_dsp::TimeStretcher stretcher;
    stretcher.prepare (2, 48000.0);
    // prepare alone does not ask for a fresh start, so no delay is added here and the request is
    // just output divided by ratio.
    EXPECT_EQ (stretcher.getInputRequired (2.0, 512), 256);
    // 1 / 4 rounds to 0, but a request is at least one sample.
    EXPECT_EQ (stretcher.getInputRequired (4.0, 1), 1);
    EXPECT_EQ (stretcher.getInputRequired (0.5, 512), 1024);
    EXPECT_EQ (stretcher.getStartLatency (2.0), 0);
    // A ratio that is not a positive number plays at the original speed.
    EXPECT_EQ (stretcher.getInputRequired (0.0, 512), 512);
    EXPECT_EQ (stretcher.getInputRequired (-1.0, 512), 512);
    EXPECT_EQ (stretcher.getInputRequired (std::nan (""), 512), 512);

    stretcher.resetForNewPosition();
    // The delay is 2880 output samples plus 2880 input samples stretched to 5760, and (512 + 8640)
    // / 2 = 4576.
    EXPECT_EQ (stretcher.getInputRequired (2.0, 512), 4576);
    EXPECT_EQ (stretcher.getStartLatency (2.0), 2880 + 5760);
    juce::AudioBuffer<float> buffer (2, 4576);
    buffer.clear();
    stretcher.processBuffer (buffer, 512, 2.0);
    EXPECT_EQ (buffer.getNumSamples(), 512);
    EXPECT_EQ (stretcher.getStartLatency (2.0), 0); // the fresh start is used up
}

TEST (TimeStretcher, playsAtOtherSpeedsWithoutAPitchChange)
{
    struct Case
    {
        const char* name;
        double rate, ratio;
        int block;
    };
    // Blocks of 333 at ratio 2 need 166.5 input samples, which rounds to a whole number, so this
    // case also covers blocks whose real ratio is slightly off the requested one.
    const Case cases[] = {
        { "1x, 512 blocks", 48000.0, 1.0, 512 },  { "0.5x (double speed)", 48000.0, 0.5, 512 },
        { "2x (half speed)", 48000.0, 2.0, 512 }, { "2x at 44.1 kHz, odd blocks", 44100.0, 2.0, 333 },
        { "3x", 48000.0, 3.0, 512 },              { "0.4x", 44100.0, 0.4, 480 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto toneHz = 440.0;
        // The fastest case, 0.4, reads about 5.2 s of input for its 2 s of output, start delay
        // included, so the tone must last longer than that.
        const auto input = qv_test::audio::sine (c.rate, 6.0, toneHz, 0.4f, 2);
        qv_dsp::TimeStretcher stretcher;
        stretcher.prepare (2, c.rate);
        // Ratios above 2 draw random numbers, so a fixed seed keeps the measured values the same
        // from run to run.
        stretcher.setRandomSeed (17);
        const auto length = (int) (c.rate * 2.0);
        const auto output = stretch (stretcher, input, c.ratio, c.block, length);

        // Measuring from 0.8 s leaves the start of the tone out, where the phases have not
        // settled.
        const auto start = (int) (c.rate * 0.8), span = 8192;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (ch, i)));
            EXPECT_NEAR (dominantFrequency (output, ch, start, span, c.rate, toneHz), toneHz, 3.0);
            // The level may differ by a quarter, since overlapping frames with predicted phases do
            // not add up exactly as the input did.
            EXPECT_NEAR (output.getRMSLevel (ch, start, span), input.getRMSLevel (ch, 0, span), 0.25f * input.getRMSLevel (ch, 0, span));
        }
    }
}

TEST (TimeStretcher, speedFollowsTheRatio)
{
    // A tone that changes from 300 to 600 Hz after 1 s of input: at ratio 2 the change comes
    // after 2 s of output, at 0.5 after 0.5 s.
    const auto rate = 48000.0;
    juce::AudioBuffer<float> input (1, (int) (rate * 4));
    // Both tones complete whole cycles in 1 s, so the waveform has no jump at the change.
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.setSample (0, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (i < rate ? 300.0 : 600.0) * i / rate));

    for (const auto ratio : { 0.5, 2.0 })
    {
        SCOPED_TRACE (ratio);
        qv_dsp::TimeStretcher stretcher;
        stretcher.prepare (1, rate);
        // At ratio 0.5 the 4 s of input run out after 2 s of output. Both measurements lie before
        // that, the later one ending near 0.84 s.
        const auto output = stretch (stretcher, input, ratio, 512, (int) (rate * 3.0));
        const auto change = ratio * rate;
        // The searches cover 240 to 360 Hz and 480 to 720 Hz. They do not overlap, so the wrong
        // tone cannot pass for the right one.
        EXPECT_NEAR (dominantFrequency (output, 0, (int) (change - 0.35 * rate), 4096, rate, 300.0), 300.0, 3.0);
        EXPECT_NEAR (dominantFrequency (output, 0, (int) (change + 0.25 * rate), 4096, rate, 600.0), 600.0, 3.0);
    }
}

TEST (TimeStretcher, aSeedMakesRandomisedRatiosReproducible)
{
    const auto input = qv_test::audio::noise (48000.0, 3.0, 0.3f, 1, 8);
    // Each run builds its own stretcher because a reset does not rewind the random generator.
    // Ratio 3 is used since lower ratios, up to 2, draw nothing.
    auto run = [&] (uint32_t seed)
    {
        qv_dsp::TimeStretcher stretcher;
        stretcher.prepare (1, 48000.0);
        stretcher.setRandomSeed (seed);
        return stretch (stretcher, input, 3.0, 512, 48000);
    };
    const auto a = run (5), b = run (5), c = run (6);
    EXPECT_EQ (0, std::memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * 48000));
    EXPECT_NE (0, std::memcmp (a.getReadPointer (0), c.getReadPointer (0), sizeof (float) * 48000));
}

TEST (TimeStretcher, longSilencePassesAsSilenceAndSoundResumes)
{
    qv_dsp::TimeStretcher stretcher;
    stretcher.prepare (1, 48000.0);
    const auto silence = qv_test::audio::silence (48000.0, 1.0);
    // Silent input goes through the frames until 11520 samples (two frames) have passed, and is
    // then copied straight through. The output must be exactly zero on both paths.
    auto out = stretch (stretcher, silence, 2.0, 512, 48000);
    EXPECT_EQ (out.getMagnitude (0, 0, 48000), 0.0f);

    // Straight after the silence, a tone comes through again.
    juce::AudioBuffer<float> input (1, 96000);
    input.clear();
    auto tone = qv_test::audio::sine (48000.0, 1.0, 440.0, 0.4f);
    input.copyFrom (0, 48000, tone, 0, 0, 48000);
    out = stretch (stretcher, input, 1.0, 512, 96000);
    // The tone starts at output sample 48000. A frame may spread it ahead of that, so the check
    // stops 8000 samples early, more than one frame of 5760.
    EXPECT_EQ (out.getMagnitude (0, 0, 40000), 0.0f);
    // A sine of amplitude 0.4 has an RMS of about 0.283, so 0.2 shows the tone is back without
    // demanding an exact level.
    EXPECT_GT (out.getRMSLevel (0, 70000, 10000), 0.2f);
}
} // namespace
