/*
 * Checks the filter designs, the zero-phase and frame-level filtering, and the window operations
 * against closed formulas, small cases worked by hand, or a plain version written out here. The
 * fast paths, which filter several cascades side by side, take float samples or read an average
 * only at chosen positions, must give exactly what the simple path gives, so those comparisons use
 * equality and not a tolerance. Where an infinity or zeros of either sign are fed in, the bits are
 * compared instead of the values.
 */
#include <Brisquel/processing/plosive/PlosiveFilters.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

using namespace plosive;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Pointwise;

namespace
{
constexpr double pi = 3.14159265358979323846;

// |H| of the cascade at a frequency, evaluated directly on the unit circle.
double magnitudeAt (const Sections& sections, double frequency, double sampleRate)
{
    // z1 stands for one sample of delay. Each section holds its numerator in s[0] to s[2] and its
    // denominator in s[3] and s[4], with a leading 1 implied. At 0 Hz z1 is 1, so the gain is the
    // plain ratio of the coefficient sums; at half the sample rate it is -1.
    const auto z1 = std::exp (Complex (0.0, -2.0 * pi * frequency / sampleRate));
    Complex h (1.0, 0.0);
    for (const auto& s : sections)
        h *= (s[0] + s[1] * z1 + s[2] * z1 * z1) / (1.0 + s[3] * z1 + s[4] * z1 * z1);
    return std::abs (h);
}

std::vector<double> sine (double frequency, double sampleRate, size_t n)
{
    std::vector<double> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin (2.0 * pi * frequency * static_cast<double> (i) / sampleRate);
    return x;
}

// Two tones; the awkward kinds add a stretch of zeros of either sign, or an infinity: there any
// arithmetic of a lane past its cascade's own sections would show in the result.
enum class Signal { tones, signedZeros, infinity };
std::vector<double> testSignal (size_t n, Signal kind)
{
    std::vector<double> x (n);
    // The second term's phase grows with the square of i, so it sweeps through frequencies where
    // the first stays a slow sine.
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin (0.013 * (double) i) + 0.3 * std::sin (0.71 * (double) i * (double) i);
    // For 20 samples the zeros cover 5 to 9: samples 6 and 9 are positive and 5, 7 and 8 negative.
    // A single sample has no such stretch and keeps its tone value.
    if (kind == Signal::signedZeros)
        for (size_t i = n / 4; i < n / 2; ++i)
            x[i] = i % 3 == 0 ? 0.0 : -0.0;
    if (kind == Signal::infinity && n > 0)
        x[n / 2] = std::numeric_limits<double>::infinity();
    return x;
}

// The bits of each value: equal NaNs compare equal, zeros of opposite signs do not.
template <typename Values>
std::vector<std::uint64_t> bitsOf (const Values& values)
{
    std::vector<std::uint64_t> bits;
    // Float values are widened to double first, so containers of either type can be compared.
    for (const double v : values)
        bits.push_back (std::bit_cast<std::uint64_t> (v));
    return bits;
}
} // namespace

TEST (PlosiveFilters, butterworthDesignsHaveTheirGainsAtDcCutoffAndCentre)
{
    const auto low = designLowpassFilter (4, 250.0, 48000.0);
    // Order 4 gives two second-order sections as a low-pass, but four as a band-pass, because a
    // band-pass of order 4 has eight poles.
    ASSERT_EQ (low.size(), 2u);
    EXPECT_NEAR (magnitudeAt (low, 0.0, 48000.0), 1.0, 1.0e-9);
    EXPECT_NEAR (magnitudeAt (low, 250.0, 48000.0), 1.0 / std::sqrt (2.0), 1.0e-9);
    EXPECT_NEAR (low[1][1] / low[1][0], 2.0, 1.0e-12); // numerator 1, 2, 1 after the first section
    EXPECT_NEAR (low[1][2] / low[1][0], 1.0, 1.0e-12);

    const auto band = designBandFilter (4, 80.0, 250.0, 48000.0);
    ASSERT_EQ (band.size(), 4u);
    // Section 0 is left out because it carries the gain of the whole cascade. The numerator 1, 0,
    // -1 puts one zero at 0 Hz and one at half the sample rate.
    for (size_t i = 1; i < band.size(); ++i)
        EXPECT_THAT ((std::vector<double> { band[i][0], band[i][1], band[i][2] }), ElementsAre (1.0, 0.0, -1.0));
    // Unit gain where the warped frequency is the geometric mean of the warped edges.
    const auto w0 = std::sqrt (4.0 * std::tan (pi * 80.0 / 48000.0) * 4.0 * std::tan (pi * 250.0 / 48000.0));
    const auto centre = std::atan (w0 / 4.0) * 48000.0 / pi;
    EXPECT_NEAR (magnitudeAt (band, centre, 48000.0), 1.0, 1.0e-9);
    EXPECT_NEAR (magnitudeAt (band, 0.0, 48000.0), 0.0, 1.0e-12);

    const auto high = designHighpassFilter (4, 1000.0, 48000.0);
    EXPECT_NEAR (magnitudeAt (high, 24000.0, 48000.0), 1.0, 1.0e-9);
    EXPECT_NEAR (magnitudeAt (high, 1000.0, 48000.0), 1.0 / std::sqrt (2.0), 1.0e-9);
}

// Zero-phase filtering written out plainly: the padded copy, filtered forward, reversed,
// filtered again and reversed, one sample at a time.
std::vector<double> plainFiltFilt (const Sections& sections, const std::vector<double>& x)
{
    // x must not be empty: n - 1 would wrap round and x[0] would not exist.
    const auto n = x.size();
    size_t zeroB2 = 0, zeroA2 = 0;
    for (const auto& s : sections)
    {
        zeroB2 += s[2] == 0.0 ? 1 : 0;
        zeroA2 += s[4] == 0.0 ? 1 : 0;
    }
    // One section gives 3 * 3 = 9 padding samples, two give 15 and four give 27, as none of their
    // last coefficients is zero. The signal can supply at most n - 1, so 7 samples are padded by 6
    // and a single sample by none.
    const auto pad = std::min (n - 1, 3 * (2 * sections.size() + 1 - std::min (zeroB2, zeroA2)));
    std::vector<double> e;
    // The signal is turned about its first sample, which keeps both value and slope continuous:
    // before 1, 3 comes 2 * 1 - 3 = -1. The far end is treated the same way.
    for (size_t i = pad; i >= 1; --i)
        e.push_back (2.0 * x[0] - x[i]);
    e.insert (e.end(), x.begin(), x.end());
    for (size_t i = 1; i <= pad; ++i)
        e.push_back (2.0 * x[n - 1] - x[n - 1 - i]);

    for (int pass = 0; pass < 2; ++pass)
    {
        // The states are made anew for each pass and scaled by that pass's first value, as if the
        // filter had been reading this value for ever. Starting from zero would add a step
        // response at the edge. In the second pass e[0] is the last output of the first.
        auto states = unitStepStates (sections);
        for (auto& s : states)
            s = { s[0] * e[0], s[1] * e[0] };
        for (auto& v : e)
            v = sosFilterSample (sections, states, v);
        std::reverse (e.begin(), e.end());
    }
    // Two reversals have restored the order, so dropping pad values at each end leaves the n that
    // belong to x.
    return { e.begin() + (std::ptrdiff_t) pad, e.begin() + (std::ptrdiff_t) (pad + n) };
}

TEST (PlosiveFilters, zeroPhaseFilteringGivesWhatThePlainPaddedFilteringGives)
{
    // Every section count the designs give (1, 2 and 4) and one beyond them; short and long
    // signals, one sample and one shorter than the padding among them.
    Sections sixth = designBandFilter (4, 250.0, 1000.0, 48000.0);
    sixth.push_back (designLowpassFilter (2, 120.0, 48000.0).front());
    const Sections designs[] = { designLowpassFilter (2, 120.0, 48000.0), designLowpassFilter (4, 250.0, 48000.0),
                                 designBandFilter (4, 2000.0, 8000.0, 48000.0), sixth };
    // 7 is below the smallest padding of 9, so padding is cut short there for each design. The
    // last length spans several cancel checks and ends in a partial stretch.
    for (const size_t n : { size_t { 1 }, size_t { 7 }, size_t { 500 }, 3 * cancelCheckInterval + 11 })
    {
        std::vector<double> x (n);
        for (size_t i = 0; i < n; ++i)
            x[i] = std::sin (0.013 * (double) i) + 0.3 * std::sin (0.71 * (double) i * (double) i);
        for (size_t d = 0; d < std::size (designs); ++d)
        {
            SCOPED_TRACE (testing::Message() << n << " samples, design " << d);
            const auto expected = plainFiltFilt (designs[d], x);
            // Equality holds only if both sides do the same arithmetic in the same order; a
            // regrouped sum would fail here even if it were as accurate.
            EXPECT_EQ (sosFiltFilt (designs[d], x), expected);
            // Into storage reused from a longer signal: nothing of the old content is left.
            WindowArray reused (n + 100, 123.0);
            EXPECT_TRUE (sosFiltFiltInto (designs[d], x, reused));
            EXPECT_EQ (std::vector<double> (reused.begin(), reused.end()), expected);
        }
    }
}

TEST (PlosiveFilters, cascadesFilteredSideBySideGiveWhatEachGivesAlone)
{
    // Five band-passes (four lanes and one left over), low-passes of two lengths and a cascade
    // of no sections between them, sharing lanes with longer ones, and a cascade too long for
    // the lanes. Lengths 20 to 23 leave every remainder after the lanes' four-sample blocks.
    Sections sixth = designBandFilter (4, 250.0, 1000.0, 48000.0);
    sixth.push_back (designLowpassFilter (2, 120.0, 48000.0).front());
    const std::vector<Sections> cascades { designBandFilter (4, 80.0, 250.0, 48000.0), designLowpassFilter (4, 80.0, 48000.0),
                                           designLowpassFilter (2, 120.0, 48000.0), designBandFilter (4, 250.0, 1000.0, 48000.0),
                                           designBandFilter (4, 1000.0, 4000.0, 48000.0), Sections {},
                                           designBandFilter (4, 4000.0, 11000.0, 48000.0), designBandFilter (4, 2000.0, 8000.0, 48000.0),
                                           sixth };
    for (const size_t n : { size_t { 1 }, size_t { 2 }, size_t { 7 }, size_t { 20 }, size_t { 21 }, size_t { 22 }, size_t { 23 }, size_t { 500 },
                           3 * cancelCheckInterval + 11 })
        for (const auto kind : { Signal::tones, Signal::signedZeros, Signal::infinity })
        {
            const auto x = testSignal (n, kind);
            // One cascade has no neighbour, three leave a lane unused, and all nine need more than
            // one group.
            for (const size_t used : { size_t { 1 }, size_t { 3 }, cascades.size() })
            {
                SCOPED_TRACE (testing::Message() << n << " samples of signal " << (int) kind << ", " << used << " cascades");
                const std::vector<Sections> some (cascades.begin(), cascades.begin() + (std::ptrdiff_t) used);
                // The outputs start too long and full of 99, so the filter has to set their size
                // and overwrite each value. The pointers taken below stay valid only because
                // results is not resized afterwards.
                std::vector<WindowArray> results (used, WindowArray (n + 3, 99.0));
                std::vector<WindowArray*> outputs;
                for (auto& r : results)
                    outputs.push_back (&r);
                EXPECT_TRUE (sosFiltFiltSideBySide (some, x, outputs));
                for (size_t i = 0; i < used; ++i)
                {
                    WindowArray alone;
                    EXPECT_TRUE (sosFiltFiltInto (some[i], x, alone));
                    // The infinity can turn into NaN inside a filter, and NaN is unequal to
                    // itself, so comparing values would fail even on identical results.
                    EXPECT_EQ (bitsOf (results[i]), bitsOf (alone)) << "cascade " << i;
                }
            }
        }

    const std::vector<double> x (3 * cancelCheckInterval, 0.5);
    WindowArray a, b;
    int calls = 0;
    // The second poll stops the work, so it has already begun. Only the return value is checked;
    // what a and b hold then is not relied on.
    EXPECT_FALSE (sosFiltFiltSideBySide ({ cascades[0], cascades[2] }, x, { &a, &b }, [&] { return ++calls == 2; }));
}

TEST (PlosiveFilters, floatSamplesAreFilteredAsTheirDoubleCopy)
{
    // Alone and side by side, short and long, against the double copy of the same samples.
    const std::vector<Sections> cascades { designBandFilter (4, 80.0, 250.0, 48000.0), designBandFilter (4, 250.0, 1000.0, 48000.0),
                                           designLowpassFilter (4, 80.0, 48000.0), designLowpassFilter (2, 120.0, 48000.0) };
    for (const size_t n : { size_t { 1 }, size_t { 7 }, 3 * cancelCheckInterval + 11 })
    {
        std::vector<float> samples (n);
        for (size_t i = 0; i < n; ++i)
            samples[i] = static_cast<float> (std::sin (0.013 * (double) i) + 0.3 * std::sin (0.71 * (double) i * (double) i));
        // The reference is widened from the floats themselves, so both sides start from identical
        // values.
        const std::vector<double> copy (samples.begin(), samples.end());

        std::vector<WindowArray> results (cascades.size());
        std::vector<WindowArray*> outputs;
        for (auto& r : results)
            outputs.push_back (&r);
        EXPECT_TRUE (sosFiltFiltSideBySide (cascades, std::span<const float> (samples), outputs));
        for (size_t i = 0; i < cascades.size(); ++i)
        {
            SCOPED_TRACE (testing::Message() << n << " samples, cascade " << i);
            const auto expected = sosFiltFilt (cascades[i], copy);
            EXPECT_EQ (std::vector<double> (results[i].begin(), results[i].end()), expected);
            WindowArray alone;
            EXPECT_TRUE (sosFiltFiltInto (cascades[i], std::span<const float> (samples), alone));
            EXPECT_EQ (std::vector<double> (alone.begin(), alone.end()), expected);
        }
    }
}

TEST (PlosiveFilters, zeroPhaseFilteringOfAConstantHasNoTransient)
{
    const std::vector<double> constant (500, 0.75);
    // The padding of a constant is the same constant, 2 * 0.75 - 0.75, and the start states match
    // it, so the output is flat from the first sample. The low-pass passes it with gain 1 and the
    // band-pass removes it.
    EXPECT_THAT (sosFiltFilt (designLowpassFilter (4, 250.0, 48000.0), constant), Pointwise (DoubleNear (1.0e-9), constant));
    EXPECT_THAT (sosFiltFilt (designBandFilter (4, 250.0, 1000.0, 48000.0), constant),
                 Pointwise (DoubleNear (1.0e-9), std::vector<double> (500, 0.0)));
    // No sections means the input comes back unchanged. An empty input stays empty, and one
    // sample, which cannot be padded, still gives one.
    EXPECT_EQ (sosFiltFilt ({}, constant), constant);
    EXPECT_TRUE (sosFiltFilt (designLowpassFilter (4, 250.0, 48000.0), {}).empty());
    EXPECT_EQ (sosFiltFilt (designLowpassFilter (4, 250.0, 48000.0), { 0.5 }).size(), 1u);
}

TEST (PlosiveFilters, zeroPhaseFilteringKeepsAPassbandSineInPlace)
{
    // A causal filter would delay the sine; forward-backward filtering must not.
    const auto x = sine (50.0, 48000.0, 48000);
    const auto y = sosFiltFilt (designLowpassFilter (4, 250.0, 48000.0), x);
    // The ends are skipped by a quarter of a second. The sine's period is 960 samples, so steps of
    // 997 land on a new phase each time. A delay of one sample would shift the values near a zero
    // crossing by about 0.0065, more than the tolerance.
    for (size_t i = 12000; i < 36000; i += 997)
        EXPECT_NEAR (y[i], x[i], 2.0e-3) << i;
}

TEST (PlosiveFilters, frameLevelsMeasureMeanSquarePerFrame)
{
    std::vector<float> samples (480, 0.5f);
    const auto levels = frameLevels ({}, samples.data(), 2, 240);
    // 0.5 squared is 0.25, about -6 dB. The added 1.0e-14 keeps the logarithm finite and sets the
    // level of silence to -140 dB.
    EXPECT_THAT (levels, Pointwise (DoubleNear (1.0e-9), std::vector<double> (2, 10.0 * std::log10 (0.25 + 1.0e-14))));
    std::vector<float> silence (480, 0.0f);
    EXPECT_NEAR (frameLevels ({}, silence.data(), 2, 240)[1], -140.0, 1.0e-9);
}

TEST (PlosiveFilters, frameLevelsSideBySideGiveWhatEachCascadeGivesAlone)
{
    // No filter, three lengths of cascade in shared lanes and one too long for them, against
    // each filtered frame after frame on its own.
    Sections sixth = designBandFilter (4, 250.0, 1000.0, 48000.0);
    sixth.push_back (designLowpassFilter (2, 120.0, 48000.0).front());
    const std::vector<Sections> cascades { Sections {}, designLowpassFilter (4, 250.0, 48000.0), designBandFilter (4, 250.0, 4000.0, 48000.0),
                                           designLowpassFilter (2, 120.0, 48000.0), sixth };
    constexpr int hop = 240;
    for (const auto kind : { Signal::tones, Signal::infinity })
    {
        const auto x = testSignal (2 * cancelCheckInterval + 100, kind);
        const std::vector<float> samples (x.begin(), x.end());
        // Integer division drops the samples after the last whole frame; both sides measure the
        // same frames.
        const auto frames = samples.size() / hop;
        const auto levels = frameLevelsSideBySide (cascades, samples.data(), frames, hop);
        ASSERT_EQ (levels.size(), cascades.size());
        for (size_t i = 0; i < cascades.size(); ++i)
        {
            // Declared outside the frame loop so that each frame continues where the one before
            // left the filter. Fresh states per frame would add a transient at each frame start.
            SectionStates states;
            std::vector<double> expected;
            for (size_t k = 0; k < frames; ++k)
            {
                std::vector<double> frame (samples.begin() + (std::ptrdiff_t) (k * hop), samples.begin() + (std::ptrdiff_t) ((k + 1) * hop));
                sosFilter (cascades[i], states, frame);
                auto sum = 0.0;
                for (const auto y : frame)
                    sum += y * y;
                // Summed in sample order and divided before the small constant is added, because
                // the comparison below is bit for bit.
                expected.push_back (10.0 * std::log10 (sum / hop + 1.0e-14));
            }
            EXPECT_EQ (bitsOf (levels[i]), bitsOf (expected)) << "signal " << (int) kind << ", cascade " << i;
        }
    }
    const std::vector<float> samples (10 * hop, 0.25f);
    EXPECT_TRUE (frameLevelsSideBySide (cascades, samples.data(), 10, hop, [] { return true; }).empty());
}

TEST (PlosiveFilters, windowOperationsMatchTheirDefinitions)
{
    const std::vector<double> x { 1.0, 5.0, 2.0, 7.0, 3.0 };
    EXPECT_EQ (movingAverage (x, 1), x);
    // Width 4: value k averages k - 2 .. k + 1, ends repeated.
    EXPECT_THAT (movingAverage (x, 4), Pointwise (DoubleNear (1.0e-12), std::vector<double> { (1 + 1 + 1 + 5) / 4.0, (1 + 1 + 5 + 2) / 4.0, (1 + 5 + 2 + 7) / 4.0, (5 + 2 + 7 + 3) / 4.0, (2 + 7 + 3 + 3) / 4.0 }));

    // Value 0 reads x0 x0 x1, so even the ends see the 5.
    EXPECT_THAT (movingMaximum ({ 1.0, 5.0, 2.0 }, 3, true), ElementsAre (5.0, 5.0, 5.0));
    // Width 5 mirrored, value 0 reads x1 x0 x0 x1 x2.
    EXPECT_EQ (movingMaximum ({ 3.0, 1.0, 2.0 }, 5, true)[0], 3.0);
    // The last window holds only 0.5 and 0.25 of the data; the 9 lies one position out of reach.
    EXPECT_EQ (movingMaximum ({ 1.0, 2.0, 9.0, 0.5, 0.25 }, 3, false).back(), 0.5);
    // The mirror repeats the edge sample: -1 reads 0, -2 reads 1, and 3, one past the end, reads
    // 2.
    EXPECT_EQ (mirrorIndex (-1, 3), 0u);
    EXPECT_EQ (mirrorIndex (-2, 3), 1u);
    EXPECT_EQ (mirrorIndex (3, 3), 2u);

    // The ends repeat the edge value: the first window is 9, 9, 1 with median 9, and the last is
    // 2, 7, 7 with median 7.
    EXPECT_THAT (movingMedian ({ 9.0, 1.0, 8.0, 2.0, 7.0 }, 3), ElementsAre (9.0, 8.0, 2.0, 7.0, 7.0));

    const std::vector<double> constant (20, 2.5);
    EXPECT_THAT (gaussianSmooth (constant, 2.0), Pointwise (DoubleNear (1.0e-12), constant));
    std::vector<double> impulse (41, 0.0);
    impulse[20] = 1.0;
    // With a sigma of 2 the kernel reaches 8 samples to each side, so the impulse at 20 touches 28
    // but leaves 29 at exactly zero.
    const auto smoothed = gaussianSmooth (impulse, 2.0);
    EXPECT_GT (smoothed[28], 0.0); // radius 8
    EXPECT_EQ (smoothed[29], 0.0);
}

TEST (PlosiveFilters, movingAverageReadAtPositionsIsTheWholeSeriesThere)
{
    std::vector<double> x (5000);
    // The amplitude jumps between 1 and 16001 every 17 samples, so a sum built up in a different
    // order would show in the last digits.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.37 * (double) i) * (1.0 + 1.0e3 * (double) (i % 17));
    std::vector<double> squared (x.size());
    std::transform (x.begin(), x.end(), squared.begin(), [] (double v) { return v * v; });

    struct Case { size_t length; int width; size_t first, step, count; };
    // Most cases run past the data. The first asks for 30 positions but only 21, from 120 to 4920,
    // lie inside. Others have a window wider than the signal, a step of 0 that reads position 9
    // four times, and a start at 6000 that yields nothing.
    const Case cases[] = { { 5000, 240, 120, 240, 30 }, { 5000, 240, 120, 240, 100 }, { 5000, 48, 0, 48, 200 }, { 5000, 1, 3, 1, 5000 },
                           { 5000, 7000, 10, 999, 10 }, { 7, 240, 0, 1, 10 }, { 1, 5, 0, 1, 3 }, { 5000, 15, 9, 0, 4 },
                           { 5000, 15, 6000, 1, 4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.length << " samples, width " << c.width << ", from " << c.first << " by " << c.step);
        const std::vector<double> plain (x.begin(), x.begin() + (std::ptrdiff_t) c.length);
        const std::vector<double> plainSquared (squared.begin(), squared.begin() + (std::ptrdiff_t) c.length);
        const auto whole = movingAverage (plain, c.width);
        const auto wholeSquared = movingAverage (plainSquared, c.width);

        std::vector<double> expected, expectedSquared;
        for (size_t m = 0, at = c.first; m < c.count && at < c.length; ++m, at += c.step)
        {
            expected.push_back (whole[at]);
            expectedSquared.push_back (wholeSquared[at]);
        }
        std::vector<double> got (c.count, -1.0), gotSquared (c.count, -1.0);
        // The function returns how many values it wrote, and shrinking to that count makes the
        // comparison check the count as well. The buffer needs room for all count values
        // beforehand.
        got.resize (movingAverageAt (plain, c.width, [] (double v) { return v; }, c.first, c.step, c.count, got.data()));
        gotSquared.resize (movingAverageAt (plain, c.width, [] (double v) { return v * v; }, c.first, c.step, c.count, gotSquared.data()));
        EXPECT_EQ (got, expected);
        EXPECT_EQ (gotSquared, expectedSquared);
    }
}

TEST (PlosiveFilters, percentileInterpolatesBetweenSortedValues)
{
    // The rank is 0.95 * 3 = 2.85 in the sorted values, so the result is 3 + 0.85 * (4 - 3) =
    // 3.85. The input need not be sorted, and an empty one gives 0.
    EXPECT_NEAR (percentile ({ 4.0, 1.0, 3.0, 2.0 }, 95.0), 3.85, 1.0e-12);
    EXPECT_EQ (percentile ({ 7.0 }, 50.0), 7.0);
    EXPECT_EQ (percentile ({}, 50.0), 0.0);
    EXPECT_EQ (percentile ({ 1.0, 2.0, 3.0 }, 50.0), 2.0);
}

TEST (PlosiveFilters, lowpassKernelIsSymmetricAndSumsToOne)
{
    const auto kernel = lowpassKernel (250.0, 48000.0, 10, 200);
    // A half length of 10 gives 2 * 10 + 1 taps, with the centre at index 10.
    ASSERT_EQ (kernel.size(), 21u);
    auto sum = 0.0;
    for (size_t i = 0; i < kernel.size(); ++i)
    {
        sum += kernel[i];
        EXPECT_DOUBLE_EQ (kernel[i], kernel[kernel.size() - 1 - i]);
    }
    EXPECT_NEAR (sum, 1.0, 1.0e-12);
    // A lower edge of 0 selects a low-pass, with two sections, even though 30000 Hz lies above
    // half the sample rate. With both edges inside the range the result is a band-pass of four.
    EXPECT_EQ (designBandOrLowpass (0.0, 30000.0, 48000.0).size(), 2u);
    EXPECT_EQ (designBandOrLowpass (100.0, 1000.0, 48000.0).size(), 4u);
}
