/*
 * Checks linear-phase FIR filtering, gliding IIR filters, a frequency weighting and a crossfading
 * convolution high-pass, each on synthetic audio with numeric limits. The FFT convolution is
 * compared with a slow direct sum, and that same sum later judges the high-pass once the test has
 * built the extended signal itself. Comparisons are bitwise where two routes must run the same
 * arithmetic, and use a tolerance where rounding may differ. The stateful filters are driven in a
 * fixed order: prepare, set parameters, process, then query the state. Tests share no data, so
 * they can run in any order.
 */
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
// The independent oracle: direct linear convolution, centred and cut to the input length.
std::vector<float> naiveConvolveSame (const std::vector<float>& x, const std::vector<float>& kernel)
{
    const auto n = (int) x.size();
    const auto m = (int) kernel.size();
    // Shifting by half the kernel cancels its delay. With m = 3, half is 1 and y[0] = kernel[0] *
    // x[1] + kernel[1] * x[0]; the third term would need x[-1] and is skipped, which amounts to
    // zeros outside the signal.
    const auto half = (m - 1) / 2;
    std::vector<float> y ((size_t) n, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        // Summing in double keeps the rounding of thousands of terms well below the tolerances
        // used against this result.
        double sum = 0.0;
        for (int k = 0; k < m; ++k)
        {
            const auto j = i + half - k;
            if (j >= 0 && j < n)
                sum += (double) kernel[(size_t) k] * x[(size_t) j];
        }
        y[(size_t) i] = (float) sum;
    }
    return y;
}

TEST (LinearPhaseFilters, fftConvolutionEqualsDirectConvolution)
{
    struct Case
    {
        const char* name;
        int length, taps, factor;
    };
    // With 301 taps on 100 samples, half is 150, so each output sample draws on the whole input
    // and only taps 51 to 249 are ever used. This catches code that assumes the signal outlasts
    // the kernel.
    const Case cases[] = { { "short kernel", 3000, 15, 4 }, { "long kernel", 5000, 257, 16 },
                           { "odd number of blocks, the last one short", 3037, 15, 4 },
                           { "kernel longer than signal", 100, 301, 4 }, { "one block", 64, 31, 4 } };
    // One channel too: it runs in several pieces side by side, written over its own input.
    for (const auto channels : { 1, 2 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (channels);
            // The generator takes seconds, so the sample count is divided by the rate: 3000
            // samples become 0.0625 s. The loops below use the buffer's own length, not c.length,
            // so a rounded count could not cause a read past the end.
            const auto noise = qv_test::audio::noise (48000.0, c.length / 48000.0, 0.5f, channels, 21);
            const auto kernel = qv_dsp::designKaiserLowPass (c.taps, 3000.0, 48000.0, 60.0);
            // The convolution overwrites its buffer, so the untouched noise is kept as input for
            // the direct sum.
            auto buffer = noise;
            qv_dsp::fftConvolveSame (buffer, kernel, c.factor);
            for (int ch = 0; ch < channels; ++ch)
            {
                const std::vector<float> x (noise.getReadPointer (ch), noise.getReadPointer (ch) + noise.getNumSamples());
                const auto expected = naiveConvolveSame (x, kernel);
                for (int i = 0; i < noise.getNumSamples(); ++i)
                    ASSERT_NEAR (buffer.getSample (ch, i), expected[(size_t) i], 1.0e-4f) << ch << " " << i;
            }
        }
}

TEST (LinearPhaseFilters, channelsConvolvedTogetherGiveTheSamplesOfEachAlone)
{
    const auto noise = qv_test::audio::noise (48000.0, 1.0, 0.5f, 5, 7);
    const auto kernel = qv_dsp::designKaiserLowPass (2001, 500.0, 48000.0, 60.0);
    auto together = noise;
    ASSERT_TRUE (qv_dsp::fftConvolveSame (together, kernel, 4));
    for (int ch = 0; ch < noise.getNumChannels(); ++ch)
    {
        juce::AudioBuffer<float> alone (1, noise.getNumSamples());
        alone.copyFrom (0, 0, noise, ch, 0, noise.getNumSamples());
        ASSERT_TRUE (qv_dsp::fftConvolveSame (alone, kernel, 4));
        // The bytes must match, not just the values to a tolerance: how channels are grouped or
        // shared among threads must not change even the rounding.
        EXPECT_EQ (std::memcmp (alone.getReadPointer (0), together.getReadPointer (ch), sizeof (float) * (size_t) noise.getNumSamples()), 0)
            << "channel " << ch;
    }
}

// The callback is its own detector: it counts callers inside it and calls made after it has said
// yes. The input must be long enough for at least six asks, since the sixth is the first to answer
// yes and the call is expected to return false.
TEST (LinearPhaseFilters, aStopIsAskedByOneThreadAtATimeAndNeverAgainOnceGiven)
{
    auto buffer = qv_test::audio::noise (48000.0, 2.0, 0.5f, 4, 3);
    const auto kernel = qv_dsp::designKaiserLowPass (2001, 500.0, 48000.0, 60.0);
    std::atomic<int> inside { 0 }, asks { 0 }, asksAfterYes { 0 };
    std::atomic<bool> saidYes { false }, overlapped { false };
    const auto shouldStop = [&]
    {
        // The post-increment yields the count before this caller entered, so anything above 0
        // means another thread is still inside.
        if (inside++ > 0)
            overlapped = true;
        // Tested before this call's own answer is stored, so the call that first says yes does not
        // count itself.
        if (saidYes)
            ++asksAfterYes;
        const auto yes = ++asks >= 6;
        saidYes = saidYes || yes;
        // Sleeping while still counted as inside, and after the answer is published, gives another
        // thread time to enter and be noticed. Without it an overlap could easily slip by.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        --inside;
        return yes;
    };
    EXPECT_FALSE (qv_dsp::fftConvolveSame (buffer, kernel, 4, shouldStop));
    EXPECT_FALSE (overlapped.load());
    EXPECT_EQ (asksAfterYes.load(), 0);
}

TEST (LinearPhaseFilters, designAndLengthFollowTheKaiserRules)
{
    // For the same two other arguments the length grows with the sample rate: 8695 * 44100 / 48000
    // is about 7988.5, in line with the 7989 expected at 44.1 kHz.
    EXPECT_EQ (qv_dsp::estimateKaiserLength (44100.0, 20.0, 60.0), 7989);
    EXPECT_EQ (qv_dsp::estimateKaiserLength (48000.0, 20.0, 60.0), 8695);

    struct Taps
    {
        int requested, expected;
    };
    // Requests below 15 are raised to 15 and even ones go up to the next odd number, as 16 to 17.
    // An odd length gives the symmetric kernel a centre tap, so its delay is a whole number of
    // samples and can be removed exactly.
    for (auto t : { Taps { 4, 15 }, Taps { 14, 15 }, Taps { 16, 17 }, Taps { 257, 257 } })
    {
        SCOPED_TRACE (t.requested);
        const auto kernel = qv_dsp::designKaiserLowPass (t.requested, 1000.0, 48000.0, 80.0);
        ASSERT_EQ ((int) kernel.size(), t.expected);
        double sum = 0.0;
        for (size_t i = 0; i < kernel.size(); ++i)
        {
            // The sum of the taps is the gain at 0 Hz. It has to be 1, because a high-pass formed
            // as a unit impulse minus this kernel cancels a constant only then.
            sum += kernel[i];
            EXPECT_FLOAT_EQ (kernel[i], kernel[kernel.size() - 1 - i]);
        }
        EXPECT_NEAR (sum, 1.0, 1.0e-5);
    }

    EXPECT_NEAR (qv_dsp::besselI0 (0.0), 1.0, 1.0e-12);
    EXPECT_NEAR (qv_dsp::besselI0 (1.0), 1.2660658777520082, 1.0e-9);
    EXPECT_NEAR (qv_dsp::besselI0 (5.0), 27.239871823604442, 1.0e-7);
    // Above 50 dB Kaiser's formula is 0.1102 * (A - 8.7), here 0.1102 * 71.3 or about 7.857. Below
    // 21 dB beta is 0, which makes the window rectangular.
    EXPECT_NEAR (qv_dsp::kaiserBeta (80.0), 0.1102 * 71.3, 1.0e-9);
    EXPECT_EQ (qv_dsp::kaiserBeta (10.0), 0.0);
    // A zero third argument must still yield a usable odd length, and a very large one must not
    // take the length under the minimum of 15.
    EXPECT_EQ (qv_dsp::kaiserFilterLength (48000.0, 60.0, 0.0, true) % 2, 1);
    EXPECT_GE (qv_dsp::kaiserFilterLength (48000.0, 20.0, 10000.0, false), 15);
}

TEST (LinearPhaseFilters, highPassRemovesConstantsAndRampsUpToTheEdges)
{
    struct Case
    {
        const char* name;
        std::function<float (int)> signal;
    };
    const Case cases[] = { { "constant", [] (int) { return 0.3f; } },
                           { "ramp", [] (int i) { return -0.5f + (float) i / 48000.0f; } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> buffer (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 48000; ++i)
                buffer.setSample (ch, i, c.signal (i));
        qv_dsp::applyLinearPhaseHighPass (buffer, 48000.0, 20.0, 20.0, 60.0);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (buffer.getMagnitude (ch, 0, 48000), 2.0e-3f);
    }
}

TEST (LinearPhaseFilters, highPassKeepsTheSoundOfATakeThatStopsMidSound)
{
    // Tones on a DC offset, cut where the tone is far from zero: the filter removes the offset
    // and leaves the tone, also at the ends and also when the take is shorter than its kernel
    // (8695 taps, 181 ms at 48 kHz).
    struct Case
    {
        const char* name;
        double seconds, hz;
    };
    // The lengths hold 12.4, 22.25 and 300.2 cycles, so no tone stops on a whole cycle.
    const Case cases[] = { { "40 ms", 0.04, 310.0 }, { "100 ms", 0.1, 222.5 }, { "2 s", 2.0, 150.1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto tone = qv_test::audio::sine (48000.0, c.seconds, c.hz, 0.3f);
        auto buffer = tone;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.addSample (0, i, 0.2f);
        qv_dsp::applyLinearPhaseHighPass (buffer, 48000.0, 20.0, 20.0, 60.0);
        // Guards the test itself: if the tone happened to end near zero, the hard case at the end
        // would not be exercised.
        ASSERT_GT (std::abs (tone.getSample (0, tone.getNumSamples() - 1)), 0.1f);
        // A step at an end once took most of the tone there.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR (buffer.getSample (0, i), tone.getSample (0, i), 0.03f) << "sample " << i;
    }
}

TEST (LinearPhaseFilters, highPassEqualsDirectConvolutionOfTheExtendedSignal)
{
    // Short enough for the direct sum over the 8695 taps of the product's high-pass at 48 kHz
    // (one block: the sums across blocks are the convolution's own, tested above).
    for (const auto length : { 9000 })
    {
        SCOPED_TRACE (length);
        auto noise = qv_test::audio::noise (48000.0, length / 48000.0, 0.3f, 2, 9);
        // Only the second channel gets the offset and ramp, running from 0.2 to nearly 1.2, so the
        // line fit at the ends matters there while the first stays plain noise.
        for (int i = 0; i < length; ++i)
            noise.setSample (1, i, noise.getSample (1, i) + 0.2f + (float) i / (float) length); // offset and ramp
        auto kernel = qv_dsp::designKaiserLowPass (qv_dsp::estimateKaiserLength (48000.0, 20.0, 60.0), 20.0, 48000.0, 60.0);
        const auto m = (int) kernel.size();
        // Negating the low-pass and adding 1 at its centre, tap 4347 of 8695, gives the unit
        // impulse minus the low-pass, which is the matching high-pass.
        for (auto& t : kernel)
            t = -t;
        kernel[(size_t) ((m - 1) / 2)] += 1.0f;

        // Starts with no channels or samples, so the call has to give it the size of the input.
        juce::AudioBuffer<float> into;
        ASSERT_TRUE (qv_dsp::applyLinearPhaseHighPassInto (noise, into, 48000.0, 20.0, 20.0, 60.0));
        auto inPlace = noise;
        ASSERT_TRUE (qv_dsp::applyLinearPhaseHighPass (inPlace, 48000.0, 20.0, 20.0, 60.0));
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* x = noise.getReadPointer (ch);
            const auto n = length;
            // Each end's straight line (weighted least squares over half a kernel) continued, the audio
            // around it point-reflected about the end sample, its offset fading over 1 ms.
            const auto lineOver = [x] (int first, int count)
            {
                // Weighted least squares, Hann weights, in centred form.
                std::vector<double> w ((size_t) count);
                double total = 0, mt = 0, mx = 0;
                for (int t = 0; t < count; ++t)
                {
                    // The half-sample shift keeps the weights symmetric and above zero: a count of
                    // 4 gives 0.146, 0.854, 0.854 and 0.146. The fit needs at least two samples,
                    // since a single one has zero variance and the slope would divide by it.
                    w[(size_t) t] = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (t + 0.5) / count);
                    total += w[(size_t) t];
                    mt += w[(size_t) t] * (first + t);
                    mx += w[(size_t) t] * x[first + t];
                }
                mt /= total;
                mx /= total;
                double covariance = 0, variance = 0;
                for (int t = 0; t < count; ++t)
                {
                    covariance += w[(size_t) t] * (first + t - mt) * (x[first + t] - mx);
                    variance += w[(size_t) t] * (first + t - mt) * (first + t - mt);
                }
                const auto slope = covariance / variance;
                // Capturing by value matters: the returned function outlives the means and slope
                // it uses.
                return std::function<double (double)> ([=] (double t) { return mx + slope * (t - mt); });
            };
            // Each fit covers 4348 samples. With 9000 samples the right window starts at 4652, so
            // the two do not overlap.
            const auto half = (m + 1) / 2;
            const auto left = lineOver (0, half), right = lineOver (n - half, half);
            // Laid out as m continued samples, the n real ones, then m more. Input sample i
            // therefore sits at index m + i.
            std::vector<float> extended ((size_t) (n + 2 * m));
            // One millisecond is 48 samples at this rate: the factor is 0.5 at k = 24 and zero
            // from k = 48 on.
            const auto fade = [] (int k) { return std::max (0.0, 1.0 - k / 48.0); };
            for (int k = 1; k <= m; ++k)
            {
                // Write r for the distance from the fitted line. The continuation has r(-k) = 2 *
                // r(0) * fade - r(k), so it starts near r(0) without a jump and later swings about
                // the line itself. With r(0) = 0.1 and r(1) = 0.12, r(-1) is about 0.076; without
                // the middle term it would leap to -0.12.
                extended[(size_t) (m - k)] = (float) (left (-k) + 2.0 * (x[0] - left (0)) * fade (k) - (x[k] - left (k)));
                extended[(size_t) (m + n - 1 + k)] = (float) (right (n - 1 + k) + 2.0 * (x[n - 1] - right (n - 1)) * fade (k)
                                                              - (x[n - 1 - k] - right (n - 1 - k)));
            }
            std::copy (x, x + n, extended.begin() + m);
            const auto expected = naiveConvolveSame (extended, kernel);
            // These outputs reach at most 4347 samples past either end of the real signal, well
            // inside the m continued ones, so the zeros the direct sum assumes beyond them have no
            // effect.
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (into.getSample (ch, i), expected[(size_t) (m + i)], 1.0e-4f) << ch << " " << i;
            // Filtering into another buffer and filtering in place must agree bit for bit.
            EXPECT_EQ (std::memcmp (into.getReadPointer (ch), inPlace.getReadPointer (ch), sizeof (float) * (size_t) n), 0);
        }
    }
}

TEST (LinearPhaseFilters, bothFiltersHaveNoDelayAndKeepChannelsApart)
{
    auto impulse = [] {
        juce::AudioBuffer<float> b (2, 40000);
        b.clear();
        // The impulse lies far enough from both ends that the high-pass response of 4347 samples
        // each way fits inside the buffer, and neither 4348-sample end fit sees anything but
        // silence.
        b.setSample (0, 20000, 1.0f);
        return b;
    };

    auto highPassed = impulse();
    qv_dsp::applyLinearPhaseHighPass (highPassed, 48000.0, 20.0, 20.0, 60.0);
    auto lowPassed = impulse();
    qv_dsp::applyLinearPhaseLowPass (lowPassed, 48000.0, 5000.0, 257, 80.0);

    for (auto* b : { &highPassed, &lowPassed })
    {
        EXPECT_EQ (b->getMagnitude (1, 0, 40000), 0.0f); // nothing leaks into the silent channel
        // Symmetry about the impulse is what linear phase without delay looks like. Going out to
        // 4999 samples covers the longer, 8695-tap kernel completely.
        for (int k = 1; k < 5000; ++k)
            ASSERT_NEAR (b->getSample (0, 20000 - k), b->getSample (0, 20000 + k), 1.0e-6f) << k;
        // The peak stays where the impulse was.
        int peak = 0;
        for (int i = 1; i < 40000; ++i)
            if (std::abs (b->getSample (0, i)) > std::abs (b->getSample (0, peak)))
                peak = i;
        EXPECT_EQ (peak, 20000);
    }
}

TEST (LinearPhaseFilters, highPassKeepsSpeechBandAndCutsSubAudio)
{
    struct Case
    {
        const char* name;
        double frequency, expectedGain, tolerance;
    };
    const Case cases[] = { { "2 Hz", 2.0, 0.0, 0.01 }, { "5 Hz", 5.0, 0.0, 0.01 }, { "100 Hz", 100.0, 1.0, 0.01 },
                           { "1 kHz", 1000.0, 1.0, 0.01 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto buffer = qv_test::audio::sine (48000.0, 4.0, c.frequency, 0.5f);
        const auto input = buffer;
        qv_dsp::applyLinearPhaseHighPass (buffer, 48000.0, 20.0, 20.0, 60.0);
        // Measured over the middle two seconds, one second clear of each end, so the continuation
        // at the ends has no say. The window holds whole cycles of each tone, 4 of them at 2 Hz,
        // which keeps the level independent of phase.
        const auto gain = buffer.getRMSLevel (0, 48000, 96000) / input.getRMSLevel (0, 48000, 96000);
        EXPECT_NEAR (gain, c.expectedGain, c.tolerance);
    }
}

TEST (LinearPhaseFilters, degenerateInputIsLeftAlone)
{
    juce::AudioBuffer<float> one (1, 1);
    // A lone sample is indistinguishable from a constant, which a high-pass would remove; it has
    // to come back as 0.7.
    one.setSample (0, 0, 0.7f);
    qv_dsp::applyLinearPhaseHighPass (one, 48000.0, 20.0, 20.0, 60.0);
    EXPECT_EQ (one.getSample (0, 0), 0.7f);

    auto tone = qv_test::audio::sine (48000.0, 0.1, 440.0);
    const auto original = tone;
    // Each call sets a different argument to zero. The same buffer goes through all three, so one
    // comparison at the end shows that none of them changed a sample.
    qv_dsp::applyLinearPhaseHighPass (tone, 48000.0, 0.0, 20.0, 60.0);
    qv_dsp::applyLinearPhaseHighPass (tone, 0.0, 20.0, 20.0, 60.0);
    qv_dsp::applyLinearPhaseHighPass (tone, 48000.0, 20.0, 0.0, 60.0);
    EXPECT_EQ (0, std::memcmp (tone.getReadPointer (0), original.getReadPointer (0), sizeof (float) * (size_t) tone.getNumSamples()));

    juce::AudioBuffer<float> empty (2, 0);
    qv_dsp::applyLinearPhaseLowPass (empty, 48000.0, 19000.0, 257, 80.0);
    EXPECT_EQ (empty.getNumSamples(), 0);
}

TEST (LinearPhaseFilters, lowPassCutoffIsLimitedBelowNyquist)
{
    // At 32 kHz a 19 kHz request filters at 0.95 x 16 kHz = 15.2 kHz.
    auto requested = qv_test::audio::noise (32000.0, 0.5, 0.5f, 1, 9);
    auto limited = requested;
    qv_dsp::applyLinearPhaseLowPass (requested, 32000.0, 19000.0, 257, 80.0);
    qv_dsp::applyLinearPhaseLowPass (limited, 32000.0, 15200.0, 257, 80.0);
    // Exact equality is fair here, because both requests must end in the same cutoff and hence the
    // same kernel.
    for (int i = 0; i < requested.getNumSamples(); ++i)
        ASSERT_EQ (requested.getSample (0, i), limited.getSample (0, i)) << i;
}

// ---- gliding IIR -----------------------------------------------------------------------

TEST (SmoothedIirFilter, glidesOverOneHundredMilliseconds)
{
    juce::dsp::ProcessSpec spec { 48000.0, 4800, 1 };
    qv_dsp::SmoothedIirFilter filter (qv_dsp::SmoothedIirFilter::lowPass, 1000.0f, 1.0f, 1.0f);
    filter.prepare (spec);
    filter.setParameters (qv_dsp::SmoothedIirFilter::lowPass, 4000.0f, 1.0f, 1.0f);
    EXPECT_TRUE (filter.isGliding());

    // Same targets again: the glide is not restarted.
    filter.updateCoefficients (2400);
    const auto midway = filter.getCurrentFrequency();
    // The 100 ms glide lasts 4800 samples, so 2400 are half of it: 1000 + 0.5 * 3000 = 2500 Hz.
    // The glide is linear in Hz; one by equal ratios would be at 2000.
    EXPECT_NEAR (midway, 2500.0f, 1.0f);
    filter.setParameters (qv_dsp::SmoothedIirFilter::lowPass, 4000.0f, 1.0f, 1.0f);
    EXPECT_EQ (filter.getCurrentFrequency(), midway);

    // The remaining 2400 samples must complete the glide. Had the repeated call restarted it from
    // 2500 Hz, it would only be at 3250 here.
    filter.updateCoefficients (2400);
    EXPECT_FLOAT_EQ (filter.getCurrentFrequency(), 4000.0f);
    const auto expected = qv_dsp::SmoothedIirFilter::makeCoefficients (48000.0f, qv_dsp::SmoothedIirFilter::lowPass, 4000.0f, 1.0f, 1.0f);
    // Stricter than the frequency check above: after the glide the coefficients must equal those
    // computed directly for the target, with no tolerance.
    EXPECT_EQ (filter.getCoefficients().coefficients, expected->coefficients);
}

TEST (SmoothedIirFilter, frequencyChangesWithoutClicks)
{
    // A sweep of the cutoff while a tone passes: the output never jumps between samples by
    // more than the tone itself can move.
    juce::dsp::ProcessSpec spec { 48000.0, 256, 1 };
    qv_dsp::SmoothedIirFilter filter (qv_dsp::SmoothedIirFilter::peak, 500.0f, 1.0f, 4.0f);
    filter.prepare (spec);
    auto tone = qv_test::audio::sine (48000.0, 1.0, 440.0, 0.25f);
    float largestStep = 0.0f, previous = 0.0f;
    // Only whole blocks are processed: 187 of them cover 47872 of the 48000 samples and the rest
    // is left out.
    for (int start = 0; start + 256 <= tone.getNumSamples(); start += 256)
    {
        // The change comes at sample 5120, about 107 ms in, when the filter's start-up has passed.
        // Frequency, Q and gain all move at once.
        if (start == 256 * 20)
            filter.setParameters (qv_dsp::SmoothedIirFilter::peak, 8000.0f, 2.0f, 0.25f);
        juce::dsp::AudioBlock<float> block (tone.getArrayOfWritePointers(), 1, (size_t) start, 256);
        filter.process (block);
        for (int i = 0; i < 256; ++i)
        {
            const auto v = tone.getSample (0, start + i);
            // The very first sample has no predecessor. After that, previous carries over from
            // block to block, so a jump at a block border, where new coefficients may take effect,
            // is counted too.
            if (start > 0 || i > 0)
                largestStep = juce::jmax (largestStep, std::abs (v - previous));
            previous = v;
        }
    }
    // 440 Hz at a peak gain of 4 moves at most 2 pi 440 / 48000 x 1.0 per sample.
    EXPECT_LT (largestStep, 0.06f);
}

TEST (SmoothedIirFilter, typeTableAndOutOfRangeTypes)
{
    // Numbers outside the table, negative ones included, must fall back to the low-pass.
    for (auto type : { 9, 42, -1 })
    {
        SCOPED_TRACE (type);
        const auto odd = qv_dsp::SmoothedIirFilter::makeCoefficients (48000.0f, type, 1000.0f, 0.7f, 1.0f);
        const auto lowPass = qv_dsp::SmoothedIirFilter::makeCoefficients (48000.0f, qv_dsp::SmoothedIirFilter::lowPass, 1000.0f, 0.7f, 1.0f);
        EXPECT_EQ (odd->coefficients, lowPass->coefficients);
    }
    EXPECT_EQ (qv_dsp::SmoothedIirFilter::makeCoefficients (48000.0f, qv_dsp::SmoothedIirFilter::firstOrderLowPass, 1000.0f, 1.0f, 1.0f)
                   ->getFilterOrder(),
               1u);
    EXPECT_EQ (qv_dsp::SmoothedIirFilter::makeCoefficients (48000.0f, qv_dsp::SmoothedIirFilter::highPass, 1000.0f, 1.0f, 1.0f)
                   ->getFilterOrder(),
               2u);
}

TEST (SmoothedIirFilter, lowPassOfAWholeChunkInOneBlock)
{
    // The chunk processor's use: one block, the whole chunk, cutoff set before the first block.
    auto buffer = qv_test::audio::sine (48000.0, 2.0, 8000.0, 0.5f, 2);
    const auto low = qv_test::audio::sine (48000.0, 2.0, 100.0, 0.5f, 2);
    for (int ch = 0; ch < 2; ++ch)
        buffer.addFrom (ch, 0, low, ch, 0, buffer.getNumSamples());
    qv_dsp::SmoothedIirFilter filter;
    filter.prepare ({ 48000.0, (juce::uint32) buffer.getNumSamples(), 2 });
    filter.setParameters (qv_dsp::SmoothedIirFilter::lowPass, 500.0f, 1.0f, 1.0f);
    juce::dsp::AudioBlock<float> block (buffer);
    filter.process (block);
    // The second half is compared, after the filter has settled. At 500 Hz a second-order low-pass
    // cuts the 8 kHz tone about 256 times, so the 100 Hz tone is what remains. A Q of 1 lifts that
    // by some 2 percent, from 0.354 to 0.361 RMS, which the 0.01 tolerance has to cover.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (buffer.getRMSLevel (ch, 48000, 48000), low.getRMSLevel (ch, 48000, 48000), 0.01f);
}

TEST (FrequencyWeightingProcessor, isBypassedUntilAWeightingIsChosen)
{
    qv_dsp::FrequencyWeightingProcessor weighting;
    weighting.prepare ({ 48000.0, 512, 1 });
    auto audio = qv_test::audio::noise (48000.0, 512.0 / 48000.0, 0.5f);
    const auto original = audio;
    juce::dsp::AudioBlock<float> block (audio);
    weighting.process (juce::dsp::ProcessContextReplacing<float> (block));
    // Bypass has to leave the bits alone, not merely sound the same. It also means the next call
    // starts from the original audio, so any difference found there comes from the weighting.
    EXPECT_EQ (0, std::memcmp (audio.getReadPointer (0), original.getReadPointer (0), sizeof (float) * 512));

    weighting.setWeighting (3);
    EXPECT_FALSE (weighting.isBypassed());
    weighting.process (juce::dsp::ProcessContextReplacing<float> (block));
    EXPECT_NE (0, std::memcmp (audio.getReadPointer (0), original.getReadPointer (0), sizeof (float) * 512));

    weighting.setWeighting (0);
    EXPECT_TRUE (weighting.isBypassed());
}

TEST (ConvolutionHighPass, crossfadesToTheNewKernel)
{
    qv_dsp::ConvolutionHighPass filter;
    qv_dsp::ConvolutionHighPass::Settings settings;
    settings.numTaps = 255;
    settings.crossfadeMs = 10.0;
    filter.prepare (settings, { 48000.0, 512, 2 });
    // 10 ms at 48 kHz is 480 samples.
    EXPECT_EQ (filter.getCrossfadeLength(), 480);
    // The first kernel occupies engine A, so the next change is to be loaded into B.
    EXPECT_TRUE (filter.isLoadingIntoB());
    EXPECT_DOUBLE_EQ (filter.getRequestedCutoff(), 20.0);

    filter.setCutoff (100.0);
    EXPECT_EQ (filter.getCrossfadeRemaining(), 480);
    EXPECT_DOUBLE_EQ (filter.getDesignedCutoff(), 100.0);

    // The block of 512 samples is longer than the 480-sample crossfade, so a single call finishes
    // it and the engines swap roles.
    auto audio = qv_test::audio::noise (48000.0, 512.0 / 48000.0, 0.5f, 2);
    juce::dsp::AudioBlock<float> block (audio);
    filter.process (block);
    EXPECT_EQ (filter.getCrossfadeRemaining(), 0);
    EXPECT_FALSE (filter.isLoadingIntoB()); // engine B holds the kernel in use now

    filter.setCutoff (101.0); // less than 2 Hz away: nothing happens
    EXPECT_EQ (filter.getCrossfadeRemaining(), 0);
    // The ignored request is not remembered either: the requested cutoff stays at 100, not 101.
    EXPECT_DOUBLE_EQ (filter.getRequestedCutoff(), 100.0);

    auto kernel = filter.designKernel (100.0, 255, 60.0);
    EXPECT_EQ (kernel.getNumSamples(), 255);
    // Tap 127 is the centre of 255. An ideal low-pass has 2 * 100 / 48000, about 0.00417, there,
    // and the unit impulse minus that leaves 0.99583.
    EXPECT_NEAR (kernel.getSample (0, 127), 1.0f - (float) (2.0 * 100.0 / 48000.0), 1.0e-4f);
}
} // namespace
