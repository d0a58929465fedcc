#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <qv_util/misc/RecentValues.h>

namespace qv_dsp
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    /** Tables made once per size and shared by every transform of that size: a million-point
        transform's tables cost several transforms' time to compute. The latest few sizes stay
        even when no transform uses them, so that transforms made again and again find them;
        transforms of one size made at the same moment wait for one set of tables. */
    template <typename Tables>
    std::shared_ptr<const Tables> sharedTables (int size)
    {
        static qv_util::RecentValues<int, Tables> recent (8);
        return recent.get (size, [size] { return std::make_shared<const Tables> (size); });
    }
} // namespace

/** exp(-2 pi i k / N), k < N / 2, for the even-size split of a real transform. */
struct RealFft::Split
{
    explicit Split (int transformSize)
    {
        const auto points = transformSize / 2;
        splitR.resize ((size_t) points);
        splitI.resize ((size_t) points);

        for (int k = 0; k < points; ++k)
        {
            const auto angle = -twoPi * (double) k / (double) transformSize;
            splitR[(size_t) k] = (float) std::cos (angle);
            splitI[(size_t) k] = (float) std::sin (angle);
        }
    }

    std::vector<float> splitR, splitI;
};

/** Self-sorting (Stockham) complex FFT on split data, one pass per factor. A pass of radix R
    over the current length n = R * m at stride s reads a_t = x[q + s (p + t m)] and writes
    y[q + s (R p + u)] = DFT_R (a)[u] * exp(-2 pi i p u / n): natural order at the end. */
class RealFft::Complex
{
public:
    struct Stage
    {
        int radix, m, s;
        size_t twiddleOffset, rootOffset;
    };

    /** The passes of one size with their twiddles and roots. */
    struct Tables
    {
        explicit Tables (int transformSize)
        {
            std::vector<int> radices;
            auto rest = transformSize;
            while (rest % 4 == 0)
            {
                radices.push_back (4);
                rest /= 4;
            }
            for (int f = 2; rest > 1; ++f)
                while (rest % f == 0)
                {
                    radices.push_back (f);
                    rest /= f;
                }

            int length = transformSize, stride = 1;
            for (const auto r : radices)
            {
                const auto m = length / r;
                Stage stage { r, m, stride, twiddleR.size(), rootR.size() };
                for (int u = 1; u < r; ++u)
                    for (int p = 0; p < m; ++p)
                    {
                        const auto angle = -twoPi * (double) ((long long) p * u) / (double) length;
                        twiddleR.push_back ((float) std::cos (angle));
                        twiddleI.push_back ((float) std::sin (angle));
                    }
                if (r > 5)
                {
                    for (int j = 0; j < r; ++j)
                    {
                        const auto angle = -twoPi * (double) j / (double) r;
                        rootR.push_back ((float) std::cos (angle));
                        rootI.push_back ((float) std::sin (angle));
                    }
                    maxGenericStride = std::max (maxGenericStride, stride);
                }
                stages.push_back (stage);
                length = m;
                stride *= r;
            }
        }

        std::vector<Stage> stages;
        std::vector<float> twiddleR, twiddleI; // per stage: [(u - 1) * m + p] = exp(-2 pi i p u / n)
        std::vector<float> rootR, rootI;       // per generic stage: exp(-2 pi i j / R)
        int maxGenericStride = 1;
    };

    void setSize (int newSize)
    {
        n = newSize;
        tables = sharedTables<Tables> (n);
        genericR.assign ((size_t) tables->maxGenericStride, 0.0f);
        genericI.assign ((size_t) tables->maxGenericStride, 0.0f);
    }

    /** In place on the n values of (re, im). The passes write by turns into `scratch` (2n
        values: the real parts, then the imaginary parts) and back into (re, im); when their
        count is odd, the last one's values are copied back from `scratch`. */
    void run (bool isInverse, float* re, float* im, float* scratch) noexcept
    {
        const auto& stages = tables->stages;
        const float* srcR = re;
        const float* srcI = im;
        const auto count = stages.size();

        for (size_t i = 0; i < count; ++i)
        {
            float* dstR = i % 2 == 0 ? scratch : re;
            float* dstI = i % 2 == 0 ? scratch + n : im;
            const auto& st = stages[i];
            const auto* wr = tables->twiddleR.data() + st.twiddleOffset;
            const auto* wi = tables->twiddleI.data() + st.twiddleOffset;
            const auto sign = isInverse ? -1.0f : 1.0f;

            switch (st.radix)
            {
                case 2: pass2 (st.m, st.s, srcR, srcI, dstR, dstI, wr, wi, sign); break;
                case 3: pass3 (st.m, st.s, srcR, srcI, dstR, dstI, wr, wi, sign); break;
                case 4: pass4 (st.m, st.s, srcR, srcI, dstR, dstI, wr, wi, sign); break;
                case 5: pass5 (st.m, st.s, srcR, srcI, dstR, dstI, wr, wi, sign); break;
                default:
                    passAny (st.radix, st.m, st.s, srcR, srcI, dstR, dstI, wr, wi, tables->rootR.data() + st.rootOffset,
                             tables->rootI.data() + st.rootOffset, genericR.data(), genericI.data(), sign);
                    break;
            }

            srcR = dstR;
            srcI = dstI;
        }

        if (count % 2 == 1)
        {
            std::copy (scratch, scratch + n, re);
            std::copy (scratch + n, scratch + 2 * n, im);
        }
    }

private:
    // The butterflies: `sign` is -1 for the inverse, which conjugates every root and twiddle.
    __attribute__ ((target_clones ("avx2", "default")))
    static void pass2 (int m, int s, const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
                       float* __restrict yi, const float* __restrict wr, const float* __restrict wi, float sign) noexcept
    {
        for (int p = 0; p < m; ++p)
        {
            const auto w1r = wr[p], w1i = sign * wi[p];
            for (int q = 0; q < s; ++q)
            {
                const auto a0r = xr[q + s * p], a0i = xi[q + s * p];
                const auto a1r = xr[q + s * (p + m)], a1i = xi[q + s * (p + m)];
                const auto dr = a0r - a1r, di = a0i - a1i;
                yr[q + s * (2 * p)] = a0r + a1r;
                yi[q + s * (2 * p)] = a0i + a1i;
                yr[q + s * (2 * p + 1)] = dr * w1r - di * w1i;
                yi[q + s * (2 * p + 1)] = dr * w1i + di * w1r;
            }
        }
    }

    __attribute__ ((target_clones ("avx2", "default")))
    static void pass3 (int m, int s, const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
                       float* __restrict yi, const float* __restrict wr, const float* __restrict wi, float sign) noexcept
    {
        const auto sn = sign * 0.8660254f;
        for (int p = 0; p < m; ++p)
        {
            const auto w1r = wr[p], w1i = sign * wi[p];
            const auto w2r = wr[m + p], w2i = sign * wi[m + p];
            for (int q = 0; q < s; ++q)
            {
                const auto a0r = xr[q + s * p], a0i = xi[q + s * p];
                const auto a1r = xr[q + s * (p + m)], a1i = xi[q + s * (p + m)];
                const auto a2r = xr[q + s * (p + 2 * m)], a2i = xi[q + s * (p + 2 * m)];
                const auto sr = a1r + a2r, si = a1i + a2i;
                const auto dr = a1r - a2r, di = a1i - a2i;
                const auto cr = a0r - 0.5f * sr, ci = a0i - 0.5f * si;
                // X1 = c - i sin60 d, X2 = c + i sin60 d
                const auto b1r = cr + sn * di, b1i = ci - sn * dr;
                const auto b2r = cr - sn * di, b2i = ci + sn * dr;
                const auto o = q + s * (3 * p);
                yr[o] = a0r + sr;
                yi[o] = a0i + si;
                yr[o + s] = b1r * w1r - b1i * w1i;
                yi[o + s] = b1r * w1i + b1i * w1r;
                yr[o + 2 * s] = b2r * w2r - b2i * w2i;
                yi[o + 2 * s] = b2r * w2i + b2i * w2r;
            }
        }
    }

    static constexpr int lanes = 8;
    typedef float Lanes __attribute__ ((vector_size (lanes * sizeof (float))));

    // By reference: a vector passed by value would take another calling convention in the
    // clone built without AVX.
    template <typename V>
    static inline void load (V& v, const float* from) noexcept
    {
        std::memcpy (&v, from, sizeof (V));
    }

    template <typename V>
    static inline void store (float* to, const V& v) noexcept
    {
        std::memcpy (to, &v, sizeof (V));
    }

    /** The radix-4 butterfly at q of rows of s values, on one value or on a vector of them. */
    template <typename V>
    static inline void butterfly4Rows (int q, const float* x0r, const float* x1r, const float* x2r, const float* x3r,
                                       const float* x0i, const float* x1i, const float* x2i, const float* x3i, float* y0r, float* y1r,
                                       float* y2r, float* y3r, float* y0i, float* y1i, float* y2i, float* y3i, float w1r, float w1i,
                                       float w2r, float w2i, float w3r, float w3i, float sign) noexcept
    {
        V a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i;
        load (a0r, x0r + q);
        load (a0i, x0i + q);
        load (a1r, x1r + q);
        load (a1i, x1i + q);
        load (a2r, x2r + q);
        load (a2i, x2i + q);
        load (a3r, x3r + q);
        load (a3i, x3i + q);
        const V t0r = a0r + a2r, t0i = a0i + a2i;
        const V t1r = a0r - a2r, t1i = a0i - a2i;
        const V t2r = a1r + a3r, t2i = a1i + a3i;
        const V t3r = sign * (a1r - a3r), t3i = sign * (a1i - a3i);
        // X1 = t1 - i t3, X3 = t1 + i t3 (forward)
        const V b1r = t1r + t3i, b1i = t1i - t3r;
        const V b2r = t0r - t2r, b2i = t0i - t2i;
        const V b3r = t1r - t3i, b3i = t1i + t3r;
        store (y0r + q, V (t0r + t2r));
        store (y0i + q, V (t0i + t2i));
        store (y1r + q, V (b1r * w1r - b1i * w1i));
        store (y1i + q, V (b1r * w1i + b1i * w1r));
        store (y2r + q, V (b2r * w2r - b2i * w2i));
        store (y2i + q, V (b2r * w2i + b2i * w2r));
        store (y3r + q, V (b3r * w3r - b3i * w3i));
        store (y3i + q, V (b3r * w3i + b3i * w3r));
    }

    /** One radix-4 butterfly on lanes: the same operations for each lane, in the same order. */
    template <typename Load, typename Store>
    static inline void butterfly4 (const Load& a, const Store& y, float w1r, float w1i, float w2r, float w2i, float w3r, float w3i,
                                   float sign) noexcept
    {
        float ar[4], ai[4];
        a (ar, ai);
        const auto t0r = ar[0] + ar[2], t0i = ai[0] + ai[2];
        const auto t1r = ar[0] - ar[2], t1i = ai[0] - ai[2];
        const auto t2r = ar[1] + ar[3], t2i = ai[1] + ai[3];
        const auto t3r = sign * (ar[1] - ar[3]), t3i = sign * (ai[1] - ai[3]);
        // X1 = t1 - i t3, X3 = t1 + i t3 (forward)
        const auto b1r = t1r + t3i, b1i = t1i - t3r;
        const auto b2r = t0r - t2r, b2i = t0i - t2i;
        const auto b3r = t1r - t3i, b3i = t1i + t3r;
        y (0, t0r + t2r, t0i + t2i);
        y (1, b1r * w1r - b1i * w1i, b1r * w1i + b1i * w1r);
        y (2, b2r * w2r - b2i * w2i, b2r * w2i + b2i * w2r);
        y (3, b3r * w3r - b3i * w3i, b3r * w3i + b3i * w3r);
    }

    // Each p's four inputs and four outputs are rows of s values, walked by plain pointers so
    // that the loop over q runs on vectors; at s = 1 (the first pass) the loop over p does.
    __attribute__ ((target_clones ("avx2", "default")))
    static void pass4 (int m, int s, const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
                       float* __restrict yi, const float* __restrict wr, const float* __restrict wi, float sign) noexcept
    {
        if (s == 1)
        {
            for (int p = 0; p < m; ++p)
                butterfly4 ([&] (float* ar, float* ai)
                            {
                                for (int t = 0; t < 4; ++t)
                                {
                                    ar[t] = xr[p + t * m];
                                    ai[t] = xi[p + t * m];
                                }
                            },
                            [&] (int u, float r, float i)
                            {
                                yr[4 * p + u] = r;
                                yi[4 * p + u] = i;
                            },
                            wr[p], sign * wi[p], wr[m + p], sign * wi[m + p], wr[2 * m + p], sign * wi[2 * m + p], sign);
            return;
        }

        for (int p = 0; p < m; ++p)
        {
            const auto w1r = wr[p], w1i = sign * wi[p];
            const auto w2r = wr[m + p], w2i = sign * wi[m + p];
            const auto w3r = wr[2 * m + p], w3i = sign * wi[2 * m + p];
            const auto in = (size_t) s * (size_t) p, rowIn = (size_t) s * (size_t) m;
            const auto out = (size_t) s * (size_t) (4 * p), rowOut = (size_t) s;
            const float* __restrict x0r = xr + in;
            const float* __restrict x1r = x0r + rowIn;
            const float* __restrict x2r = x1r + rowIn;
            const float* __restrict x3r = x2r + rowIn;
            const float* __restrict x0i = xi + in;
            const float* __restrict x1i = x0i + rowIn;
            const float* __restrict x2i = x1i + rowIn;
            const float* __restrict x3i = x2i + rowIn;
            float* __restrict y0r = yr + out;
            float* __restrict y1r = y0r + rowOut;
            float* __restrict y2r = y1r + rowOut;
            float* __restrict y3r = y2r + rowOut;
            float* __restrict y0i = yi + out;
            float* __restrict y1i = y0i + rowOut;
            float* __restrict y2i = y1i + rowOut;
            float* __restrict y3i = y2i + rowOut;

            // Eight values of q at a time, then one by one: the same operations either way.
            int q = 0;
            for (; q + lanes <= s; q += lanes)
                butterfly4Rows<Lanes> (q, x0r, x1r, x2r, x3r, x0i, x1i, x2i, x3i, y0r, y1r, y2r, y3r, y0i, y1i, y2i, y3i, w1r, w1i,
                                       w2r, w2i, w3r, w3i, sign);
            for (; q < s; ++q)
                butterfly4Rows<float> (q, x0r, x1r, x2r, x3r, x0i, x1i, x2i, x3i, y0r, y1r, y2r, y3r, y0i, y1i, y2i, y3i, w1r, w1i,
                                       w2r, w2i, w3r, w3i, sign);
        }
    }

    __attribute__ ((target_clones ("avx2", "default")))
    static void pass5 (int m, int s, const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
                       float* __restrict yi, const float* __restrict wr, const float* __restrict wi, float sign) noexcept
    {
        constexpr float c1 = 0.309016994f, c2 = -0.809016994f;
        const auto s1 = sign * 0.951056516f, s2 = sign * 0.587785252f;
        for (int p = 0; p < m; ++p)
        {
            const auto w1r = wr[p], w1i = sign * wi[p];
            const auto w2r = wr[m + p], w2i = sign * wi[m + p];
            const auto w3r = wr[2 * m + p], w3i = sign * wi[2 * m + p];
            const auto w4r = wr[3 * m + p], w4i = sign * wi[3 * m + p];
            for (int q = 0; q < s; ++q)
            {
                const auto a0r = xr[q + s * p], a0i = xi[q + s * p];
                const auto a1r = xr[q + s * (p + m)], a1i = xi[q + s * (p + m)];
                const auto a2r = xr[q + s * (p + 2 * m)], a2i = xi[q + s * (p + 2 * m)];
                const auto a3r = xr[q + s * (p + 3 * m)], a3i = xi[q + s * (p + 3 * m)];
                const auto a4r = xr[q + s * (p + 4 * m)], a4i = xi[q + s * (p + 4 * m)];
                const auto e1r = a1r + a4r, e1i = a1i + a4i, d1r = a1r - a4r, d1i = a1i - a4i;
                const auto e2r = a2r + a3r, e2i = a2i + a3i, d2r = a2r - a3r, d2i = a2i - a3i;
                const auto m1r = a0r + c1 * e1r + c2 * e2r, m1i = a0i + c1 * e1i + c2 * e2i;
                const auto m2r = a0r + c2 * e1r + c1 * e2r, m2i = a0i + c2 * e1i + c1 * e2i;
                // X1 = m1 - i n1, X4 = m1 + i n1, X2 = m2 - i n2, X3 = m2 + i n2 (forward)
                const auto n1r = s1 * d1r + s2 * d2r, n1i = s1 * d1i + s2 * d2i;
                const auto n2r = s2 * d1r - s1 * d2r, n2i = s2 * d1i - s1 * d2i;
                const auto b1r = m1r + n1i, b1i = m1i - n1r;
                const auto b4r = m1r - n1i, b4i = m1i + n1r;
                const auto b2r = m2r + n2i, b2i = m2i - n2r;
                const auto b3r = m2r - n2i, b3i = m2i + n2r;
                const auto o = q + s * (5 * p);
                yr[o] = a0r + e1r + e2r;
                yi[o] = a0i + e1i + e2i;
                yr[o + s] = b1r * w1r - b1i * w1i;
                yi[o + s] = b1r * w1i + b1i * w1r;
                yr[o + 2 * s] = b2r * w2r - b2i * w2i;
                yi[o + 2 * s] = b2r * w2i + b2i * w2r;
                yr[o + 3 * s] = b3r * w3r - b3i * w3i;
                yi[o + 3 * s] = b3r * w3i + b3i * w3r;
                yr[o + 4 * s] = b4r * w4r - b4i * w4i;
                yi[o + 4 * s] = b4r * w4i + b4i * w4r;
            }
        }
    }

    // A radix without butterflies of its own: the DFT of each output u is summed over t in
    // order, for all q of a p at once, so that the loop over q runs on vectors.
    __attribute__ ((target_clones ("avx2", "default")))
    static void passAny (int r, int m, int s, const float* __restrict xr, const float* __restrict xi, float* __restrict yr,
                         float* __restrict yi, const float* __restrict wr, const float* __restrict wi, const float* __restrict rr,
                         const float* __restrict ri, float* __restrict accR, float* __restrict accI, float sign) noexcept
    {
        for (int p = 0; p < m; ++p)
            for (int u = 0; u < r; ++u)
            {
                std::fill (accR, accR + s, 0.0f);
                std::fill (accI, accI + s, 0.0f);

                for (int t = 0, j = 0; t < r; ++t, j = (j + u) % r)
                {
                    const auto cr = rr[j], ci = sign * ri[j];
                    const auto* ar = xr + s * (p + t * m);
                    const auto* ai = xi + s * (p + t * m);

                    for (int q = 0; q < s; ++q)
                    {
                        accR[q] += ar[q] * cr - ai[q] * ci;
                        accI[q] += ar[q] * ci + ai[q] * cr;
                    }
                }

                auto* outR = yr + s * (r * p + u);
                auto* outI = yi + s * (r * p + u);

                if (u == 0)
                {
                    std::copy (accR, accR + s, outR);
                    std::copy (accI, accI + s, outI);
                    continue;
                }

                const auto w1r = wr[(u - 1) * m + p], w1i = sign * wi[(u - 1) * m + p];

                for (int q = 0; q < s; ++q)
                {
                    outR[q] = accR[q] * w1r - accI[q] * w1i;
                    outI[q] = accR[q] * w1i + accI[q] * w1r;
                }
            }
    }

    int n = 0;
    std::shared_ptr<const Tables> tables;
    std::vector<float> genericR, genericI; // a generic pass's sums for one p and u, over q
};

RealFft::RealFft() = default;
RealFft::RealFft (int newSize) { setSize (newSize); }
RealFft::~RealFft() = default;
RealFft::RealFft (RealFft&&) noexcept = default;
RealFft& RealFft::operator= (RealFft&&) noexcept = default;

void RealFft::setSize (int newSize)
{
    size = std::max (0, newSize);
    if (core == nullptr)
        core = std::make_unique<Complex>();

    const auto even = size % 2 == 0;
    const auto points = even ? size / 2 : size;
    core->setSize (points);
    // An even size's passes work in the caller's output, which is large enough and written
    // whole afterwards; an odd size's output is too small for them.
    oddScratch.assign (even ? 0 : 2 * (size_t) points, 0.0f);
    bufferR.assign ((size_t) points, 0.0f);
    bufferI.assign ((size_t) points, 0.0f);

    split = even ? sharedTables<Split> (size) : nullptr;
}

void RealFft::forward (const float* time, std::complex<float>* spectrum) noexcept
{
    if (size <= 0)
        return;

    if (size % 2 != 0)
    {
        std::copy (time, time + size, bufferR.begin());
        std::fill (bufferI.begin(), bufferI.end(), 0.0f);
        core->run (false, bufferR.data(), bufferI.data(), oddScratch.data());
        for (int k = 0; k < getNumBins(); ++k)
            spectrum[k] = { bufferR[(size_t) k], bufferI[(size_t) k] };
        return;
    }

    // z[k] = x[2k] + i x[2k + 1]; Z's even and odd halves give X. The samples are all read
    // before the spectrum is first written, so the two may be one buffer.
    const auto h = size / 2;
    for (int k = 0; k < h; ++k)
    {
        bufferR[(size_t) k] = time[2 * k];
        bufferI[(size_t) k] = time[2 * k + 1];
    }
    // The spectrum (h + 1 complex values) holds the passes' 2h values until it is filled.
    core->run (false, bufferR.data(), bufferI.data(), reinterpret_cast<float*> (spectrum));

    spectrum[0] = { bufferR[0] + bufferI[0], 0.0f };
    spectrum[h] = { bufferR[0] - bufferI[0], 0.0f };
    for (int k = 1; k < h; ++k)
    {
        // e = Z[k] + conj Z[h - k], d = Z[k] - conj Z[h - k]; X[k] = (e - i w^k d) / 2
        const auto zr = bufferR[(size_t) k], zi = bufferI[(size_t) k];
        const auto cr = bufferR[(size_t) (h - k)], ci = -bufferI[(size_t) (h - k)];
        const auto er = zr + cr, ei = zi + ci, dr = zr - cr, di = zi - ci;
        const auto wr = split->splitR[(size_t) k], wi = split->splitI[(size_t) k];
        const auto tr = dr * wr - di * wi, ti = dr * wi + di * wr;
        spectrum[k] = { 0.5f * (er + ti), 0.5f * (ei - tr) };
    }
}

void RealFft::inverse (const std::complex<float>* spectrum, float* time) noexcept
{
    if (size <= 0)
        return;

    if (size % 2 != 0)
    {
        bufferR[0] = spectrum[0].real();
        bufferI[0] = 0.0f;
        for (int k = 1; k < getNumBins(); ++k)
        {
            bufferR[(size_t) k] = spectrum[k].real();
            bufferI[(size_t) k] = spectrum[k].imag();
            bufferR[(size_t) (size - k)] = spectrum[k].real();
            bufferI[(size_t) (size - k)] = -spectrum[k].imag();
        }
        core->run (true, bufferR.data(), bufferI.data(), oddScratch.data());
        std::copy (bufferR.begin(), bufferR.end(), time);
        return;
    }

    // Z[k] = e + i w^-k d with e = X[k] + conj X[h - k], d = X[k] - conj X[h - k]; bins 0 and h
    // real. The spectrum is all read before the time signal is first written, so the two may
    // be one buffer.
    const auto h = size / 2;
    bufferR[0] = spectrum[0].real() + spectrum[h].real();
    bufferI[0] = spectrum[0].real() - spectrum[h].real();
    for (int k = 1; k < h; ++k)
    {
        const auto xr = spectrum[k].real(), xi = spectrum[k].imag();
        const auto cr = spectrum[h - k].real(), ci = -spectrum[h - k].imag();
        const auto er = xr + cr, ei = xi + ci, dr = xr - cr, di = xi - ci;
        const auto wr = split->splitR[(size_t) k], wi = -split->splitI[(size_t) k];
        const auto tr = dr * wr - di * wi, ti = dr * wi + di * wr;
        bufferR[(size_t) k] = er - ti;
        bufferI[(size_t) k] = ei + tr;
    }
    // The time signal (2h values) holds the passes' values until it is filled.
    core->run (true, bufferR.data(), bufferI.data(), time);

    for (int k = 0; k < h; ++k)
    {
        time[2 * k] = bufferR[(size_t) k];
        time[2 * k + 1] = bufferI[(size_t) k];
    }
}
} // namespace qv_dsp
