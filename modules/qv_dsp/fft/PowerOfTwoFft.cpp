#include "PowerOfTwoFft.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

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
    blockBuffer.assign (size >= 2048 ? (size_t) (6 * maxBlockedSize * blockSize) : 0, 0.0f);
    scratchReal.assign ((size_t) size, 0.0f);
    scratchImag.assign ((size_t) size, 0.0f);

    // Radix-16 levels: for each k1 < n / 16, 15 complex twiddles (30 floats, reals then imaginaries):
    // w_n^(4 r2 k1) for r2 = 1..3, then w_n^(r (k1 + m2 n / 16)) for m2 = 0..3, r = 1..3.
    // The twiddle tables are sized before they are filled: grown by push_back, a large size's
    // table passes through a row of ever larger buffers, each freed once the next one is taken.
    size_t fusedCount = 0, levelCount = 0;
    for (int n = 16; n <= size / 16; n *= 2)
        fusedCount += (size_t) (n / 16) * 30;
    for (int n = size; n >= 8; n /= 2)
        levelCount += (size_t) (n / 4) * 6;

    fusedTwiddles.clear();
    fusedTwiddles.reserve (fusedCount);
    fusedOffsets.assign (32, 0);
    for (int n = 16; n <= size / 16; n *= 2) // only levels with s = size / n >= 16 take this pass
    {
        fusedOffsets[(size_t) juce::findHighestSetBit ((juce::uint32) n)] = fusedTwiddles.size();
        const auto sixteenth = n / 16;
        for (int k1 = 0; k1 < sixteenth; ++k1)
        {
            double exponents[15];
            int e = 0;
            for (int r2 = 1; r2 <= 3; ++r2)
                exponents[e++] = 4.0 * r2 * k1;
            for (int m2 = 0; m2 < 4; ++m2)
                for (int r = 1; r <= 3; ++r)
                    exponents[e++] = (double) r * (double) (k1 + m2 * sixteenth);
            for (int i = 0; i < 15; ++i)
                fusedTwiddles.push_back ((float) std::cos (-2.0 * juce::MathConstants<double>::pi * exponents[i] / (double) n));
            for (int i = 0; i < 15; ++i)
                fusedTwiddles.push_back ((float) std::sin (-2.0 * juce::MathConstants<double>::pi * exponents[i] / (double) n));
        }
    }

    levelTwiddles.clear();
    levelTwiddles.reserve (levelCount);
    levelOffsets.assign (32, 0);
    for (int n = size; n >= 8; n /= 2) // every level: a split size's parts may start on either parity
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

    rows = columns = 0;
    splitBuffer.clear();
    coarseReal.clear();
    coarseImag.clear();
    fineReal.clear();
    fineImag.clear();
    if (size >= minSplitSize)
    {
        const auto bits = juce::findHighestSetBit ((juce::uint32) size);
        rows = 1 << ((bits + 1) / 2);
        columns = size / rows;
        splitBuffer.assign ((size_t) (6 * juce::jmax (rows, columns) * splitPitch), 0.0f);

        const auto angle = [this] (long long exponent) { return -2.0 * juce::MathConstants<double>::pi * (double) exponent / (double) size; };
        for (int c0 = 0; c0 < columns; c0 += splitBlock)
            for (int k1 = 0; k1 < rows; ++k1)
            {
                coarseReal.push_back ((float) std::cos (angle ((long long) c0 * k1)));
                coarseImag.push_back ((float) std::sin (angle ((long long) c0 * k1)));
            }
        for (int k1 = 0; k1 < rows; ++k1)
            for (int t = 0; t < splitBlock; ++t)
            {
                fineReal.push_back ((float) std::cos (angle ((long long) t * k1)));
                fineImag.push_back ((float) std::sin (angle ((long long) t * k1)));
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

#if defined(__SSE2__) || defined(_M_X64)
    // radix4Pass for s = 4, the pass before the last: four interleaved transforms, one per SSE lane.
    // Too few for the general loop to fill a vector, so it gets its own. Returns false where SSE is missing.
    inline bool radix4PassOfFour (int quarter, const float* __restrict aR, const float* __restrict aI, float* __restrict outR,
                                  float* __restrict outI, const float* __restrict w, float sign) noexcept
    {
        const float* __restrict w1r = w;
        const float* __restrict w1i = w + quarter;
        const float* __restrict w2r = w + 2 * quarter;
        const float* __restrict w2i = w + 3 * quarter;
        const float* __restrict w3r = w + 4 * quarter;
        const float* __restrict w3i = w + 5 * quarter;
        const auto q = 4 * quarter;
        const auto plus = _mm_set1_ps (sign), minus = _mm_set1_ps (-sign);

        const auto times = [] (__m128 xr, __m128 xi, __m128 cr, __m128 ci, __m128& yr, __m128& yi) {
            yr = _mm_sub_ps (_mm_mul_ps (xr, cr), _mm_mul_ps (xi, ci));
            yi = _mm_add_ps (_mm_mul_ps (xr, ci), _mm_mul_ps (xi, cr));
        };

        for (int k = 0; k < quarter; ++k)
        {
            const auto* pr = aR + 16 * k;
            const auto* pi = aI + 16 * k;
            const auto a0r = _mm_loadu_ps (pr), a0i = _mm_loadu_ps (pi);
            __m128 a1r, a1i, a2r, a2i, a3r, a3i;
            times (_mm_loadu_ps (pr + 4), _mm_loadu_ps (pi + 4), _mm_set1_ps (w1r[k]), _mm_set1_ps (sign * w1i[k]), a1r, a1i);
            times (_mm_loadu_ps (pr + 8), _mm_loadu_ps (pi + 8), _mm_set1_ps (w2r[k]), _mm_set1_ps (sign * w2i[k]), a2r, a2i);
            times (_mm_loadu_ps (pr + 12), _mm_loadu_ps (pi + 12), _mm_set1_ps (w3r[k]), _mm_set1_ps (sign * w3i[k]), a3r, a3i);
            const auto sumR = _mm_add_ps (a0r, a2r), sumI = _mm_add_ps (a0i, a2i);
            const auto difR = _mm_sub_ps (a0r, a2r), difI = _mm_sub_ps (a0i, a2i);
            const auto s13R = _mm_add_ps (a1r, a3r), s13I = _mm_add_ps (a1i, a3i);
            const auto d13R = _mm_sub_ps (a1r, a3r), d13I = _mm_sub_ps (a1i, a3i);
            const auto rotR = _mm_mul_ps (plus, d13I), rotI = _mm_mul_ps (minus, d13R);
            auto* qr = outR + 4 * k;
            auto* qi = outI + 4 * k;
            _mm_storeu_ps (qr, _mm_add_ps (sumR, s13R));
            _mm_storeu_ps (qi, _mm_add_ps (sumI, s13I));
            _mm_storeu_ps (qr + q, _mm_add_ps (difR, rotR));
            _mm_storeu_ps (qi + q, _mm_add_ps (difI, rotI));
            _mm_storeu_ps (qr + 2 * q, _mm_sub_ps (sumR, s13R));
            _mm_storeu_ps (qi + 2 * q, _mm_sub_ps (sumI, s13I));
            _mm_storeu_ps (qr + 3 * q, _mm_sub_ps (difR, rotR));
            _mm_storeu_ps (qi + 3 * q, _mm_sub_ps (difI, rotI));
        }
        return true;
    }
#else
    inline bool radix4PassOfFour (int, const float*, const float*, float*, float*, const float*, float) noexcept { return false; }
#endif

    // One radix-4 pass over `s` interleaved transforms of size n = 4 * quarter. Sub-result r of
    // transform t, bin k sits at a[t + s * r + 4 * s * k]; bin k + m * quarter goes to
    // out[t + s * k + m * s * quarter]. w holds six runs of `quarter` floats: re, im of w^k, w^2k, w^3k.
    // Built for the baseline and for AVX2, chosen when the program loads.
    __attribute__ ((target_clones ("avx2", "default")))
    void radix4Pass (int quarter, int s, int count, const float* __restrict aR, const float* __restrict aI, float* __restrict outR,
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

        if (s == 4 && count == 4 && radix4PassOfFour (quarter, aR, aI, outR, outI, w, sign))
            return;

        for (int k = 0; k < quarter; ++k)
        {
            const auto c1r = w1r[k], c1i = sign * w1i[k], c2r = w2r[k], c2i = sign * w2i[k], c3r = w3r[k], c3i = sign * w3i[k];
            const auto base = 4 * s * k;
            const auto outBase = s * k;
#pragma GCC ivdep
            for (int t = 0; t < count; ++t)
                QV_RADIX4_BUTTERFLY (base + t, outBase + t, c1r, c1i, c2r, c2i, c3r, c3i)
        }
    }
#undef QV_RADIX4_BUTTERFLY

    // A four-point DFT in place on (r[0..3], i[0..3]), after multiplying inputs 1..3 by the given
    // twiddles. `sign` picks the direction of the quarter turn (1 forward, -1 inverse).
    [[gnu::always_inline]] inline void dft4 (float& x0r, float& x0i, float& x1r, float& x1i, float& x2r, float& x2i,
                                             float& x3r, float& x3i, float sign) noexcept
    {
        const auto sumR = x0r + x2r, sumI = x0i + x2i;
        const auto difR = x0r - x2r, difI = x0i - x2i;
        const auto s13R = x1r + x3r, s13I = x1i + x3i;
        const auto d13R = x1r - x3r, d13I = x1i - x3i;
        const auto rotR = sign * d13I, rotI = -sign * d13R;
        x0r = sumR + s13R;
        x0i = sumI + s13I;
        x1r = difR + rotR;
        x1i = difI + rotI;
        x2r = sumR - s13R;
        x2i = sumI - s13I;
        x3r = difR - rotR;
        x3i = difI - rotI;
    }

    [[gnu::always_inline]] inline void rotate (float& xr, float& xi, float cr, float ci) noexcept
    {
        const auto r = xr * cr - xi * ci;
        xi = xr * ci + xi * cr;
        xr = r;
    }

    // Two radix-4 levels in one pass over memory: `s` interleaved transforms of size n = 16 * sixteenth
    // from their 16 sub-transforms of size n / 16. Sub-transform (r + 4 r2) of transform t, bin k1,
    // sits at a[t + s * (r + 4 * r2) + 16 * s * k1]; bin k + m * n / 4 of transform t goes to
    // out[t + s * k + m * s * n / 4]. w holds 30 floats per k1 (see setSize). Wants s >= 8.
    __attribute__ ((target_clones ("avx2", "default")))
    void radix16Pass (int sixteenth, int s, int count, const float* __restrict aR, const float* __restrict aI, float* __restrict outR,
                      float* __restrict outI, const float* __restrict w, float sign) noexcept
    {
        const auto quarterStride = s * 4 * sixteenth; // distance between output quarters
        const auto m2Stride = s * sixteenth;          // distance between k and k + n / 16

        for (int k1 = 0; k1 < sixteenth; ++k1)
        {
            const float* __restrict wr = w + 30 * k1;
            const float* __restrict wi = wr + 15;
            float cr[15], ci[15];
#pragma GCC unroll 15
            for (int i = 0; i < 15; ++i)
            {
                cr[i] = wr[i];
                ci[i] = sign * wi[i];
            }
            const auto inBase = 16 * s * k1;
            const auto outBase = s * k1;

#pragma GCC ivdep
            for (int t = 0; t < count; ++t)
            {
                float xr[16], xi[16];
#pragma GCC unroll 16
                for (int j = 0; j < 16; ++j)
                {
                    xr[j] = aR[inBase + t + s * j];
                    xi[j] = aI[inBase + t + s * j];
                }
                // First level: for each r, combine r2 = 0..3 (index r + 4 r2) into bins k1 + m2 n / 16.
#pragma GCC unroll 4
                for (int r = 0; r < 4; ++r)
                {
                    rotate (xr[r + 4], xi[r + 4], cr[0], ci[0]);
                    rotate (xr[r + 8], xi[r + 8], cr[1], ci[1]);
                    rotate (xr[r + 12], xi[r + 12], cr[2], ci[2]);
                    dft4 (xr[r], xi[r], xr[r + 4], xi[r + 4], xr[r + 8], xi[r + 8], xr[r + 12], xi[r + 12], sign);
                }
                // Second level: for each m2, combine r = 0..3 (index r + 4 m2) into quarters m.
#pragma GCC unroll 4
                for (int m2 = 0; m2 < 4; ++m2)
                {
                    const auto b = 4 * m2;
                    rotate (xr[b + 1], xi[b + 1], cr[3 + 3 * m2], ci[3 + 3 * m2]);
                    rotate (xr[b + 2], xi[b + 2], cr[4 + 3 * m2], ci[4 + 3 * m2]);
                    rotate (xr[b + 3], xi[b + 3], cr[5 + 3 * m2], ci[5 + 3 * m2]);
                    dft4 (xr[b], xi[b], xr[b + 1], xi[b + 1], xr[b + 2], xi[b + 2], xr[b + 3], xi[b + 3], sign);
                    const auto o = outBase + t + m2 * m2Stride;
#pragma GCC unroll 4
                    for (int m = 0; m < 4; ++m)
                    {
                        outR[o + m * quarterStride] = xr[b + m];
                        outI[o + m * quarterStride] = xi[b + m];
                    }
                }
            }
        }
    }

    // radix16Pass on `lanes` interleaved transforms at once, as whole vectors. The first level
    // goes through a small stack block rather than living in registers: the straight form keeps
    // 16 complex values live and spills them anyway, with 64 load and store streams in one loop.
    // Here each half touches 8 values, which fit the 16 registers of the baseline.
    template <typename V>
    [[gnu::always_inline]] inline void radix16Vectors (int sixteenth, int s, int count, const float* __restrict aR,
                                                       const float* __restrict aI, float* __restrict outR,
                                                       float* __restrict outI, const float* __restrict w, float sign) noexcept
    {
        constexpr int lanes = (int) (sizeof (V) / sizeof (float));
        const auto quarterStride = s * 4 * sixteenth;
        const auto m2Stride = s * sixteenth;
        const V plus = sign + V {}, minus = -sign + V {};

        // Everything by reference: the 8-lane form is built for AVX2 only, and the helpers must not
        // pass its vectors by value under the baseline calling convention.
        const auto load = [] (V& v, const float* p) { __builtin_memcpy (&v, p, sizeof (V)); };
        const auto store = [] (float* p, const V& v) { __builtin_memcpy (p, &v, sizeof (V)); };
        const auto rot = [] (V& xr, V& xi, const V& cr, const V& ci) {
            const V r = xr * cr - xi * ci;
            xi = xr * ci + xi * cr;
            xr = r;
        };
        const auto four = [&] (V& x0r, V& x0i, V& x1r, V& x1i, V& x2r, V& x2i, V& x3r, V& x3i) {
            const V sumR = x0r + x2r, sumI = x0i + x2i;
            const V difR = x0r - x2r, difI = x0i - x2i;
            const V s13R = x1r + x3r, s13I = x1i + x3i;
            const V d13R = x1r - x3r, d13I = x1i - x3i;
            const V rotR = plus * d13I, rotI = minus * d13R;
            x0r = sumR + s13R;
            x0i = sumI + s13I;
            x1r = difR + rotR;
            x1i = difI + rotI;
            x2r = sumR - s13R;
            x2i = sumI - s13I;
            x3r = difR - rotR;
            x3i = difI - rotI;
        };

        for (int k1 = 0; k1 < sixteenth; ++k1)
        {
            const float* __restrict wr = w + 30 * k1;
            const float* __restrict wi = wr + 15;
            const auto inBase = 16 * s * k1;
            const auto outBase = s * k1;

            for (int t = 0; t + lanes <= count; t += lanes)
            {
                V tr[16], ti[16];
                const auto* pr = aR + inBase + t;
                const auto* pi = aI + inBase + t;
                for (int r = 0; r < 4; ++r)
                {
                    V x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
                    load (x0r, pr + s * r), load (x0i, pi + s * r);
                    load (x1r, pr + s * (r + 4)), load (x1i, pi + s * (r + 4));
                    load (x2r, pr + s * (r + 8)), load (x2i, pi + s * (r + 8));
                    load (x3r, pr + s * (r + 12)), load (x3i, pi + s * (r + 12));
                    rot (x1r, x1i, wr[0] + V {}, sign * wi[0] + V {});
                    rot (x2r, x2i, wr[1] + V {}, sign * wi[1] + V {});
                    rot (x3r, x3i, wr[2] + V {}, sign * wi[2] + V {});
                    four (x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i);
                    tr[r] = x0r, ti[r] = x0i;
                    tr[r + 4] = x1r, ti[r + 4] = x1i;
                    tr[r + 8] = x2r, ti[r + 8] = x2i;
                    tr[r + 12] = x3r, ti[r + 12] = x3i;
                }
                for (int m2 = 0; m2 < 4; ++m2)
                {
                    const auto b = 4 * m2;
                    V x0r = tr[b], x0i = ti[b], x1r = tr[b + 1], x1i = ti[b + 1];
                    V x2r = tr[b + 2], x2i = ti[b + 2], x3r = tr[b + 3], x3i = ti[b + 3];
                    const auto c = 3 + 3 * m2;
                    rot (x1r, x1i, wr[c] + V {}, sign * wi[c] + V {});
                    rot (x2r, x2i, wr[c + 1] + V {}, sign * wi[c + 1] + V {});
                    rot (x3r, x3i, wr[c + 2] + V {}, sign * wi[c + 2] + V {});
                    four (x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i);
                    auto* qr = outR + outBase + t + m2 * m2Stride;
                    auto* qi = outI + outBase + t + m2 * m2Stride;
                    store (qr, x0r), store (qi, x0i);
                    store (qr + quarterStride, x1r), store (qi + quarterStride, x1i);
                    store (qr + 2 * quarterStride, x2r), store (qi + 2 * quarterStride, x2i);
                    store (qr + 3 * quarterStride, x3r), store (qi + 3 * quarterStride, x3i);
                }
            }
        }
    }

    using Floats4 = float __attribute__ ((vector_size (16)));
    using Floats8 = float __attribute__ ((vector_size (32)));

    void radix16PassOf4 (int sixteenth, int s, int count, const float* __restrict aR, const float* __restrict aI,
                         float* __restrict outR, float* __restrict outI, const float* __restrict w, float sign) noexcept
    {
        radix16Vectors<Floats4> (sixteenth, s, count, aR, aI, outR, outI, w, sign);
    }

    __attribute__ ((target ("avx2"))) void radix16PassOf8 (int sixteenth, int s, int count, const float* __restrict aR,
                                                           const float* __restrict aI, float* __restrict outR,
                                                           float* __restrict outI, const float* __restrict w, float sign) noexcept
    {
        radix16Vectors<Floats8> (sixteenth, s, count, aR, aI, outR, outI, w, sign);
    }

    // Decided once when the program loads, so a transform never asks.
    const bool hasAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();

    // radix16Pass in whole vectors where the interleaved transforms fill them; the scalar loop otherwise.
    void radix16PassVectorised (int sixteenth, int s, int count, const float* aR, const float* aI, float* outR,
                                float* outI, const float* w, float sign) noexcept
    {
        if (hasAvx2 && count % 8 == 0)
            radix16PassOf8 (sixteenth, s, count, aR, aI, outR, outI, w, sign);
        else if (count % 4 == 0)
            radix16PassOf4 (sixteenth, s, count, aR, aI, outR, outI, w, sign);
        else
            radix16Pass (sixteenth, s, count, aR, aI, outR, outI, w, sign);
    }

    __attribute__ ((target_clones ("avx2", "default")))
    void radix2Pass (int s, int count, const float* __restrict inR, const float* __restrict inI, float* __restrict outR,
                     float* __restrict outI) noexcept
    {
        for (int t = 0; t < count; ++t)
        {
            const auto ar = inR[t], ai = inI[t], br = inR[t + s], bi = inI[t + s];
            outR[t] = ar + br;
            outI[t] = ai + bi;
            outR[t + s] = ar - br;
            outI[t + s] = ai - bi;
        }
    }

    // Multiplies a block of `count` column transforms (bin k1 of column t at buf[k1 * pitch + t]) by
    // their twiddles and writes column t as the contiguous row out[t * stride + k1]: rows of
    // four by four go through registers. coarse holds one complex factor per k1, fine `count` per k1.
    void twiddleAndTranspose (int n, int count, int pitch, const float* __restrict bufR, const float* __restrict bufI,
                              const float* __restrict coarseR, const float* __restrict coarseI, const float* __restrict fineR,
                              const float* __restrict fineI, float sign, int stride, float* __restrict outR,
                              float* __restrict outI) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        const auto signs = _mm_set1_ps (sign);
        for (int k1 = 0; k1 < n; k1 += 4)
            for (int t = 0; t < count; t += 4)
            {
                __m128 yr[4], yi[4];
                for (int i = 0; i < 4; ++i)
                {
                    const auto at = (k1 + i) * count + t;
                    const auto cr = _mm_set1_ps (coarseR[k1 + i]), ci = _mm_set1_ps (sign * coarseI[k1 + i]);
                    const auto fr = _mm_loadu_ps (fineR + at), fi = _mm_mul_ps (signs, _mm_loadu_ps (fineI + at));
                    const auto from = (k1 + i) * pitch + t;
                    const auto wr = _mm_sub_ps (_mm_mul_ps (cr, fr), _mm_mul_ps (ci, fi));
                    const auto wi = _mm_add_ps (_mm_mul_ps (cr, fi), _mm_mul_ps (ci, fr));
                    const auto xr = _mm_loadu_ps (bufR + from), xi = _mm_loadu_ps (bufI + from);
                    yr[i] = _mm_sub_ps (_mm_mul_ps (xr, wr), _mm_mul_ps (xi, wi));
                    yi[i] = _mm_add_ps (_mm_mul_ps (xr, wi), _mm_mul_ps (xi, wr));
                }
                _MM_TRANSPOSE4_PS (yr[0], yr[1], yr[2], yr[3]);
                _MM_TRANSPOSE4_PS (yi[0], yi[1], yi[2], yi[3]);
                for (int j = 0; j < 4; ++j)
                {
                    _mm_storeu_ps (outR + (t + j) * stride + k1, yr[j]);
                    _mm_storeu_ps (outI + (t + j) * stride + k1, yi[j]);
                }
            }
#else
        for (int k1 = 0; k1 < n; ++k1)
            for (int t = 0; t < count; ++t)
            {
                const auto at = k1 * count + t;
                const auto cr = coarseR[k1], ci = sign * coarseI[k1], fr = fineR[at], fi = sign * fineI[at];
                const auto wr = cr * fr - ci * fi, wi = cr * fi + ci * fr;
                const auto xr = bufR[k1 * pitch + t], xi = bufI[k1 * pitch + t];
                outR[t * stride + k1] = xr * wr - xi * wi;
                outI[t * stride + k1] = xr * wi + xi * wr;
            }
#endif
    }
} // namespace

// The split form of a large transform. Input n1 * columns + n2 and output k1 + rows * k2:
// X = sum over n2 of w_columns^(n2 k2) w_size^(n2 k1) (sum over n1 of w_rows^(n1 k1) x).
// The first pass leaves column n2's inner sums, twiddled, as the row out[k1 + rows * n2]; the
// second does the outer sums of a block of k1 in place. Two passes over memory, each reading
// and writing whole cache lines, instead of one per level of the recursion.
template <bool isInverse>
void PowerOfTwoFft::runSplit (const float* inR, const float* inI, float* outR, float* outI) noexcept
{
    constexpr int b = splitBlock, pitch = splitPitch;
    const auto longest = juce::jmax (rows, columns) * pitch;
    auto* bufInR = splitBuffer.data();
    auto* bufInI = bufInR + longest;
    auto* bufOutR = bufInI + longest;
    auto* bufOutI = bufOutR + longest;
    auto* bufOtherR = bufOutI + longest;
    auto* bufOtherI = bufOtherR + longest;

    for (int c0 = 0; c0 < columns; c0 += b)
    {
        for (int n1 = 0; n1 < rows; ++n1)
        {
            std::memcpy (bufInR + n1 * pitch, inR + n1 * columns + c0, sizeof (float) * b);
            std::memcpy (bufInI + n1 * pitch, inI + n1 * columns + c0, sizeof (float) * b);
        }
        run<isInverse> (rows, pitch, b, bufInR, bufInI, bufOutR, bufOutI, bufOtherR, bufOtherI);
        const auto coarse = (size_t) ((c0 / b) * rows);
        twiddleAndTranspose (rows, b, pitch, bufOutR, bufOutI, coarseReal.data() + coarse, coarseImag.data() + coarse, fineReal.data(),
                             fineImag.data(), isInverse ? -1.0f : 1.0f, rows, outR + c0 * rows, outI + c0 * rows);
    }

    for (int k0 = 0; k0 < rows; k0 += b)
    {
        for (int n2 = 0; n2 < columns; ++n2)
        {
            std::memcpy (bufInR + n2 * pitch, outR + n2 * rows + k0, sizeof (float) * b);
            std::memcpy (bufInI + n2 * pitch, outI + n2 * rows + k0, sizeof (float) * b);
        }
        run<isInverse> (columns, pitch, b, bufInR, bufInI, bufOutR, bufOutI, bufOtherR, bufOtherI);
        for (int k2 = 0; k2 < columns; ++k2)
        {
            std::memcpy (outR + k2 * rows + k0, bufOutR + k2 * pitch, sizeof (float) * b);
            std::memcpy (outI + k2 * rows + k0, bufOutI + k2 * pitch, sizeof (float) * b);
        }
    }
}

void PowerOfTwoFft::forward (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept
{
    if (rows > 0)
        runSplit<false> (inReal, inImag, outReal, outImag);
    else if (size > 0)
        run<false> (size, 1, 1, inReal, inImag, outReal, outImag, scratchReal.data(), scratchImag.data());
}

void PowerOfTwoFft::inverse (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept
{
    if (rows > 0)
        runSplit<true> (inReal, inImag, outReal, outImag);
    else if (size > 0)
        run<true> (size, 1, 1, inReal, inImag, outReal, outImag, scratchReal.data(), scratchImag.data());
}

// Computes `count` (at most `stride`) interleaved transforms of size n: transform t reads
// in[t + stride * j] and writes its bin k to out[t + stride * k]. The sub-transforms go into
// `other`, so the two arrays swap roles at every level and the result ends in `out`.
template <bool isInverse>
void PowerOfTwoFft::run (int n, int stride, int count, const float* inR, const float* inI,
                         float* outR, float* outI, float* otherR, float* otherI) noexcept
{
    const auto s = stride;
    const auto sign = isInverse ? -1.0f : 1.0f;

    if (n == 1)
    {
        for (int t = 0; t < count; ++t)
        {
            outR[t] = inR[t];
            outI[t] = inI[t];
        }
        return;
    }

    if (n == 2)
    {
        radix2Pass (s, count, inR, inI, outR, outI);
        return;
    }

    // Small transforms at a large stride: read in place, their streams lie a multiple of 16 KiB
    // apart and evict each other from every cache level. A block of them at a time is copied to
    // a dense buffer (rows of blockSize), transformed there and copied back.
    if (s >= 1024 && n <= maxBlockedSize && count == s)
    {
        auto* bufInR = blockBuffer.data();
        auto* bufInI = bufInR + n * blockSize;
        auto* bufOutR = bufInI + n * blockSize;
        auto* bufOutI = bufOutR + n * blockSize;
        auto* bufOtherR = bufOutI + n * blockSize;
        auto* bufOtherI = bufOtherR + n * blockSize;
        for (int t0 = 0; t0 < count; t0 += blockSize)
        {
            for (int j = 0; j < n; ++j)
                for (int t = 0; t < blockSize; ++t)
                {
                    bufInR[j * blockSize + t] = inR[t0 + s * j + t];
                    bufInI[j * blockSize + t] = inI[t0 + s * j + t];
                }
            run<isInverse> (n, blockSize, blockSize, bufInR, bufInI, bufOutR, bufOutI, bufOtherR, bufOtherI);
            for (int k = 0; k < n; ++k)
                for (int t = 0; t < blockSize; ++t)
                {
                    outR[t0 + s * k + t] = bufOutR[k * blockSize + t];
                    outI[t0 + s * k + t] = bufOutI[k * blockSize + t];
                }
        }
        return;
    }

    // The sub-transforms of the `count` transforms: `parts` groups at `s` apart, each of `count`
    // transforms at stride parts * s, or one group when all s transforms are wanted.
    const auto runParts = [&] (int subSize, int parts, const float* fromR, const float* fromI, float* toR, float* toI,
                               float* spareR, float* spareI) {
        if (count == s)
        {
            run<isInverse> (subSize, parts * s, parts * s, fromR, fromI, toR, toI, spareR, spareI);
            return;
        }
        for (int p = 0; p < parts; ++p)
            run<isInverse> (subSize, parts * s, count, fromR + p * s, fromI + p * s, toR + p * s, toI + p * s,
                            spareR + p * s, spareI + p * s);
    };

    // Two levels at once where the interleaved transforms are many enough to fill vectors. Past
    // s = 256 a power-of-two stride puts the pass's 64 streams a multiple of 4 KiB apart, where they
    // fight over the same cache sets, which costs more than the pass over memory it saves.
    if (n >= 16 && s >= 16 && (s <= 256 || (s & (s - 1)) != 0))
    {
        const auto* w = fusedTwiddles.data() + fusedOffsets[(size_t) juce::findHighestSetBit ((juce::uint32) n)];
        if (n == 16)
        {
            radix16PassVectorised (1, s, count, inR, inI, outR, outI, w, sign);
            return;
        }
        runParts (n / 16, 16, inR, inI, otherR, otherI, outR, outI);
        radix16PassVectorised (n / 16, s, count, otherR, otherI, outR, outI, w, sign);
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
        runParts (quarter, 4, inR, inI, otherR, otherI, outR, outI);
        aR = otherR;
        aI = otherI;
    }

    static const float unitTwiddles[6] = { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f };
    const auto* w = n == 4 ? unitTwiddles : levelTwiddles.data() + levelOffsets[(size_t) juce::findHighestSetBit ((juce::uint32) n)];
    radix4Pass (quarter, s, count, aR, aI, outR, outI, w, sign);
}
} // namespace qv_dsp
