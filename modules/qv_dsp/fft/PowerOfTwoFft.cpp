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
}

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

    // Sub-result r of transform t, bin k, sits at a[t + s * r + 4 * s * k].
    const auto step = size / n;
    const auto sign = isInverse ? -1.0f : 1.0f;

    for (int k = 0; k < quarter; ++k)
    {
        const auto w1r = twiddleReal[(size_t) (k * step)], w1i = sign * twiddleImag[(size_t) (k * step)];
        const auto w2r = twiddleReal[(size_t) (2 * k * step)], w2i = sign * twiddleImag[(size_t) (2 * k * step)];
        const auto w3r = twiddleReal[(size_t) (3 * k * step)], w3i = sign * twiddleImag[(size_t) (3 * k * step)];
        const auto base = 4 * s * k;

        for (int t = 0; t < s; ++t)
        {
            const auto i0 = base + t;
            const auto a0r = aR[i0], a0i = aI[i0];
            const auto x1r = aR[i0 + s], x1i = aI[i0 + s];
            const auto x2r = aR[i0 + 2 * s], x2i = aI[i0 + 2 * s];
            const auto x3r = aR[i0 + 3 * s], x3i = aI[i0 + 3 * s];

            const auto a1r = x1r * w1r - x1i * w1i, a1i = x1r * w1i + x1i * w1r;
            const auto a2r = x2r * w2r - x2i * w2i, a2i = x2r * w2i + x2i * w2r;
            const auto a3r = x3r * w3r - x3i * w3i, a3i = x3r * w3i + x3i * w3r;

            const auto sumR = a0r + a2r, sumI = a0i + a2i;
            const auto difR = a0r - a2r, difI = a0i - a2i;
            const auto s13R = a1r + a3r, s13I = a1i + a3i;
            const auto d13R = a1r - a3r, d13I = a1i - a3i;

            // -i * d13 = (d13I, -d13R); the inverse uses +i.
            const auto rotR = isInverse ? -d13I : d13I;
            const auto rotI = isInverse ? d13R : -d13R;

            const auto o = t + s * k;
            const auto q = s * quarter;
            outR[o] = sumR + s13R;
            outI[o] = sumI + s13I;
            outR[o + q] = difR + rotR;
            outI[o + q] = difI + rotI;
            outR[o + 2 * q] = sumR - s13R;
            outI[o + 2 * q] = sumI - s13I;
            outR[o + 3 * q] = difR - rotR;
            outI[o + 3 * q] = difI - rotI;
        }
    }
}
} // namespace qv_dsp
