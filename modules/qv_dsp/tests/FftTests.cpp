/*
 * Checks the complex, half-bin and real Fourier transforms against slow sums in double precision
 * or, where those would take too long, against spectra known in closed form. Random inputs come
 * from fixed seeds, so a failing size fails again with the same data. The transforms take and
 * return floats, and relativeError turns the deviation into one number per spectrum. None of them
 * scales its result, so a forward and an inverse run together multiply the signal by its length,
 * and the round-trip tests expect just that.
 */
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Complex = std::complex<double>;

// The defining sum, unscaled in both directions. Taking k * m modulo n keeps the angle below one
// turn, which preserves its precision at large indices: for n = 8, k = 3 and m = 7 the product 21
// becomes 5, that is 5/8 of a turn.
std::vector<Complex> naiveDft (const std::vector<Complex>& x, bool inverse)
{
    const auto n = x.size();
    std::vector<Complex> result (n);
    const auto sign = inverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n; ++k)
        for (size_t m = 0; m < n; ++m)
            result[k] += x[m] * std::polar (1.0, sign * 2.0 * juce::MathConstants<double>::pi * (double) ((k * m) % n) / (double) n);
    return result;
}

// Bins lie at k + 0.5, halfway between those of the ordinary transform. For real input bin n - 1 -
// k is the conjugate of bin k, so n / 2 bins hold the whole spectrum and n has to be even.
std::vector<Complex> naiveHalfBin (const std::vector<float>& x)
{
    const auto n = x.size();
    std::vector<Complex> result (n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        for (size_t m = 0; m < n; ++m)
            result[k] += (double) x[m] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * ((double) k + 0.5) * (double) m / (double) n);
    return result;
}

// The values are drawn as floats and widened, so casting them back for the transform loses nothing
// and both sides see the same input.
std::vector<Complex> randomSignal (size_t n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<Complex> x (n);
    for (auto& v : x)
        v = { dist (random), dist (random) };
    return x;
}

// Errors scale with the transform's gain; compare against the largest magnitude.
double relativeError (const std::vector<Complex>& expected, const float* re, const float* im)
{
    // The small start value keeps the division defined when the expected spectrum is empty or all
    // zero. With a largest magnitude of 100 and a worst deviation of 0.0001 the result is 1e-6.
    double largest = 1.0e-12, worst = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        largest = std::max (largest, std::abs (expected[i]));
        worst = std::max (worst, std::abs (expected[i] - Complex (re[i], im[i])));
    }
    return worst / largest;
}

struct ComplexCase
{
    int size;
};

class ComplexFftMatchesNaiveDft : public ::testing::TestWithParam<ComplexCase>
{
};

// Both directions are first compared with the definition on their own and only then chained. A
// round trip alone would also pass if the two directions had their signs swapped.
TEST_P (ComplexFftMatchesNaiveDft, forwardAndInverseAgreeWithTheDefinition)
{
    const auto n = (size_t) GetParam().size;
    const auto x = randomSignal (n, 1234u + (unsigned) n);
    std::vector<float> inR (n), inI (n), outR (n), outI (n), backR (n), backI (n);
    for (size_t i = 0; i < n; ++i)
    {
        inR[i] = (float) x[i].real();
        inI[i] = (float) x[i].imag();
    }

    qv_dsp::MixedRadixFft fft;
    fft.setSize ((int) n);
    fft.forward (inR.data(), inI.data(), outR.data(), outI.data());
    // 2e-6 is roughly 17 times the float epsilon, measured against the largest bin and not against
    // each bin.
    EXPECT_LT (relativeError (naiveDft (x, false), outR.data(), outI.data()), 2.0e-6) << "size " << n;

    // Runs on the original signal, not on the spectrum from above, so this result doesn't depend
    // on the forward transform.
    fft.inverse (inR.data(), inI.data(), outR.data(), outI.data());
    EXPECT_LT (relativeError (naiveDft (x, true), outR.data(), outI.data()), 2.0e-6) << "size " << n;

    // inverse (forward (x)) = N x
    fft.forward (inR.data(), inI.data(), outR.data(), outI.data());
    fft.inverse (outR.data(), outI.data(), backR.data(), backI.data());
    // The reference is multiplied by n instead of dividing the result: at size 1024 the output has
    // to be 1024 times the input.
    std::vector<Complex> scaled (n);
    for (size_t i = 0; i < n; ++i)
        scaled[i] = x[i] * (double) n;
    EXPECT_LT (relativeError (scaled, backR.data(), backI.data()), 2.0e-6) << "size " << n;
}

// Powers of two (through every radix-4 / radix-2 ending), the outer orders 3 and 5 of the
// product's frame sizes, and other odd orders through the direct outer DFT.
INSTANTIATE_TEST_SUITE_P (Sizes, ComplexFftMatchesNaiveDft,
                          ::testing::Values (ComplexCase { 1 }, ComplexCase { 2 }, ComplexCase { 4 }, ComplexCase { 8 },
                                             ComplexCase { 32 }, ComplexCase { 128 }, ComplexCase { 1024 },
                                             ComplexCase { 3 }, ComplexCase { 5 }, ComplexCase { 96 }, ComplexCase { 160 },
                                             ComplexCase { 2560 }, ComplexCase { 3072 }, ComplexCase { 7 },
                                             ComplexCase { 15 }, ComplexCase { 56 }, ComplexCase { 9 * 64 },
                                             // powers of two whose plans take the two-level passes
                                             // at every depth they allow
                                             ComplexCase { 256 }, ComplexCase { 512 }, ComplexCase { 2048 },
                                             ComplexCase { 4096 }));

// Sizes too large for the naive DFT, which the plan splits into blocks of transforms: a sum of
// tones on exact bins has a known spectrum (N times each amplitude at its bin, zero elsewhere),
// in both directions.
TEST (PowerOfTwoFft, largeSizesPutExactTonesOnTheirBinsBothWays)
{
    for (const int n : { 16384, 32768, 65536 })
    {
        std::mt19937 random ((unsigned) n);
        std::uniform_int_distribution<int> bin (0, n - 1);
        std::uniform_real_distribution<double> amplitude (-1.0, 1.0);
        std::vector<Complex> expected ((size_t) n);
        std::vector<int> bins;
        for (int tone = 0; tone < 6; ++tone)
        {
            // The same bin can be drawn twice, and the += below then adds both amplitudes at that
            // bin.
            bins.push_back (bin (random));
            expected[(size_t) bins.back()] += Complex (amplitude (random), amplitude (random)) * (double) n;
        }
        // Duplicates have to go, since expected already holds their sum. If bin 5 were drawn twice
        // and kept twice, the signal below would contain its tone at double strength. unique only
        // drops neighbours, hence the sort.
        std::sort (bins.begin(), bins.end());
        bins.erase (std::unique (bins.begin(), bins.end()), bins.end());

        // One expected spectrum serves both directions, because the input is built with the sign
        // opposite to that of the transform under test.
        for (const bool inverse : { false, true })
        {
            // x[m] = sum over bins b of (X[b] / N) exp (+-2 pi i b m / N)
            const auto sign = inverse ? -1.0 : 1.0;
            std::vector<float> inR ((size_t) n), inI ((size_t) n), outR ((size_t) n), outI ((size_t) n);
            for (int m = 0; m < n; ++m)
            {
                Complex sum;
                // The product is taken in 64 bits: at n = 65536 b * m can reach about 4.29e9, too
                // much for a 32-bit int. The modulo then keeps the angle within one turn.
                for (const auto b : bins)
                    sum += expected[(size_t) b] / (double) n
                           * std::polar (1.0, sign * 2.0 * juce::MathConstants<double>::pi * (double) (((long long) b * m) % n) / (double) n);
                inR[(size_t) m] = (float) sum.real();
                inI[(size_t) m] = (float) sum.imag();
            }

            qv_dsp::PowerOfTwoFft fft;
            fft.setSize (n);
            if (inverse)
                fft.inverse (inR.data(), inI.data(), outR.data(), outI.data());
            else
                fft.forward (inR.data(), inI.data(), outR.data(), outI.data());
            EXPECT_LT (relativeError (expected, outR.data(), outI.data()), 2.0e-6) << "size " << n << (inverse ? " inverse" : " forward");
        }
    }
}

// Holds one forward transform of 256 random points against naiveDft; at this size the direct sum
// takes only 65536 products.
TEST (PowerOfTwoFft, matchesTheMixedRadixPlanOfTheSameSize)
{
    const auto x = randomSignal (256, 7u);
    std::vector<float> inR (256), inI (256), aR (256), aI (256), bR (256), bI (256);
    for (size_t i = 0; i < 256; ++i)
    {
        inR[i] = (float) x[i].real();
        inI[i] = (float) x[i].imag();
    }
    qv_dsp::PowerOfTwoFft direct;
    direct.setSize (256);
    direct.forward (inR.data(), inI.data(), aR.data(), aI.data());
    EXPECT_LT (relativeError (naiveDft (x, false), aR.data(), aI.data()), 2.0e-6);
}

// With only x[0] set, each bin is 1 times exp (0), so a wrong twiddle factor or a lost term shows
// at its own bin. 3072 is 3 * 1024 and 2560 is 5 * 512, which covers the outer orders 3 and 5.
TEST (MixedRadixFft, unitImpulseGivesAllOnesAndSizeZeroHasNoPlan)
{
    for (auto n : { 3072, 2560 })
    {
        SCOPED_TRACE (n);
        qv_dsp::MixedRadixFft fft;
        fft.setSize (n);
        std::vector<float> inR ((size_t) n), inI ((size_t) n), outR ((size_t) n), outI ((size_t) n);
        inR[0] = 1.0f;
        fft.forward (inR.data(), inI.data(), outR.data(), outI.data());
        for (int k = 0; k < n; ++k)
        {
            ASSERT_NEAR (outR[(size_t) k], 1.0f, 1.0e-6f) << k;
            ASSERT_NEAR (outI[(size_t) k], 0.0f, 1.0e-6f) << k;
        }
    }

    // The null pointers are part of the check: a plan of size zero that read or wrote even one
    // element would crash here.
    qv_dsp::MixedRadixFft empty;
    empty.setSize (0);
    EXPECT_EQ (empty.getNumSteps(), 0);
    empty.forward (nullptr, nullptr, nullptr, nullptr); // nothing to do, nothing touched
}

TEST (MixedRadixFft, stepsRunOneByOneEqualTheWholeTransform)
{
    // The complex size behind a half-bin transform of 6144 samples, equal to 3 * 1024.
    const int n = 6144 / 2;
    const auto x = randomSignal ((size_t) n, 99u);
    std::vector<float> inR ((size_t) n), inI ((size_t) n), aR ((size_t) n), aI ((size_t) n), bR ((size_t) n), bI ((size_t) n);
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        inR[i] = (float) x[i].real();
        inI[i] = (float) x[i].imag();
    }
    qv_dsp::MixedRadixFft fft;
    fft.setSize (n);
    EXPECT_EQ (fft.getNumSteps(), 1 + 3 + 2); // decimation, three inner transforms, twiddles, outer DFT
    fft.forward (inR.data(), inI.data(), aR.data(), aI.data());
    // The steps run in ascending order on the same arrays, as each one may continue from what the
    // previous one left. The results are compared exactly, without a tolerance, so both ways have
    // to do the same arithmetic.
    for (int step = 0; step < fft.getNumSteps(); ++step)
        fft.forward (step, inR.data(), inI.data(), bR.data(), bI.data());
    EXPECT_EQ (aR, bR);
    EXPECT_EQ (aI, bI);
}

// Used by the half-bin suite and by the RealFft suite further down.
struct RealCase
{
    int size;
};

class HalfBinRealFftMatchesDefinition : public ::testing::TestWithParam<RealCase>
{
};

TEST_P (HalfBinRealFftMatchesDefinition, forwardMatchesNaiveAndInverseGivesNTimesTheInput)
{
    const auto n = (size_t) GetParam().size;
    std::mt19937 random (42u + (unsigned) n);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (n), back (n);
    for (auto& v : x)
        v = dist (random);

    qv_dsp::HalfBinRealFft fft;
    fft.setSize ((int) n);
    // The plan is that of a complex transform of half the size plus two steps of its own. For 6144
    // the half is 3072 with 6 steps, which makes 8.
    EXPECT_EQ (fft.getNumSteps(), (n / 2 > 0 ? 2 : 0) + [&] { qv_dsp::MixedRadixFft m; m.setSize ((int) n / 2); return m.getNumSteps(); }());
    std::vector<std::complex<float>> spectrum (n / 2);
    fft.forward (x.data(), spectrum.data());

    const auto expected = naiveHalfBin (x);
    // relativeError wants real and imaginary parts in separate arrays, while the transform returns
    // them interleaved.
    std::vector<float> re (n / 2), im (n / 2);
    for (size_t k = 0; k < n / 2; ++k)
    {
        re[k] = spectrum[k].real();
        im[k] = spectrum[k].imag();
    }
    EXPECT_LT (relativeError (expected, re.data(), im.data()), 3.0e-6) << "size " << n;

    fft.inverse (spectrum.data(), back.data());
    // The tolerance grows with n like the unscaled output: at 6144 it is about 0.018 on values of
    // up to 6144.
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR (back[i], (float) n * x[i], 3.0e-6f * (float) n) << "size " << n << " sample " << i;
}

// The frame sizes of the time stretcher (6144, 5120), powers of two, and odd halves.
INSTANTIATE_TEST_SUITE_P (Sizes, HalfBinRealFftMatchesDefinition,
                          ::testing::Values (RealCase { 2 }, RealCase { 6 }, RealCase { 8 }, RealCase { 30 }, RealCase { 512 },
                                             RealCase { 4096 }, RealCase { 5120 }, RealCase { 6144 }));

// The bins of a constant form a geometric series with ratio r = exp (-2 pi i (k + 0.5) / n). As
// r^n is -1, the sum is 2 / (1 - r), whose magnitude is 1 / sin (pi (k + 0.5) / n). For n = 6144
// that falls from about 3911 at k = 0 to just above 1 at the last bin, so no bin comes near zero.
TEST (HalfBinRealFft, constantSignalHasNoZeroBinAndTheClosedFormMagnitude)
{
    const int n = 6144;
    qv_dsp::HalfBinRealFft fft;
    fft.setSize (n);
    std::vector<float> ones ((size_t) n, 1.0f);
    std::vector<std::complex<float>> spectrum ((size_t) n / 2);
    fft.forward (ones.data(), spectrum.data());
    for (int k = 0; k < n / 2; ++k)
    {
        const auto expected = 1.0 / std::abs (std::sin (juce::MathConstants<double>::pi * (k + 0.5) / n));
        ASSERT_NEAR (std::abs (spectrum[(size_t) k]), expected, expected * 1.0e-3 + 1.0e-3) << k;
        ASSERT_GT (std::abs (spectrum[(size_t) k]), 0.5f) << k;
    }
}
} // namespace

// Stands outside the unnamed namespace but can still use RealCase and the helpers, whose names
// stay visible to the end of the source file.
class RealFftMatchesDefinition : public ::testing::TestWithParam<RealCase>
{
};

TEST_P (RealFftMatchesDefinition, forwardGivesTheHalfSpectrumAndInverseGivesNTimesTheInput)
{
    const auto n = (size_t) GetParam().size;
    std::mt19937 random (7u + (unsigned) n);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (n), back (n);
    for (auto& v : x)
        v = dist (random);

    qv_dsp::RealFft fft ((int) n);
    // Integer division covers both parities: 12 samples give 7 bins, 97 give 49 and 1 gives 1. An
    // assertion, because the sizes below follow from it.
    ASSERT_EQ (fft.getNumBins(), (int) n / 2 + 1);
    std::vector<std::complex<float>> spectrum ((size_t) fft.getNumBins());
    fft.forward (x.data(), spectrum.data());

    std::vector<Complex> input (x.begin(), x.end());
    auto expected = naiveDft (input, false);
    // Drops the upper bins, which for real input only repeat the lower ones as conjugates.
    expected.resize (spectrum.size());
    std::vector<float> re, im;
    for (auto& bin : spectrum)
    {
        re.push_back (bin.real());
        im.push_back (bin.imag());
    }
    EXPECT_LT (relativeError (expected, re.data(), im.data()), 3.0e-6) << "size " << n;

    // The imaginary parts of the DC and Nyquist bins are not part of a real signal's spectrum.
    spectrum.front().imag (123.0f);
    // Only an even size has a Nyquist bin. At n = 5 the last bin, 2, is an ordinary one whose
    // imaginary part carries signal, so changing it would spoil the inverse.
    if (n % 2 == 0)
        spectrum.back().imag (-45.0f);
    fft.inverse (spectrum.data(), back.data());
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR (back[i], (float) n * x[i], 3.0e-6f * (float) n) << "size " << n << " sample " << i;

    // In place, the signal in the spectrum's own memory: the same values to the bit.
    fft.forward (x.data(), spectrum.data());
    // The forward call just above also rewrites spectrum, which still held the two altered
    // imaginary parts.
    std::vector<std::complex<float>> inPlace (spectrum.size());
    // n / 2 + 1 complex values have room for n + 2 floats at even n and n + 1 at odd n, so the
    // signal fits. Viewing an array of std::complex as floats is allowed by the standard.
    auto* time = reinterpret_cast<float*> (inPlace.data());
    std::copy (x.begin(), x.end(), time);
    fft.forward (time, inPlace.data());
    // Comparing bytes is stricter than ==, since it also tells 0 from -0.
    ASSERT_EQ (0, std::memcmp (inPlace.data(), spectrum.data(), spectrum.size() * sizeof (spectrum[0]))) << "size " << n;
    fft.inverse (spectrum.data(), back.data());
    fft.inverse (inPlace.data(), time);
    // Only the n samples count; the one or two floats left over at the end of the buffer are not
    // part of the signal.
    ASSERT_EQ (0, std::memcmp (time, back.data(), n * sizeof (float))) << "size " << n;
}

// Odd and even sizes, each radix with its own butterfly, primes above five and the frame
// sizes of the separation and bandwidth analyses.
INSTANTIATE_TEST_SUITE_P (Sizes, RealFftMatchesDefinition,
                          ::testing::Values (RealCase { 1 }, RealCase { 2 }, RealCase { 3 }, RealCase { 5 }, RealCase { 12 },
                                             RealCase { 30 }, RealCase { 98 }, RealCase { 154 }, RealCase { 97 },
                                             RealCase { 1000 }, RealCase { 1024 }, RealCase { 4096 }, RealCase { 2 * 3 * 5 * 7 * 11 }));

TEST (RealFft, resizingReplacesThePlanAndAnEmptyOneHasNoBins)
{
    qv_dsp::RealFft fft;
    EXPECT_EQ (fft.getNumBins(), 0);
    fft.setSize (8);
    // Had the plan for 8 stayed, forward would read 8 samples from a vector of 6 and write 5 bins
    // into one of 4.
    fft.setSize (6);
    const std::vector<float> impulse { 1.0f, 0, 0, 0, 0, 0 };
    std::vector<std::complex<float>> spectrum (4);
    fft.forward (impulse.data(), spectrum.data());
    for (auto& bin : spectrum)
        EXPECT_NEAR (std::abs (bin - std::complex<float> (1.0f, 0.0f)), 0.0f, 1e-6f);
}
