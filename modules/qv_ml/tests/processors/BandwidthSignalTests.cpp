/*
 * Checks the signal functions of qv_ml::bwe that run without a model, from overlapping windows and
 * FFT sizes to crossover, level cap, expander and cutoff detection. The inputs are generated at
 * 44100 Hz, largely from tones and seeded noise, so runs repeat. Where a function should hand its
 * input back, samples are compared one by one; where it should change a level, rms() is compared
 * over a range that avoids the edges and transitions.
 */
#include <qv_ml/bandwidth/BandwidthSignal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>

namespace bwe = qv_ml::bwe;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> tone (double hz, int n, float gain = 0.1f)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = gain * (float) std::sin (2 * pi * hz * i / 44100.0);
    return v;
}

// nextFloat() lies in 0 up to but not including 1, so samples run from -0.1 to just under 0.1.
// Different seeds give unrelated signals, which the tests need for source and reference.
std::vector<float> noise (int n, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = 0.1f * (2.0f * random.nextFloat() - 1.0f);
    return v;
}

// Measures from inclusive to to exclusive; the range must not be empty, as its length is the
// divisor.
double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += (double) v[i] * v[i];
    return std::sqrt (s / (double) (to - from));
}
} // namespace

TEST (OverlappingWindows, weightsAddUpToOneForAnyLength)
{
    struct Case
    {
        const char* name;
        // Counts the regular windows plus one that closes the signal. For 370 samples the regular
        // starts are 0, 80, 160 and 240, since 320 + 100 is past the end, so 5 calls in all; 100
        // samples need only the closing one.
        int length, calls;
    };

    // Window 100, overlap 20: regular windows start 0, 80, 160 ... while start + 100 < n.
    const Case cases[] = { { "shorter than a window", 37, 1 }, { "exactly a window", 100, 1 }, { "one more", 101, 2 }, { "several", 370, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> signal ((size_t) c.length);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 1.0f + (float) i;

        // Windows run side by side on the shared workers: count them there, check them here
        // (where the trace names the case).
        std::atomic<int> calls { 0 }, otherSizes { 0 };
        const auto out = bwe::processInOverlappingWindows (signal, 100, 20,
                                                           [&] (const std::vector<float>& w)
                                                           {
                                                               ++calls;
                                                               if (w.size() != 100u)
                                                                   ++otherSizes;
                                                               // Returning the window unchanged means that the
                                                               // output equals the input only if the overlapping
                                                               // weights add up to one everywhere.
                                                               return w;
                                                           });
        EXPECT_EQ (calls.load(), c.calls);
        EXPECT_EQ (otherSizes.load(), 0);
        EXPECT_THAT (out, ::testing::Pointwise (::testing::FloatNear (1e-3f), signal));
    }

    // The callback must return as many samples as it was given; 99 instead of 100 is refused even
    // though the signal has only 10.
    EXPECT_THROW (bwe::processInOverlappingWindows (std::vector<float> (10), 100, 20, [] (const auto&) { return std::vector<float> (99); }),
                  std::runtime_error);
}

TEST (SpectralSizes, nextFftSizeHasOnlyFactorsTwoThreeAndFive)
{
    // The result is also even: 14 gives 16, although 15 = 3 * 5 would be nearer. 22050 contains
    // the factor 7 twice, so it moves up to 22500 = 4 * 9 * 625.
    const std::pair<int, int> cases[] = { { 1, 2 }, { 7, 8 }, { 14, 16 }, { 22050, 22500 }, { 1411584 + 22050, 1440000 } };

    for (auto [n, expected] : cases)
        EXPECT_EQ (bwe::nextFftSize (n), expected) << n;
}

TEST (Crossover, passesBelowAQuarterOctaveUnderTheCutoffAndRemovesAbove)
{
    struct Case
    {
        double hz;
        double gain;
    };

    // A quarter octave below 3000 Hz is about 2523 Hz, so 2500 still passes in full while 3000
    // itself is already removed.
    const Case cases[] = { { 1000.0, 1.0 }, { 2500.0, 1.0 }, { 3000.0, 0.0 }, { 5000.0, 0.0 } };
    constexpr int n = 44100;

    for (const auto& c : cases)
    {
        const auto in = tone (c.hz, n);
        const auto low = bwe::crossoverLowpass (in, 3000.0f);
        const auto high = bwe::crossoverHighpass (in, 3000.0f);
        ASSERT_EQ (low.size(), in.size());
        // Leaving out 4410 samples, 0.1 s, at each end keeps edge effects out of the ratio. The
        // highpass must keep exactly what the lowpass drops, hence 1 - gain below.
        EXPECT_NEAR (rms (low, 4410, n - 4410) / rms (in, 4410, n - 4410), c.gain, 0.01) << c.hz;
        EXPECT_NEAR (rms (high, 4410, n - 4410) / rms (in, 4410, n - 4410), 1.0 - c.gain, 0.01) << c.hz;
    }
}

TEST (LevelCap, withoutBandsOrHeadroomTheSourceIsResynthesised)
{
    const auto a = noise (20000, 3);
    const auto b = noise (20000, 4);

    // fc / sqrt 2 above Nyquist: no band at all.
    auto out = bwe::levelCap (a, b, 32000.0f, 6.0f, nullptr);
    // 32000 / 1.414 is about 22627 Hz, above the Nyquist frequency of 22050, so the result is only
    // the source taken apart and put together again.
    ASSERT_EQ (out.size(), a.size());
    EXPECT_THAT (out, ::testing::Pointwise (::testing::FloatNear (1e-5f), a));

    // b far louder than a: every gain is capped at 1.
    std::vector<float> loud (b);
    for (auto& x : loud)
        x *= 100.0f;
    out = bwe::levelCap (a, loud, 3000.0f, 6.0f, nullptr);
    EXPECT_THAT (out, ::testing::Pointwise (::testing::FloatNear (1e-5f), a));

    // a far louder than b above the cut-off: its highs come down.
    out = bwe::levelCap (loud, b, 3000.0f, 6.0f, nullptr);
    // Measuring above 4000 Hz stays clear of the transition at the cutoff. The level of b is 0.01
    // of that of loud, so the limit of 0.05 leaves room for the permitted headroom.
    const auto highOut = bwe::crossoverHighpass (out, 4000.0f);
    const auto highLoud = bwe::crossoverHighpass (loud, 4000.0f);
    EXPECT_LT (rms (highOut, 2000, 18000), 0.05 * rms (highLoud, 2000, 18000));
}

TEST (Expander, leavesShortSignalsAndZeroDepthAloneAndLowersDropouts)
{
    const auto added = noise (1000, 5);
    // With either a dry signal of 219 samples or a depth of 0, the added signal must come back bit
    // for bit, hence the exact comparison.
    EXPECT_EQ (bwe::expandAdded (noise (219, 6), added, 3000.0f, -24.0f), added);
    EXPECT_EQ (bwe::expandAdded (noise (1000, 6), added, 3000.0f, 0.0f), added);

    // The dry recording's highs stop half way: for the 60 ms in which the drop is recent the
    // added signal is lowered by the full depth; once the silence is the recent peak, no more.
    auto dry = noise (44100, 7);
    std::fill (dry.begin() + 22050, dry.end(), 0.0f);
    const auto longAdded = noise (44100, 8);
    const auto out = bwe::expandAdded (dry, longAdded, 3000.0f, -24.0f);
    EXPECT_NEAR (rms (out, 1000, 20000) / rms (longAdded, 1000, 20000), 1.0, 0.01);
    // 60 ms are 2646 samples, so the lowered stretch runs from 22050 to about 24696 and the
    // measured range lies inside it. A depth of -24 dB is a factor of 0.063.
    EXPECT_NEAR (rms (out, 22800, 24300) / rms (longAdded, 22800, 24300), std::pow (10.0, -24.0 / 20.0), 0.01);
    EXPECT_NEAR (rms (out, 30000, 44000) / rms (longAdded, 30000, 44000), 1.0, 0.01);
}

TEST (CutoffDetection, findsWhereTheContentStopsAndNothingOtherwise)
{
    const auto full = noise (44100 * 2, 9);
    EXPECT_FALSE (bwe::detectCutoff (full.data(), full.size()).has_value());
    EXPECT_FALSE (bwe::semitoneProfile (full.data(), 16383).has_value());

    const auto limited = bwe::crossoverLowpass (full, 6000.0f);
    const auto cutoff = bwe::detectCutoff (limited.data(), limited.size());
    // detectCutoff() may return nothing, so the test must stop here before the value is read.
    ASSERT_TRUE (cutoff.has_value());
    // The lowpass falls from about 5045 Hz, a quarter octave below 6000, down to nothing at 6000,
    // so any result around that slope is accepted.
    EXPECT_GT (*cutoff, 4500.0f);
    EXPECT_LT (*cutoff, 6500.0f);

    // Pure silence gives an empty optional instead of a profile, so a caller has to test the
    // result before using it.
    const std::vector<float> silence (44100, 0.0f);
    EXPECT_FALSE (bwe::semitoneProfile (silence.data(), silence.size()).has_value());
}
