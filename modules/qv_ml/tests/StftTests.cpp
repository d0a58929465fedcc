/*
 * Compares qv_ml::Stft with a directly computed DFT, a sine of known frequency and its own
 * inverse, then checks the frame analysis in qv_ml::bwe. An Stft is built for a fixed number of
 * samples; a test fills its signal, forward() computes spectrum from it, and inverse() writes
 * signal again. Because the input is overwritten, the round-trip tests copy it first.
 * forwardInto() and inverseFrom() do the same work through a float buffer that the caller owns.
 */
#include <qv_ml/qv_ml.h>

#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace
{
// Draws channel by channel within each time step, so the two channels differ while one seed always
// gives the same signal on a given standard library. The distribution's exact values may differ
// between libraries, so no test should depend on them.
void fillNoise (Eigen::Tensor<float, 2>& signal, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (Eigen::Index t = 0; t < signal.dimension (1); ++t)
        for (Eigen::Index c = 0; c < signal.dimension (0); ++c)
            signal (c, t) = uniform (random);
}

struct LengthCase
{
    const char* name;
    int numSamples;
};

class StftRoundTrip : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (StftRoundTrip, inverseAfterForwardGivesTheSignalBackIncludingItsEdges)
{
    const auto& c = GetParam();
    SCOPED_TRACE (c.name);
    qv_ml::Stft stft (c.numSamples);
    EXPECT_EQ (stft.frameCount, c.numSamples / 1024 + 1);
    // The envelope spans all overlapped frames: 1025 samples give 1025 / 1024 + 1 = 2 frames, and
    // one hop plus one frame of 4096 is 5120 = (1 + 4) * 1024.
    EXPECT_EQ ((int) stft.envelope.size(), (c.numSamples / 1024 + 4) * 1024);

    fillNoise (stft.signal, 42u);
    const Eigen::Tensor<float, 2> original = stft.signal;
    stft.forward();
    // Clearing the signal proves that the samples compared below were written by inverse() and are
    // not the input left in place.
    stft.signal.setZero();
    stft.inverse();

    // Only the largest error is kept, so a broken transform gives one message instead of one for
    // each sample.
    float worst = 0.0f;
    int worstAt = -1;

    for (int t = 0; t < c.numSamples; ++t)
        for (int ch = 0; ch < 2; ++ch)
            if (const auto e = std::abs (stft.signal (ch, t) - original (ch, t)); e > worst)
            {
                worst = e;
                worstAt = t;
            }

    EXPECT_LT (worst, 2.0e-5f) << "worst sample " << worstAt << " (seed 42)";
}

// Test names allow only letters, digits and underscores, so the suffix comes from the sample
// count, such as n1025, and the readable name goes to the trace. Each count must therefore appear
// only once.
INSTANTIATE_TEST_SUITE_P (Lengths, StftRoundTrip,
                          ::testing::Values (LengthCase { "one sample", 1 },
                                             LengthCase { "just under a hop", 1023 },
                                             LengthCase { "one hop", 1024 },
                                             LengthCase { "one hop and one", 1025 },
                                             LengthCase { "shorter than a frame", 3000 },
                                             LengthCase { "separation segment", 264600 },
                                             LengthCase { "padded separation segment", 268288 }),
                          [] (const auto& info) { return "n" + std::to_string (info.param.numSamples); });

TEST (Stft, forwardMatchesANaiveDftOfTheCentredWindowedFrame)
{
    constexpr int n = 5000;
    qv_ml::Stft stft (n);
    fillNoise (stft.signal, 7u);
    stft.forward();

    // Frame 2 covers samples 0 ... 4095; frame 0 reaches 2048 samples before the start.
    for (int frame : { 0, 2, 4 })
        for (int bin : { 0, 1, 100, 2048 })
            for (int ch : { 0, 1 })
            {
                std::complex<double> sum;

                for (int k = 0; k < 4096; ++k)
                {
                    // Frame 4 starts at 4 * 1024 - 2048 = 2048 and ends at 6143, so its samples
                    // from 5000 on count as zero, just like those before sample 0 in frame 0.
                    const int t = frame * 1024 - 2048 + k;
                    const double x = (t >= 0 && t < n) ? stft.signal (ch, t) : 0.0;
                    // Dividing by 4096 and not 4095 gives the periodic Hann window: 0 at k = 0 and
                    // 1 at k = 2048.
                    const double w = 0.5 * (1.0 - std::cos (2.0 * M_PI * k / 4096.0));
                    sum += w * x * std::polar (1.0, -2.0 * M_PI * bin * k / 4096.0);
                }

                // 64 is the square root of the frame length 4096, which makes the expected scaling
                // orthonormal.
                sum /= 64.0;
                const auto got = stft.spectrum (ch, bin, frame);
                EXPECT_NEAR (got.real(), sum.real(), 2.0e-3) << "frame " << frame << " bin " << bin;
                EXPECT_NEAR (got.imag(), sum.imag(), 2.0e-3) << "frame " << frame << " bin " << bin;
            }
}

TEST (Stft, theModelLayoutHoldsWhatTheSpectrumHoldsAndGoesBackTheSameWay)
{
    // Distinct channels, and equal ones, whose second channel reuses the first one's frames.
    for (const bool dualMono : { false, true })
    {
        SCOPED_TRACE (dualMono ? "dual mono" : "stereo");
        constexpr int length = 5 * 1024 + 300;
        qv_ml::Stft stft (length);
        fillNoise (stft.signal, 7u);
        if (dualMono)
            for (int t = 0; t < length; ++t)
                stft.signal (1, t) = stft.signal (0, t);
        const Eigen::Tensor<float, 2> original = stft.signal;

        stft.forward();
        const int bins = stft.binCount, frames = stft.frameCount;
        // The filler value makes any entry that forwardInto() fails to write show up as a
        // mismatch.
        std::vector<float> layout ((size_t) 2 * bins * frames * 2, -99.0f);
        stft.forwardInto (layout.data());

        // Row-major [channel, bin, frame, part].
        int mismatches = 0;
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < bins; ++b)
                for (int f = 0; f < frames; ++f)
                {
                    // With 2049 bins and 6 frames, channel 1, bin 0, frame 3 starts at ((2049 + 0)
                    // * 6 + 3) * 2 = 24594.
                    const auto* part = layout.data() + (((size_t) (c * bins + b) * (size_t) frames) + (size_t) f) * 2;
                    mismatches += part[0] != stft.spectrum (c, b, f).real() || part[1] != stft.spectrum (c, b, f).imag();
                }
        EXPECT_EQ (mismatches, 0);

        stft.inverse();
        const Eigen::Tensor<float, 2> fromSpectrum = stft.signal;
        stft.signal.setZero();
        stft.inverseFrom (layout.data());
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < length; ++t)
            {
                // Both inverse paths must agree to the last bit; only the comparison with the
                // input needs a tolerance. ASSERT stops at the first bad sample.
                ASSERT_EQ (stft.signal (c, t), fromSpectrum (c, t)) << "channel " << c << " sample " << t;
                ASSERT_NEAR (stft.signal (c, t), original (c, t), 1.0e-5f);
            }
    }
}

TEST (Stft, anEmptySignalHasOneFrameOfZeros)
{
    qv_ml::Stft stft (0);
    ASSERT_EQ (stft.frameCount, 1);
    stft.forward();

    for (int ch = 0; ch < 2; ++ch)
        for (int b = 0; b < 2049; ++b)
            EXPECT_EQ (std::abs (stft.spectrum (ch, b, 0)), 0.0f);

    stft.inverse(); // nothing to write, nothing out of bounds
    EXPECT_EQ (stft.signal.dimension (1), 0);
}

TEST (Stft, aSineLandsInItsBin)
{
    constexpr int n = 44100;
    qv_ml::Stft stft (n);

    // The frequency is 100 * 44100 / 4096, about 1076.7 Hz, so exactly 100 periods fit in a frame
    // and the peak belongs in bin 100. Frame 20 covers samples 18432 to 22527, well away from the
    // zeros at both ends.
    for (int t = 0; t < n; ++t)
        stft.signal (0, t) = stft.signal (1, t) = (float) std::sin (2.0 * M_PI * 100.0 * 44100.0 / 4096.0 * t / 44100.0);

    stft.forward();
    int best = 0;

    for (int b = 1; b < 2049; ++b)
        if (std::abs (stft.spectrum (0, b, 20)) > std::abs (stft.spectrum (0, best, 20)))
            best = b;

    EXPECT_EQ (best, 100);
}

TEST (BandFrameSpectrum, framesOutsideTheSignalAreZeroAndTheFirstFrameSeesHalfAFrameOfZeros)
{
    Eigen::FFT<float> fft;
    fft.SetFlag (Eigen::FFT<float>::HalfSpectrum);
    qv_ml::bwe::BandFrameAnalysis analysis;
    // With a window of ones, bin 0 is simply the sum of the frame's samples, which the check on
    // 512 below relies on.
    analysis.window.assign (1024, 1.0f);
    analysis.fft = &fft;

    std::vector<float> signal (2048, 1.0f);
    std::vector<std::complex<float>> spectrum;

    qv_ml::bwe::frameSpectrum (analysis, signal.data(), (int) signal.size(), 0, spectrum);
    ASSERT_EQ (spectrum.size(), 513u);
    EXPECT_FLOAT_EQ (spectrum[0].real(), 512.0f); // only samples 0 ... 511 lie in the signal

    qv_ml::bwe::frameSpectrum (analysis, signal.data(), (int) signal.size(), 11, spectrum); // starts at 2304
    for (auto& b : spectrum)
        EXPECT_EQ (std::abs (b), 0.0f);

    Eigen::FFT<float> full;
    full.ClearFlag (Eigen::FFT<float>::HalfSpectrum);
    // The length of the result follows the FFT's flag: 513 bins with HalfSpectrum, all 1024
    // without. For real input bin 1000 must be the conjugate of bin 1024 - 1000 = 24. The analysis
    // holds the FFT by address, so the object must outlive the call.
    analysis.fft = &full;
    std::iota (signal.begin(), signal.end(), 0.0f);
    qv_ml::bwe::frameSpectrum (analysis, signal.data(), (int) signal.size(), 3, spectrum);
    ASSERT_EQ (spectrum.size(), 1024u);
    EXPECT_NEAR (std::abs (spectrum[1000] - std::conj (spectrum[24])), 0.0f, 1.0e-2f);
}
} // namespace
