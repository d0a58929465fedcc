// The clamp's double-precision transforms against a direct DFT.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

namespace
{
using Complex = std::complex<double>;

std::vector<Complex> directDft (const std::vector<Complex>& x, bool inverse)
{
    const auto n = x.size();
    std::vector<Complex> result (n);
    // The product k * m is reduced modulo n before it becomes an angle. The phase repeats every n
    // steps, so this changes nothing but keeps the argument below one turn and precise. For n = 8,
    // k = 3, m = 5 it is 15 % 8 = 7, so 7/8 of a turn.
    for (size_t k = 0; k < n; ++k)
        for (size_t m = 0; m < n; ++m)
            result[k] += x[m] * std::polar (1.0, (inverse ? 2.0 : -2.0) * juce::MathConstants<double>::pi * (double) ((k * m) % n) / (double) n);
    return result;
}

class Radix2Sizes : public ::testing::TestWithParam<int>
{
};

TEST_P (Radix2Sizes, complexTransformMatchesTheDftBothWaysUnscaled)
{
    const auto n = GetParam();
    std::mt19937 random ((unsigned) n);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<Complex> x ((size_t) n);
    for (auto& v : x)
        v = { dist (random), dist (random) };

    qv_dsp::Radix2Fft fft (n);
    for (const bool inverse : { false, true })
    {
        // perform overwrites its buffer, so each direction starts from a fresh copy of x. The
        // reference sum has no 1 / n factor either way, so an inverse that scaled would fail for n
        // above 1.
        auto data = x;
        fft.perform (data.data(), inverse);
        const auto expected = directDft (x, inverse);
        for (int k = 0; k < n; ++k)
            ASSERT_LT (std::abs (data[(size_t) k] - expected[(size_t) k]), 1.0e-12 * n) << (inverse ? "inverse" : "forward") << " bin " << k;
    }
}

TEST_P (Radix2Sizes, realTransformGivesTheHalfSpectrumAndItsInverseTheSignal)
{
    // Twice the parameter, so the real sizes run from 2 to 2048 and each has a Nyquist bin.
    const auto n = GetParam() * 2;
    std::mt19937 random (3u + (unsigned) n);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> x ((size_t) n), back ((size_t) n);
    for (auto& v : x)
        v = dist (random);

    qv_dsp::Radix2RealFft fft (n);
    ASSERT_EQ (fft.getNumBins(), n / 2 + 1);
    std::vector<Complex> spectrum ((size_t) fft.getNumBins());
    fft.forward (x.data(), spectrum.data());
    const auto expected = directDft (std::vector<Complex> (x.begin(), x.end()), false);
    for (int k = 0; k <= n / 2; ++k)
        ASSERT_LT (std::abs (spectrum[(size_t) k] - expected[(size_t) k]), 1.0e-12 * n) << "bin " << k;

    // The imaginary parts of the DC and Nyquist bins are no part of a real signal's spectrum.
    spectrum.front().imag (5.0);
    spectrum.back().imag (-7.0);
    // Unlike the complex transform, this inverse must include the 1 / n scaling, because back is
    // compared with x directly.
    fft.inverse (spectrum.data(), back.data());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (back[(size_t) i], x[(size_t) i], 1.0e-13) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, Radix2Sizes, ::testing::Values (1, 2, 4, 8, 64, 128, 1024));
} // namespace
