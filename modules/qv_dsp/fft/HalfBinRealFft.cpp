#include "HalfBinRealFft.h"

#include <juce_core/juce_core.h>

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

namespace qv_dsp
{
namespace
{
    // The loops over whole buffers, on plain floats so that they vectorise; built for the baseline
    // and for AVX2, chosen when the program loads. rotation holds (re, im) pairs.

    // z[n] = (time[2n] + i time[2n + 1]) * rotation[n]
    __attribute__ ((target_clones ("avx2", "default")))
    void rotateIn (int m, const float* __restrict time, const float* __restrict rotation, float* __restrict outR,
                   float* __restrict outI) noexcept
    {
        for (int n = 0; n < m; ++n)
        {
            const auto xr = time[2 * n], xi = time[2 * n + 1], wr = rotation[2 * n], wi = rotation[2 * n + 1];
            outR[n] = xr * wr - xi * wi;
            outI[n] = xr * wi + xi * wr;
        }
    }

    // time[2n] + i time[2n + 1] = z[n] * conj (rotation[n])
    __attribute__ ((target_clones ("avx2", "default")))
    void rotateOut (int m, const float* __restrict inR, const float* __restrict inI, const float* __restrict rotation,
                    float* __restrict time) noexcept
    {
        for (int n = 0; n < m; ++n)
        {
            const auto zr = inR[n], zi = inI[n], wr = rotation[2 * n], wi = rotation[2 * n + 1];
            time[2 * n] = zr * wr + zi * wi;
            time[2 * n + 1] = zi * wr - zr * wi;
        }
    }

    // Spectrum bins k and j = M - 1 - k from the half-length transform z (split):
    // e = (z[k] + conj z[j]) / 2, d = combination[k] (z[k] - conj z[j]) / 2, Y[k] = e + d, Y[j] = conj (e - d).
    // Four pairs at a time in vectors where SSE is there: the upper bins run backwards, so their
    // loads and stores turn around in registers. Then two loops, the lower bins that remain (with
    // the middle one of an odd M) and the upper ones, so that each writes in order.
    __attribute__ ((target_clones ("avx2", "default")))
    void combineForward (int m, const float* __restrict zR, const float* __restrict zI, const float* __restrict combination,
                         float* __restrict spectrum) noexcept
    {
        const auto lower = (m + 1) / 2;
        int first = 0;
#if defined(__SSE2__) || defined(_M_X64)
        const auto half = _mm_set1_ps (0.5f);
        const auto reverse = [] (__m128 v) { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); };
        for (; first + 4 <= m / 2; first += 4)
        {
            const auto k = first, j = m - 4 - k; // bins k..k+3 pair with m-1-k..m-4-k
            const auto ar = _mm_loadu_ps (zR + k), ai = _mm_loadu_ps (zI + k);
            const auto br = reverse (_mm_loadu_ps (zR + j)), bi = _mm_sub_ps (_mm_setzero_ps(), reverse (_mm_loadu_ps (zI + j)));
            const auto hr = _mm_mul_ps (half, _mm_sub_ps (ar, br)), hi = _mm_mul_ps (half, _mm_sub_ps (ai, bi));
            const auto c0 = _mm_loadu_ps (combination + 2 * k), c1 = _mm_loadu_ps (combination + 2 * k + 4);
            const auto cr = _mm_shuffle_ps (c0, c1, _MM_SHUFFLE (2, 0, 2, 0)), ci = _mm_shuffle_ps (c0, c1, _MM_SHUFFLE (3, 1, 3, 1));
            const auto er = _mm_mul_ps (half, _mm_add_ps (ar, br)), ei = _mm_mul_ps (half, _mm_add_ps (ai, bi));
            const auto dr = _mm_sub_ps (_mm_mul_ps (cr, hr), _mm_mul_ps (ci, hi));
            const auto di = _mm_add_ps (_mm_mul_ps (cr, hi), _mm_mul_ps (ci, hr));
            const auto lowR = _mm_add_ps (er, dr), lowI = _mm_add_ps (ei, di);
            _mm_storeu_ps (spectrum + 2 * k, _mm_unpacklo_ps (lowR, lowI));
            _mm_storeu_ps (spectrum + 2 * k + 4, _mm_unpackhi_ps (lowR, lowI));
            const auto upR = reverse (_mm_sub_ps (er, dr)), upI = reverse (_mm_sub_ps (di, ei));
            _mm_storeu_ps (spectrum + 2 * j, _mm_unpacklo_ps (upR, upI));
            _mm_storeu_ps (spectrum + 2 * j + 4, _mm_unpackhi_ps (upR, upI));
        }
#endif
        for (int k = first; k < lower; ++k)
        {
            const auto j = m - 1 - k;
            const auto ar = zR[k], ai = zI[k], br = zR[j], bi = -zI[j];
            const auto hr = 0.5f * (ar - br), hi = 0.5f * (ai - bi);
            const auto cr = combination[2 * k], ci = combination[2 * k + 1];
            spectrum[2 * k] = 0.5f * (ar + br) + (cr * hr - ci * hi);
            spectrum[2 * k + 1] = 0.5f * (ai + bi) + (cr * hi + ci * hr);
        }
        for (int j = lower; j < m - first; ++j)
        {
            const auto k = m - 1 - j;
            const auto ar = zR[k], ai = zI[k], br = zR[j], bi = -zI[j];
            const auto hr = 0.5f * (ar - br), hi = 0.5f * (ai - bi);
            const auto cr = combination[2 * k], ci = combination[2 * k + 1];
            spectrum[2 * j] = 0.5f * (ar + br) - (cr * hr - ci * hi);
            spectrum[2 * j + 1] = (cr * hi + ci * hr) - 0.5f * (ai + bi);
        }
    }
} // namespace

void HalfBinRealFft::setSize (int newSize)
{
    // An odd size has no half-length complex transform behind it.
    jassert (newSize >= 0 && newSize % 2 == 0);
    size = juce::jmax (0, newSize - newSize % 2);
    const auto half = size / 2;
    inner.setSize (half);
    bufferA.assign ((size_t) size, 0.0f);
    bufferB.assign ((size_t) size, 0.0f);

    rotation.resize ((size_t) half);
    for (int n = 0; n < half; ++n)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi * (double) n / (double) size;
        rotation[(size_t) n] = { (float) std::cos (angle), (float) std::sin (angle) };
    }

    combination.resize ((size_t) (size / 4 + 1));
    for (size_t k = 0; k < combination.size(); ++k)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi * ((double) k + 0.5) / (double) juce::jmax (1, size)
                           - 0.5 * juce::MathConstants<double>::pi;
        combination[k] = { (float) std::cos (angle), (float) std::sin (angle) };
    }
}

void HalfBinRealFft::forward (const float* time, std::complex<float>* spectrum) noexcept
{
    for (int step = 0; step < getNumSteps(); ++step)
        forward (step, time, spectrum);
}

void HalfBinRealFft::inverse (const std::complex<float>* spectrum, float* time) noexcept
{
    for (int step = 0; step < getNumSteps(); ++step)
        inverse (step, spectrum, time);
}

void HalfBinRealFft::forward (int step, const float* time, std::complex<float>* spectrum) noexcept
{
    const auto numSteps = getNumSteps();
    if (step < 0 || step >= numSteps)
        return;

    const auto m = size / 2;
    auto* aR = bufferA.data();
    auto* aI = bufferA.data() + m;
    auto* bR = bufferB.data();
    auto* bI = bufferB.data() + m;

    if (step == 0)
    {
        rotateIn (m, time, reinterpret_cast<const float*> (rotation.data()), aR, aI);
        return;
    }

    if (step < numSteps - 1)
    {
        inner.forward (step - 1, aR, aI, bR, bI);
        return;
    }

    combineForward (m, bR, bI, reinterpret_cast<const float*> (combination.data()), reinterpret_cast<float*> (spectrum));
}

void HalfBinRealFft::inverse (int step, const std::complex<float>* spectrum, float* time) noexcept
{
    const auto numSteps = getNumSteps();
    if (step < 0 || step >= numSteps)
        return;

    const auto m = size / 2;
    auto* aR = bufferA.data();
    auto* aI = bufferA.data() + m;
    auto* bR = bufferB.data();
    auto* bI = bufferB.data() + m;

    if (step == 0)
    {
        // Rebuilds 2 Z from the bin pairs (k, M - 1 - k).
        for (int k = 0; k <= (m - 1) / 2; ++k)
        {
            const auto j = m - 1 - k;
            const auto yk = spectrum[k];
            const auto yjConj = std::conj (spectrum[j]);
            const auto t = std::conj (combination[(size_t) k]);
            const auto sum = yk + yjConj;
            const auto dif = yk - yjConj;
            const auto zk = sum + t * dif;
            aR[k] = zk.real();
            aI[k] = zk.imag();
            if (j != k)
            {
                const auto zj = std::conj (sum) - std::conj (t * dif);
                aR[j] = zj.real();
                aI[j] = zj.imag();
            }
        }
        return;
    }

    if (step < numSteps - 1)
    {
        inner.inverse (step - 1, aR, aI, bR, bI);
        return;
    }

    rotateOut (m, bR, bI, reinterpret_cast<const float*> (rotation.data()), time);
}
} // namespace qv_dsp
