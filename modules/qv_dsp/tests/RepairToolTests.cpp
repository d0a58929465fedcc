// Zero-phase Butterworth, the linear-prediction toolkit and both offline declickers.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <cmath>
#include <complex>
#include <numeric>

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<double> sineOf (int n, double frequency, double rate, double amplitude = 1.0)
{
    std::vector<double> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * std::sin (2.0 * pi * frequency * i / rate);
    return x;
}

// Largest absolute value in [from, to); the end is exclusive and an empty range gives 0. The
// caller keeps both bounds inside the vector.
double peakBetween (const std::vector<double>& x, int from, int to)
{
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[(size_t) i]));
    return peak;
}

// |H(e^jw)| of the single (one-way) cascade.
double magnitudeAt (const qv_dsp::ZeroPhaseButterworth& filter, double frequency, double rate)
{
    // One sample of delay at this frequency: 1 at DC and -1 at Nyquist. Evaluating the section
    // polynomials at this point gives the response straight from the coefficients, without running
    // any audio.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * frequency / rate);
    std::complex<double> h (1.0, 0.0);
    for (const auto& s : filter.getSections())
        h *= (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
    return std::abs (h);
}

TEST (ZeroPhaseButterworth, refusedDesignsAndShortBlocksPassUnchanged)
{
    struct Case
    {
        const char* name;
        double cutoff;
        int order;
        bool highPass;
        int samples;
        bool active;
    };
    // The last two cases are valid designs, so they stay active but still may not touch the block.
    // Order 4 has a pad of 15 samples and a block must be longer than its pad, so 10 and 15 both
    // pass through and 16 would be the first length to be filtered.
    const Case cases[] = {
        { "cutoff 0", 0.0, 8, false, 1024, false },
        { "cutoff at Nyquist", 22050.0, 8, false, 1024, false },
        { "order 0", 8000.0, 0, true, 1024, false },
        { "block not above the pad", 8000.0, 4, true, 10, true },
        { "block of the pad length", 8000.0, 4, true, 15, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const qv_dsp::ZeroPhaseButterworth filter (44100.0, c.cutoff, c.order, c.highPass);
        EXPECT_EQ (filter.isActive(), c.active);
        auto x = sineOf (c.samples, 70.0, 44100.0);
        const auto original = x;
        filter.process (x.data(), c.samples);
        // Exact equality is meant: a block that passes through must not be rounded on the way.
        EXPECT_EQ (x, original);
    }
}

TEST (ZeroPhaseButterworth, designHasTheButterworthResponse)
{
    struct Case
    {
        double cutoff;
        int order;
        bool highPass;
        int sections, pad;
    };
    // Sections number half the order, rounded up, and the pad is 3 * (order + 1): order 5 gives 3
    // sections and 18 samples, order 1 gives 1 section and 6. The orders include odd and even ones
    // because odd orders need a first-order section.
    for (const auto& c : { Case { 8000.0, 4, true, 2, 15 }, Case { 500.0, 8, false, 4, 27 }, Case { 3000.0, 5, false, 3, 18 }, Case { 100.0, 1, true, 1, 6 } })
    {
        SCOPED_TRACE (testing::Message() << c.order << (c.highPass ? " high" : " low") << " at " << c.cutoff);
        const qv_dsp::ZeroPhaseButterworth filter (44100.0, c.cutoff, c.order, c.highPass);
        ASSERT_EQ ((int) filter.getSections().size(), c.sections);
        EXPECT_EQ (filter.getPadLength(), c.pad);
        // A first-order section is recognised by zero second-delay coefficients. An even order
        // must have none and an odd order exactly one.
        const auto firstOrder = std::count_if (filter.getSections().begin(), filter.getSections().end(),
                                               [] (const auto& s) { return s.b2 == 0.0 && s.a2 == 0.0; });
        EXPECT_EQ (firstOrder, c.order % 2);
        // -3 dB at the cutoff, unity at the pass end, |H|^2 = 1 / (1 + (wa / wc)^(2N)) elsewhere.
        EXPECT_NEAR (magnitudeAt (filter, c.cutoff, 44100.0), std::sqrt (0.5), 1.0e-9);
        EXPECT_NEAR (magnitudeAt (filter, c.highPass ? 22050.0 : 0.0, 44100.0), 1.0, 1.0e-9);
        // One octave into the stop side. The digital frequencies are mapped to analogue ones with
        // tan(pi f / rate), as the bilinear transform does, and for a high pass the ratio is
        // inverted so that it exceeds 1 in the stop band. For order 4 at 8000 Hz, f is 4000, the
        // inverted ratio about 2.19 and the expected magnitude about 0.044.
        const double f = c.highPass ? c.cutoff / 2.0 : c.cutoff * 2.0;
        const double ratio = std::tan (pi * f / 44100.0) / std::tan (pi * c.cutoff / 44100.0);
        const double expected = 1.0 / std::sqrt (1.0 + std::pow (c.highPass ? 1.0 / ratio : ratio, 2 * c.order));
        EXPECT_NEAR (magnitudeAt (filter, f, 44100.0), expected, 1.0e-9);
    }
}

TEST (ZeroPhaseButterworth, filtersWithoutDelayOrStartUpTransient)
{
    // Only the middle half of the block is measured, so whatever happens at the two ends does not
    // decide the result.
    auto low = sineOf (8192, 200.0, 44100.0);
    qv_dsp::applyZeroPhaseHighPass (low.data(), 8192, 44100.0, 8000.0, 4);
    EXPECT_LT (peakBetween (low, 2048, 6144), 0.001);

    // A constant must come out as the constant from the very first sample. A filter started from
    // zero state would ramp up instead, which ones[0] would show.
    std::vector<double> ones (8192, 1.0);
    qv_dsp::applyZeroPhaseLowPass (ones.data(), 8192, 44100.0, 500.0, 8);
    EXPECT_NEAR (ones[0], 1.0, 1.0e-9);
    EXPECT_NEAR (ones[4096], 1.0, 1.0e-9);

    auto high = sineOf (8192, 10000.0, 44100.0);
    qv_dsp::applyZeroPhaseLowPass (high.data(), 8192, 44100.0, 500.0, 8);
    EXPECT_LT (peakBetween (high, 2048, 6144), 1.0e-4);

    // A passband tone keeps its phase: no delay.
    auto passband = sineOf (8192, 100.0, 44100.0);
    const auto original = passband;
    qv_dsp::applyZeroPhaseLowPass (passband.data(), 8192, 44100.0, 2000.0, 4);
    for (int i = 2048; i < 6144; ++i)
        ASSERT_NEAR (passband[(size_t) i], original[(size_t) i], 1.0e-3);

    for (const auto& [cutoff, order, highPass] : { std::tuple (8000.0, 4, true), std::tuple (500.0, 8, false) })
    {
        std::vector<double> impulse (4096, 0.0);
        // A filter without phase shift answers an impulse symmetrically around it. The impulse
        // sits at 2048 of 4096 so that 2048 - k and 2048 + k stay inside the block for every k
        // tested.
        impulse[2048] = 1.0;
        const qv_dsp::ZeroPhaseButterworth filter (44100.0, cutoff, order, highPass);
        filter.process (impulse.data(), 4096);
        for (int k = 1; k < 1024; ++k)
            ASSERT_LT (std::abs (impulse[(size_t) (2048 + k)] - impulse[(size_t) (2048 - k)]), 1.0e-10) << k;
    }
}

TEST (LpcToolkit, runningPercentiles)
{
    // A constant window lands in its own bin, zeros in the lowest one.
    std::vector<double> constant (1000, 0.01);
    const double percentiles[] = { 10.0, 50.0, 99.0 };
    // The histogram spans 1e-6 to 1, six decades, in 1024 logarithmic bins, so a bin is about
    // 0.0059 decades wide. A value read back from the histogram can be off by that much, which
    // sets the tolerances below.
    const double binWidth = 6.0 / 1024.0;
    for (const auto& curve : qv_dsp::computeRunningPercentiles (constant.data(), 1000, 101, percentiles, 3, 10, 1024, 1.0e-6, 1.0))
        for (double v : curve)
            ASSERT_NEAR (std::log10 (v), -2.0, binWidth);

    // Zero has no logarithm, so it has to be counted in the lowest bin. The result must lie
    // between 1e-6 and the upper edge of that bin, about 1.014e-6.
    std::vector<double> zeros (500, 0.0);
    for (double v : qv_dsp::computeRunningPercentile (zeros.data(), 500, 51, 50.0, 5, 1024, 1.0e-6, 1.0))
        ASSERT_TRUE (v >= 1.0e-6 && std::log10 (v) <= -6.0 + binWidth);

    // A hop larger than the signal gives one frame and a constant curve; a hop larger than
    // the window makes each frame depend on its own window only.
    std::vector<double> ramp (300);
    // Index i holds i + 1, so a median tells directly which samples the window covered. With a
    // window of 11 the frame at 100 sees indices 95 to 105, values 96 to 106, and its median is
    // 101.
    std::iota (ramp.begin(), ramp.end(), 1.0);
    const auto single = qv_dsp::computeRunningPercentileExact (ramp.data(), 300, 11, 50.0, 1000);
    EXPECT_DOUBLE_EQ (single.front(), 3.5);
    EXPECT_EQ (single.front(), single.back());
    const auto framed = qv_dsp::computeRunningPercentileExact (ramp.data(), 300, 11, 50.0, 100);
    EXPECT_DOUBLE_EQ (framed[100], 101.0);
    EXPECT_DOUBLE_EQ (framed[200], 201.0);
    EXPECT_DOUBLE_EQ (framed[0], 3.5); // window [0, 6): the median of 1 .. 6

    // The histogram curve follows the exact one within a bin.
    juce::Random random (5);
    std::vector<double> noise (4000);
    for (auto& v : noise)
        v = std::abs (random.nextDouble() * 0.5 - 0.25) + 1.0e-4;
    const auto histogram = qv_dsp::computeRunningPercentile (noise.data(), 4000, 301, 90.0, 50, 1024, 1.0e-6, 1.0);
    const auto exact = qv_dsp::computeRunningPercentileExact (noise.data(), 4000, 301, 90.0, 50);
    // Steps of 50 match the hop, so the two curves are compared at the frames themselves and not
    // at values in between. The noise lies between 1e-4 and about 0.25, well inside the
    // histogram's range.
    for (int i = 0; i < 4000; i += 50)
        ASSERT_NEAR (std::log10 (histogram[(size_t) i]), std::log10 (exact[(size_t) i]), 2.0 * binWidth) << i;
}

TEST (LpcToolkit, smallRoutines)
{
    std::vector<double> out (20, -1.0);
    // Values between frames are interpolated linearly, so index 5 is halfway between 0 and 1, and
    // after the last frame its value is held. The -1 fill would show up in a checked sample that
    // was left unwritten.
    qv_dsp::interpolateFrameValues ({ 0, 10 }, { 0.0, 1.0 }, 20, out);
    EXPECT_DOUBLE_EQ (out[5], 0.5);
    EXPECT_DOUBLE_EQ (out[10], 1.0);
    EXPECT_DOUBLE_EQ (out[19], 1.0);

    std::vector<double> quadratic (50);
    for (int i = 0; i < 50; ++i)
        quadratic[(size_t) i] = 0.3 * i * i - 2.0 * i + 5.0;
    // Fitting a parabola to points of a parabola gives the same points back, so smoothing must not
    // change this signal, at its ends included. A window of 3, or one longer than the 50 samples,
    // must return the input bit for bit.
    const auto smoothed = qv_dsp::savitzkyGolaySmooth (quadratic.data(), 50, 9);
    for (int i = 0; i < 50; ++i)
        ASSERT_NEAR (smoothed[(size_t) i], quadratic[(size_t) i], 1.0e-8) << i;
    EXPECT_EQ (qv_dsp::savitzkyGolaySmooth (quadratic.data(), 50, 3), quadratic);
    EXPECT_EQ (qv_dsp::savitzkyGolaySmooth (quadratic.data(), 50, 51), quadratic);

    std::vector<double> flat (100, 0.5);
    // A flat envelope has no variation to correlate. The result has to be exactly 0, and a NaN
    // from dividing by zero energy would fail this comparison.
    EXPECT_EQ (qv_dsp::computeEnvelopePeriodicity (flat.data(), 100, 50, 40, 5, 2, 30), 0.0);
    EXPECT_EQ (qv_dsp::computeEnvelopePeriodicity (flat.data(), 100, 2, 3, 5, 2, 30), 0.0); // segment of 5
    // A pulse train of period 20 is periodic, a single pulse is not.
    std::vector<double> pulses (400, 0.0), single (400, 0.0);
    for (int i = 0; i < 400; i += 20)
        pulses[(size_t) i] = 1.0;
    single[200] = 1.0;
    // The period of 20 lies inside the searched lags of 5 to 60; a period outside that range could
    // not be found this way.
    EXPECT_GT (qv_dsp::computeEnvelopePeriodicity (pulses.data(), 400, 200, 150, 5, 5, 60), 0.7);
    EXPECT_LT (qv_dsp::computeEnvelopePeriodicity (single.data(), 400, 200, 150, 5, 5, 60), 0.2);

    struct MaskCase
    {
        double level, threshold, width, expected;
    };
    // Levels are amplitudes and thresholds decibels, so 0.1 is exactly at -20 dB. Width 0 is a
    // hard step that includes the threshold: 0.1 gives 1, while 0.0999, at about -20.01 dB, gives
    // 0. With a width of 10 the threshold itself is the midpoint, 0.5, and levels far to either
    // side saturate at 0 and 1.
    for (const auto& c : { MaskCase { 0.1, -20.0, 0.0, 1.0 }, MaskCase { 0.0999, -20.0, 0.0, 0.0 }, MaskCase { 0.1, -20.0, 10.0, 0.5 },
                           MaskCase { 0.001, -20.0, 10.0, 0.0 }, MaskCase { 1.0, -20.0, 10.0, 1.0 } })
        EXPECT_NEAR (qv_dsp::softThresholdMask (c.level, c.threshold, c.width), c.expected, 1.0e-9) << c.level << " " << c.width;

    // The second argument is the tapered share of the window: 0 leaves it rectangular, 1 makes it
    // a symmetric Hann window and 0.5 keeps a flat centre at 1. The Hann formula divides by length
    // - 1, here 8, so a length of 1 needs its own answer, a single 1.
    const auto ones = qv_dsp::makeTukeyWindow (9, 0.0);
    EXPECT_EQ (ones, std::vector<double> (9, 1.0));
    const auto hann = qv_dsp::makeTukeyWindow (9, 1.0);
    const auto tukey = qv_dsp::makeTukeyWindow (9, 0.5);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (hann[(size_t) i], 0.5 - 0.5 * std::cos (2.0 * pi * i / 8.0), 1.0e-12);
    EXPECT_NEAR (tukey.front(), 0.0, 1.0e-12);
    EXPECT_NEAR (tukey.back(), 0.0, 1.0e-12);
    EXPECT_EQ (tukey[4], 1.0);
    EXPECT_EQ (qv_dsp::makeTukeyWindow (1, 0.5), std::vector<double> { 1.0 });
    EXPECT_TRUE (qv_dsp::makeTukeyWindow (0, 0.5).empty());

    // Runs are half open and are joined across at most 3 zeros. Two zeros separate indices 0 and
    // 3, giving [0, 4); six zeros separate 3 and 10, so the last sample stays a run of its own.
    const std::uint8_t mask[] = { 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1 };
    EXPECT_EQ (qv_dsp::findMaskRuns (mask, 11, 3), (std::vector<std::pair<int, int>> { { 0, 4 }, { 10, 11 } }));
    EXPECT_TRUE (qv_dsp::findMaskRuns (mask, 0, 3).empty());

    EXPECT_EQ (qv_dsp::maxInRange ({ 1.0, 5.0, 3.0 }, 0, 3), 5.0);
    // An empty range gives a small positive floor instead of 0.
    EXPECT_EQ (qv_dsp::maxInRange ({ 1.0, 5.0, 3.0 }, 2, 2), 1.0e-10);
}

TEST (LpcToolkit, burgBandSolveAndGapInterpolation)
{
    std::vector<double> alternating (10);
    for (int i = 0; i < 10; ++i)
        alternating[(size_t) i] = i % 2 == 0 ? 1.0 : -1.0;
    // Each sample is the negative of the one before, so x[i] + 1 * x[i - 1] is zero throughout.
    // The expected filter therefore holds the leading 1 followed by 1, the sign convention of a
    // prediction error filter. Order 3 needs more than 3 samples, so the next call returns
    // nothing.
    EXPECT_EQ (qv_dsp::estimateBurgCoefficients (alternating.data(), 10, 1), (std::vector<double> { 1.0, 1.0 }));
    EXPECT_TRUE (qv_dsp::estimateBurgCoefficients (alternating.data(), 3, 3).empty());

    // A tridiagonal system against its known solution.
    qv_dsp::BandedSymmetricMatrix m (4, 1);
    for (int i = 0; i < 4; ++i)
    {
        // Only the diagonal and the entries below it are filled in; the matrix is symmetric, so
        // they describe it completely.
        m.at (i, i) = 4.0;
        if (i + 1 < 4)
            m.at (i + 1, i) = 1.0;
    }
    const double solution[] = { 1.0, -2.0, 3.0, 0.5 };
    double b[4];
    // The right side is the matrix times the known solution, written out row by row: 2, -4, 10.5
    // and 5.
    for (int i = 0; i < 4; ++i)
        b[i] = 4.0 * solution[i] + (i > 0 ? solution[i - 1] : 0.0) + (i < 3 ? solution[i + 1] : 0.0);
    // The factorisation has to come first because both solves work on its factor. They overwrite b
    // in turn: solveLower leaves an intermediate vector and solveUpper turns that into the
    // solution.
    ASSERT_TRUE (m.choleskyDecompose());
    m.solveLower (b);
    m.solveUpper (b);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (b[i], solution[i], 1.0e-12);
    // The determinant is 1 * 1 - 2 * 2 = -3, so the second pivot is negative and has no real
    // square root. The decomposition must report this by returning false.
    qv_dsp::BandedSymmetricMatrix indefinite (2, 1);
    indefinite.at (0, 0) = 1.0;
    indefinite.at (1, 0) = 2.0;
    indefinite.at (1, 1) = 1.0;
    EXPECT_FALSE (indefinite.choleskyDecompose());

    // A 30-sample gap in a steady sine is restored; gaps without enough context are refused.
    auto tone = sineOf (2000, 440.0, 44100.0, 0.5);
    const auto original = tone;
    std::fill (tone.begin() + 1000, tone.begin() + 1030, 0.0);
    // The returned vector holds the 30 gap samples alone, so its index 0 is sample 1000 of the
    // signal. The refusals further down have 5 samples before the gap, 5 after it, and an end that
    // lies before the start; fewer than the order of 16 cannot support the prediction.
    const auto gap = qv_dsp::interpolateGapLsar (tone.data(), 2000, 1000, 1030, 400, 16);
    ASSERT_EQ (gap.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_NEAR (gap[(size_t) i], original[(size_t) (1000 + i)], 5.0e-3); // 1 % of the amplitude
    EXPECT_TRUE (qv_dsp::interpolateGapLsar (tone.data(), 2000, 5, 20, 400, 16).empty());
    EXPECT_TRUE (qv_dsp::interpolateGapLsar (tone.data(), 2000, 1980, 1995, 400, 16).empty());
    EXPECT_TRUE (qv_dsp::interpolateGapLsar (tone.data(), 2000, 1030, 1000, 400, 16).empty());
}

// Settings shared by the declicker tests, which copy them and change one aspect at a time. Times
// are in milliseconds, so at 44.1 kHz the shortest region of 0.5 ms is about 22 samples, longer
// than the 8-sample test click, and the longest about 220.
qv_dsp::LpcDeclickSettings declickSettings()
{
    qv_dsp::LpcDeclickSettings s;
    s.detectionHighPassHz = 2000.0;
    s.detectionHighPassOrder = 4;
    s.floorWindowMs = 50.0;
    s.floorPercentile = 90.0;
    s.thresholdOffsetDb = 12.0;
    s.mergeGapMs = 0.5;
    s.floorHopMs = 2.0;
    s.growThresholdDb = 6.0;
    s.minRegionMs = 0.5;
    s.maxRegionMs = 5.0;
    s.lpcOrder = 24;
    s.contextMs = 10.0;
    s.taperFraction = 0.3;
    // Zero keeps the band split out of use, so a repair replaces the full band.
    s.splitFrequencyHz = 0.0;
    s.splitOrder = 4;
    // Far below the -50 dB noise floor, so the level-dependent mix is fully open and the repair
    // test can expect a mix of 1.
    s.loudThresholdDb = -80.0;
    s.loudWidthDb = 6.0;
    s.quietMinRepairMs = 1.0;
    // The periodicity score does not exceed 1 for the signals used here, so this limit rejects no
    // candidate.
    s.maxPeriodicity = 1.0;
    s.periodicityHalfWindowMs = 10.0;
    s.periodicityMinLagMs = 2.0;
    s.periodicityMaxLagMs = 15.0;
    return s;
}

// A tone over a -50 dB noise floor, so that the detection floor is the noise's.
juce::AudioBuffer<float> noisyTone (double rate)
{
    auto audio = qv_test::audio::sine (rate, 0.5, 440.0, 0.3f);
    // The noise arguments are constants, so separate calls give the same samples. The repair test
    // depends on that when it compares a repaired recording with a clean one from another call.
    audio.addFrom (0, 0, qv_test::audio::noise (rate, 0.5, 0.003f, 1, 11), 0, 0, audio.getNumSamples());
    return audio;
}

juce::AudioBuffer<float> sineWithClick (double rate, int clickAt)
{
    auto audio = noisyTone (rate);
    // The sign flips every sample, which puts the energy near Nyquist and well above the 2 kHz
    // detection high pass. The size falls linearly from 0.6 at the first sample to 0.075 at the
    // eighth.
    for (int i = 0; i < 8; ++i)
        audio.addSample (0, clickAt + i, (i % 2 == 0 ? 0.6f : -0.6f) * (1.0f - i / 8.0f));
    return audio;
}

TEST (LpcDeclicker, repairsAClickInASine)
{
    const double rate = 44100.0;
    const auto clean = noisyTone (rate);
    const auto clicked = sineWithClick (rate, 11000);
    const auto result = qv_dsp::declickLpc (clicked, rate, declickSettings());

    // Regions are indexed by channel first and then by position. One channel with one region means
    // that the tone and its noise raised no false detection. The size checks are assertions
    // because the lines below index into both lists.
    ASSERT_EQ (result.regions.size(), 1u);
    ASSERT_EQ (result.regions[0].size(), 1u);
    const auto& region = result.regions[0][0];
    EXPECT_TRUE (region.repaired);
    EXPECT_LE (region.start, 11000);
    EXPECT_GE (region.end, 11008);
    EXPECT_FLOAT_EQ (region.mix, 1.0f);
    EXPECT_GT (result.detectedSampleCounts[0], 0);

    float worst = 0.0f;
    for (int i = 10900; i < 11100; ++i)
        worst = std::max (worst, std::abs (result.audio.getSample (0, i) - clean.getSample (0, i)));
    // The click reached 0.6, so at most 5 % of it may remain. An exact match is not possible
    // because the noise under the click can't be predicted.
    EXPECT_LT (worst, 0.03f);
    // Away from the click nothing changes.
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (result.audio.getSample (0, i), clicked.getSample (0, i));
}

TEST (LpcDeclicker, edgeCases)
{
    const double rate = 44100.0;
    const auto settings = declickSettings();

    // A null pointer is valid input as long as the length is 0.
    const auto empty = qv_dsp::declickChannelLpc (nullptr, 0, rate, settings);
    EXPECT_TRUE (empty.samples.empty() && empty.regions.empty() && empty.detectedSampleCount == 0);
    EXPECT_TRUE (qv_dsp::declickLpc (juce::AudioBuffer<float>(), rate, settings).regions.empty());

    const auto silence = qv_test::audio::silence (rate, 0.2);
    const auto quiet = qv_dsp::declickLpc (silence, rate, settings);
    EXPECT_EQ (quiet.detectedSampleCounts[0], 0);
    EXPECT_EQ (quiet.audio.getMagnitude (0, silence.getNumSamples()), 0.0f);

    // Split in range but order 0: everything is the untouched low part.
    auto noSplit = settings;
    noSplit.splitFrequencyHz = 1000.0;
    noSplit.splitOrder = 0;
    const auto clicked = sineWithClick (rate, 11000);
    const auto passed = qv_dsp::declickLpc (clicked, rate, noSplit);
    // Detection still runs and reports its regions here; only the audio stays as it was.
    EXPECT_FALSE (passed.regions[0].empty());
    for (int i = 0; i < clicked.getNumSamples(); ++i)
        ASSERT_FLOAT_EQ (passed.audio.getSample (0, i), clicked.getSample (0, i));

    // A percentile of 100 or more keeps samples out of detection.
    auto blocked = settings;
    // A single entry is enough to block the whole channel.
    blocked.percentileCurve = { 100.0 };
    EXPECT_EQ (qv_dsp::declickLpc (clicked, rate, blocked).detectedSampleCounts[0], 0);

    // A click right at the start has too little context to predict.
    const auto early = qv_dsp::declickLpc (sineWithClick (rate, 3), rate, settings);
    // The region begins fewer than 24 samples into the signal, less than the prediction order. It
    // is still listed, marked as not repaired, so callers must check that flag and not take a
    // region as proof of a change.
    ASSERT_FALSE (early.regions[0].empty());
    EXPECT_FALSE (early.regions[0].front().repaired);

    // In place matches the result.
    auto inPlace = clicked;
    qv_dsp::declickLpcInPlace (inPlace, rate, settings);
    const auto expected = qv_dsp::declickLpc (clicked, rate, settings);
    for (int i = 0; i < clicked.getNumSamples(); ++i)
        ASSERT_EQ (inPlace.getSample (0, i), expected.audio.getSample (0, i));
}

TEST (LpcDeclicker, growingAndPeriodicRejection)
{
    // Growth takes in neighbours whose excess is above 6 dB: from [40, 42) it reaches 39 with its
    // 8 dB and stops at 38 and 42, which are 0. The other two candidates lie on zeros and can't
    // grow, so only the minimum length widens them.
    std::vector<double> excess (100, 0.0);
    excess[40] = 20.0;
    excess[41] = 10.0;
    excess[39] = 8.0;
    const auto regions = qv_dsp::growCandidatesToRegions (excess.data(), 100, { { 40, 42 }, { 60, 61 }, { 98, 99 } }, 6.0, 4, 50);
    // [39, 42) is too short and becomes 4 samples around the peak; the end is clipped at the buffer.
    EXPECT_EQ (regions, (qv_dsp::SampleRuns { { 38, 42 }, { 58, 62 }, { 96, 100 } }));
    // Touching regions merge.
    EXPECT_EQ (qv_dsp::growCandidatesToRegions (excess.data(), 100, { { 40, 41 }, { 42, 43 } }, 100.0, 2, 50), (qv_dsp::SampleRuns { { 39, 43 } }));

    std::vector<double> signal (400, 0.0);
    for (int i = 0; i < 400; i += 20)
        signal[(size_t) i] = 1.0;
    std::vector<double> passing, dropped;
    // The candidate surrounds the pulse at 200, one of a train with period 20. It survives a limit
    // of 1 and is dropped at 0.5, where its score is over the limit.
    const qv_dsp::SampleRuns candidates { { 199, 202 } };
    std::vector<double> flatExcess (400, 1.0);
    EXPECT_EQ (qv_dsp::rejectPeriodicCandidates (candidates, flatExcess.data(), signal.data(), 400, 150, 5, 1.0, 5, 60, &passing, &dropped), candidates);
    EXPECT_TRUE (qv_dsp::rejectPeriodicCandidates (candidates, flatExcess.data(), signal.data(), 400, 150, 5, 0.5, 5, 60, &passing, &dropped).empty());
    // Both calls were given the same two vectors. What they hold now must describe the second call
    // alone: no passing candidate and one dropped.
    EXPECT_TRUE (passing.empty());
    EXPECT_EQ (dropped.size(), 1u);
}

TEST (LpcDeclicker, calibration)
{
    const double rate = 44100.0;
    auto settings = declickSettings();
    const auto tone = noisyTone (rate);

    auto excluded = settings;
    // With the recording excluded there is nothing to measure, so the result is invalid and every
    // checked percentile is 100, the value that keeps samples out of detection.
    excluded.excludeMask = { 1 };
    const auto none = qv_dsp::calibrateLpcDeclick (tone, rate, excluded);
    EXPECT_FALSE (none.valid);
    EXPECT_EQ (none.percentileFor50, 100.0);
    EXPECT_EQ (none.percentileFor400, 100.0);

    // A click-free recording yields no region at any percentile: 90 for every target.
    const auto clean = qv_dsp::calibrateLpcDeclick (tone, rate, settings);
    EXPECT_TRUE (clean.valid);
    EXPECT_EQ (clean.percentileFor50, 90.0);
    EXPECT_EQ (clean.percentileFor400, 90.0);
    EXPECT_FALSE (qv_dsp::calibrateLpcDeclick (tone, 0.0, settings).valid);
}

TEST (MouthDeclickHelpers, indexMirrorKernelAndFilters)
{
    struct Case
    {
        int index, expected;
    };
    // The mirror repeats the edge sample: -1 maps to 0, -2 to 1, and 10 to 9. Indices far outside
    // are not folded again and again, which would take -30 to 9; they must end at 0 and stay in
    // range.
    for (const auto& c : { Case { -1, 0 }, Case { -2, 1 }, Case { 10, 9 }, Case { 11, 8 }, Case { 4, 4 }, Case { -30, 0 }, Case { 40, 0 } })
        EXPECT_EQ (qv_dsp::reflectIndex (c.index, 10), c.expected) << c.index;

    EXPECT_EQ (qv_dsp::makeGaussianKernel (0.0f, 4.0f), std::vector<float> { 1.0f });
    const auto kernel = qv_dsp::makeGaussianKernel (1.0f, 4.0f);
    // Sigma 1 cut off at 4 sigma gives a radius of 4, so 2 * 4 + 1 = 9 taps with the centre at
    // index 4. They must sum to 1, or the blur would change the level of a constant.
    ASSERT_EQ (kernel.size(), 9u);
    EXPECT_NEAR (std::accumulate (kernel.begin(), kernel.end(), 0.0f), 1.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (kernel[3], kernel[5]);

    // The median removes a single outlier; a constant matrix stays constant under both filters.
    std::vector<float> grid (5 * 7, 2.0f), out (grid.size());
    // Row 2, column 3 of a row-major grid of 5 rows and 7 columns. A 3 by 3 window holds this
    // outlier once among nine values, so the median stays 2.
    grid[2 * 7 + 3] = 50.0f;
    qv_dsp::medianFilter2D (grid.data(), out.data(), 5, 7, 3, 3);
    EXPECT_EQ (out, std::vector<float> (grid.size(), 2.0f));
    qv_dsp::medianFilter2D (grid.data(), out.data(), 5, 7, 0, 4); // lengths the caller got wrong do not crash
    std::vector<float> constant (5 * 7, 3.0f);
    qv_dsp::gaussianBlur2D (constant.data(), 5, 7, 2.0f, 1.0f);
    for (float v : constant)
        EXPECT_NEAR (v, 3.0f, 1.0e-5f);

    // The shelf leaves DC alone and lifts the top by its gain.
    std::vector<float> dc (4000, 0.5f);
    qv_dsp::applyHighShelf (dc.data(), 4000, 44100.0, 3000.0f, 6.0f, 0.707f);
    EXPECT_NEAR (dc.back(), 0.5f, 1.0e-4f);
    std::vector<float> nyquist (4000);
    // Alternating signs are a tone exactly at Nyquist, where the shelf reaches its full 6 dB, a
    // factor of about 2. The last sample is read because the filter has settled by then.
    for (int i = 0; i < 4000; ++i)
        nyquist[(size_t) i] = i % 2 == 0 ? 0.25f : -0.25f;
    qv_dsp::applyHighShelf (nyquist.data(), 4000, 44100.0, 3000.0f, 6.0f, 0.707f);
    EXPECT_NEAR (std::abs (nyquist.back()), 0.25f * std::pow (10.0f, 6.0f / 20.0f), 1.0e-3f);
}

qv_dsp::MouthDeclickProcessor::Params reference()
{
    return {};
}

TEST (MouthDeclickProcessor, leavesCleanAudioAlone)
{
    const double rate = 44100.0;
    juce::AudioBuffer<float> silence (1, 44100);
    silence.clear();
    const auto quiet = qv_dsp::MouthDeclickProcessor::process (silence, rate, reference());
    // 513 bins belong to a 1024-point transform. Frames are 256 samples apart, so 44100 samples
    // give 172 + 1 = 173 of them, and the 100 samples at the end of this test give 1.
    EXPECT_EQ (quiet.numBins, 513);
    EXPECT_EQ (quiet.numFrames, 44100 / 256 + 1);
    for (float g : quiet.gainMask)
        ASSERT_NEAR (g, 1.0f, 1.0e-6f);
    EXPECT_LE (quiet.audio.getMagnitude (0, 44100), 1.0e-4f);

    auto clicked = qv_test::audio::sine (rate, 0.5, 1000.0, 0.3f);
    for (int i = 11025; i <= 11056; ++i)
        clicked.setSample (0, i, 0.9f);
    auto high = reference();
    // No click can stand 200 dB out of its surroundings, so the mask must be exactly 1 even though
    // the signal holds an obvious one.
    high.thresholdDb = 200.0f;
    for (float g : qv_dsp::MouthDeclickProcessor::process (clicked, rate, high).gainMask)
        ASSERT_EQ (g, 1.0f);

    auto none = reference();
    none.strength = 0.0f;
    const auto tone = qv_test::audio::sine (rate, 0.5, 440.0, 0.5f);
    const auto untouched = qv_dsp::MouthDeclickProcessor::process (tone, rate, none);
    for (float g : untouched.gainMask)
        ASSERT_EQ (g, 1.0f);
    // With a mask of ones the output is the input, resynthesised.
    for (int i = 1024; i < tone.getNumSamples() - 1024; ++i)
        ASSERT_NEAR (untouched.audio.getSample (0, i), tone.getSample (0, i), 1.0e-4f);

    EXPECT_EQ (qv_dsp::MouthDeclickProcessor::process (juce::AudioBuffer<float> (1, 100), rate, reference()).numFrames, 1);
}

juce::AudioBuffer<float> toneWithRampClick (double rate)
{
    auto audio = qv_test::audio::sine (rate, 1.0, 1000.0, 0.1f);
    // The added offset jumps to 0.8 at once and then falls in a straight line to 0.0125 at the
    // 64th sample, so the onset is the sharp part.
    for (int i = 0; i < 64; ++i)
        audio.addSample (0, 22050 + i, 0.8f - (0.8f - 0.0125f) * i / 63.0f);
    return audio;
}

TEST (MouthDeclickProcessor, suppressesAClickInsideItsBand)
{
    const double rate = 44100.0;
    const auto audio = toneWithRampClick (rate);

    auto open = reference();
    open.freqLoHz = 0.0f;
    open.freqHiHz = 22000.0f;
    const auto result = qv_dsp::MouthDeclickProcessor::process (audio, rate, open);
    // The mask is stored bin by bin, with all frames of one bin next to each other.
    const auto gain = [&] (int bin, int frame) { return result.gainMask[(size_t) bin * (size_t) result.numFrames + (size_t) frame]; };

    float lowest = 1.0f;
    // The click starts at sample 22050, and 22050 / 256 is about 86, so these frames surround it.
    // Bin 128 is about 5.5 kHz, far above the 1 kHz tone, so a lowered gain here belongs to the
    // click.
    for (int f = 86; f <= 90; ++f)
        for (int b = 128; b < result.numBins; ++b)
            lowest = std::min (lowest, gain (b, f));
    EXPECT_LT (lowest, 0.99f);

    int kept = 0, total = 0;
    // The first quarter of the frames lies well before the click. Up to 5 % of its cells may still
    // be lowered slightly.
    for (int f = 0; f < result.numFrames / 4; ++f)
        for (int b = 0; b < result.numBins; ++b, ++total)
            kept += gain (b, f) > 0.99f ? 1 : 0;
    EXPECT_GE (kept, total * 95 / 100);

    // The click's energy drops in the output.
    const auto peakNear = [] (const juce::AudioBuffer<float>& b) { return b.getMagnitude (0, 22050, 64); };
    EXPECT_LT (peakNear (result.audio), 0.8f * peakNear (audio));

    auto banded = reference();
    banded.freqLoHz = 2000.0f;
    banded.freqHiHz = 4000.0f;
    const auto limited = qv_dsp::MouthDeclickProcessor::process (audio, rate, banded);
    for (int f = 0; f < limited.numFrames; ++f)
    {
        // Bins are about 43 Hz apart, so the band covers roughly bins 46 to 93. Bins 31 to 45 and
        // 94 to 107 are not checked, which leaves room for soft band edges; farther out the gain
        // must be exactly 1.
        for (int b = 0; b <= 30; ++b)
            ASSERT_EQ (limited.gainMask[(size_t) b * (size_t) limited.numFrames + (size_t) f], 1.0f) << b << " " << f;
        for (int b = 108; b < limited.numBins; ++b)
            ASSERT_EQ (limited.gainMask[(size_t) b * (size_t) limited.numFrames + (size_t) f], 1.0f) << b << " " << f;
    }

    auto inPlace = audio;
    qv_dsp::MouthDeclickProcessor::processInPlace (inPlace, rate, open);
    for (int i = 0; i < audio.getNumSamples(); i += 97)
        ASSERT_EQ (inPlace.getSample (0, i), result.audio.getSample (0, i));
}
} // namespace
