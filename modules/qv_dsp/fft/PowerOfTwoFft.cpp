#include "PowerOfTwoFft.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace qv_dsp
{
void PowerOfTwoFft::setSize (int newSize)
{
    // Callers pass powers of two only; anything else would silently compute garbage.
    jassert (newSize >= 0 && (newSize == 0 || juce::isPowerOfTwo (newSize)));
    size = newSize;
    const auto numTwiddles = (size_t) (3 * size / 4 + 1);
    twiddleReal.resize (numTwiddles);
    twiddleImag.resize (numTwiddles);
    for (size_t k = 0; k < numTwiddles; ++k)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi * (double) k / (double) juce::jmax (1, size);
        twiddleReal[k] = (float) std::cos (angle);
        twiddleImag[k] = (float) std::sin (angle);
    }
    scratchReal.assign ((size_t) size, 0.0f);
    scratchImag.assign ((size_t) size, 0.0f);

    levelTwiddles.clear();
    levelOffsets.assign (32, 0);
    for (int n = size; n >= 8; n /= 4)
    {
        levelOffsets[(size_t) juce::findHighestSetBit ((juce::uint32) n)] = levelTwiddles.size();
        const auto quarter = n / 4;
        const auto step = size / n;
        for (int r = 1; r <= 3; ++r)
        {
            for (int k = 0; k < quarter; ++k)
                levelTwiddles.push_back (twiddleReal[(size_t) (r * k * step)]);
            for (int k = 0; k < quarter; ++k)
                levelTwiddles.push_back (twiddleImag[(size_t) (r * k * step)]);
        }
    }
}

namespace
{
    // One radix-4 pass over `s` interleaved transforms of size n = 4 * quarter. Sub-result r of
    // transform t, bin k sits at a[t + s * r + 4 * s * k]; bin k + q * quarter goes to
    // out[t + s * k + q * s * quarter]. w holds six runs of `quarter` floats: re, im of w^k, w^2k, w^3k.
    // Built for the baseline and for AVX2, chosen when the program loads.
    // The butterfly of one (transform, bin): reads at stride `s`, writes at stride `q`.
#define QV_RADIX4_BUTTERFLY(i0, o, c1r, c1i, c2r, c2i, c3r, c3i)                                  \
    {                                                                                         \
        const auto a0r = aR[i0], a0i = aI[i0];                                                \
        const auto x1r = aR[(i0) + s], x1i = aI[(i0) + s];                                    \
        const auto x2r = aR[(i0) + 2 * s], x2i = aI[(i0) + 2 * s];                            \
        const auto x3r = aR[(i0) + 3 * s], x3i = aI[(i0) + 3 * s];                            \
        const auto a1r = x1r * (c1r) - x1i * (c1i), a1i = x1r * (c1i) + x1i * (c1r);          \
        const auto a2r = x2r * (c2r) - x2i * (c2i), a2i = x2r * (c2i) + x2i * (c2r);          \
        const auto a3r = x3r * (c3r) - x3i * (c3i), a3i = x3r * (c3i) + x3i * (c3r);          \
        const auto sumR = a0r + a2r, sumI = a0i + a2i;                                        \
        const auto difR = a0r - a2r, difI = a0i - a2i;                                        \
        const auto s13R = a1r + a3r, s13I = a1i + a3i;                                        \
        const auto d13R = a1r - a3r, d13I = a1i - a3i;                                        \
        const auto rotR = sign * d13I; /* -i d13 forward, +i d13 inverse (sign -1) */         \
        const auto rotI = -sign * d13R;                                                       \
        outR[o] = sumR + s13R;                                                                \
        outI[o] = sumI + s13I;                                                                \
        outR[(o) + q] = difR + rotR;                                                          \
        outI[(o) + q] = difI + rotI;                                                          \
        outR[(o) + 2 * q] = sumR - s13R;                                                      \
        outI[(o) + 2 * q] = sumI - s13I;                                                      \
        outR[(o) + 3 * q] = difR - rotR;                                                      \
        outI[(o) + 3 * q] = difI - rotI;                                                      \
    }

    // One radix-4 pass over `s` interleaved transforms of size n = 4 * quarter. Sub-result r of
    // transform t, bin k sits at a[t + s * r + 4 * s * k]; bin k + m * quarter goes to
    // out[t + s * k + m * s * quarter]. w holds six runs of `quarter` floats: re, im of w^k, w^2k, w^3k.
    // Built for the baseline and for AVX2, chosen when the program loads.
    __attribute__ ((target_clones ("avx2", "default")))
    void radix4Pass (int quarter, int s, const float* __restrict aR, const float* __restrict aI, float* __restrict outR,
                     float* __restrict outI, const float* __restrict w, float sign) noexcept
    {
        const float* __restrict w1r = w;
        const float* __restrict w1i = w + quarter;
        const float* __restrict w2r = w + 2 * quarter;
        const float* __restrict w2i = w + 3 * quarter;
        const float* __restrict w3r = w + 4 * quarter;
        const float* __restrict w3i = w + 5 * quarter;
        const auto q = s * quarter;

        if (s == 1)
        {
            // The last pass: one transform, so the bins are the loop that vectorises.
#pragma GCC ivdep
            for (int k = 0; k < quarter; ++k)
                QV_RADIX4_BUTTERFLY (4 * k, k, w1r[k], sign * w1i[k], w2r[k], sign * w2i[k], w3r[k], sign * w3i[k])
            return;
        }

        for (int k = 0; k < quarter; ++k)
        {
            const auto c1r = w1r[k], c1i = sign * w1i[k], c2r = w2r[k], c2i = sign * w2i[k], c3r = w3r[k], c3i = sign * w3i[k];
            const auto base = 4 * s * k;
            const auto outBase = s * k;
#pragma GCC ivdep
            for (int t = 0; t < s; ++t)
                QV_RADIX4_BUTTERFLY (base + t, outBase + t, c1r, c1i, c2r, c2i, c3r, c3i)
        }
    }
#undef QV_RADIX4_BUTTERFLY
} // namespace

void PowerOfTwoFft::forward (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept
{
    if (size > 0)
        run<false> (size, 1, inReal, inImag, outReal, outImag, scratchReal.data(), scratchImag.data());
}

void PowerOfTwoFft::inverse (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept
{
    if (size > 0)
        run<true> (size, 1, inReal, inImag, outReal, outImag, scratchReal.data(), scratchImag.data());
}

// Computes `stride` interleaved transforms of size n: transform t reads in[t + stride * j]
// and writes its bin k to out[t + stride * k]. The sub-transforms of size n / 4 go into
// `other`, so the two arrays swap roles at every level and the result ends in `out`.
template <bool isInverse>
void PowerOfTwoFft::run (int n, int stride, const float* inR, const float* inI,
                         float* outR, float* outI, float* otherR, float* otherI) noexcept
{
    const auto s = stride;

    if (n == 1)
    {
        for (int t = 0; t < s; ++t)
        {
            outR[t] = inR[t];
            outI[t] = inI[t];
        }
        return;
    }

    if (n == 2)
    {
        for (int t = 0; t < s; ++t)
        {
            const auto ar = inR[t], ai = inI[t], br = inR[t + s], bi = inI[t + s];
            outR[t] = ar + br;
            outI[t] = ai + bi;
            outR[t + s] = ar - br;
            outI[t + s] = ai - bi;
        }
        return;
    }

    const auto quarter = n / 4;
    const float* aR;
    const float* aI;

    if (n == 4)
    {
        aR = inR;
        aI = inI;
    }
    else
    {
        run<isInverse> (quarter, 4 * s, inR, inI, otherR, otherI, outR, outI);
        aR = otherR;
        aI = otherI;
    }

    static const float unitTwiddles[6] = { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f };
    const auto* w = n == 4 ? unitTwiddles : levelTwiddles.data() + levelOffsets[(size_t) juce::findHighestSetBit ((juce::uint32) n)];
    radix4Pass (quarter, s, aR, aI, outR, outI, w, isInverse ? -1.0f : 1.0f);
}
} // namespace qv_dsp
