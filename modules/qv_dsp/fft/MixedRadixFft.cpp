/*
 * Computes a complex FFT of size P * Q by splitting the input into Q interleaved sub-sequences,
 * transforming each with the power-of-two FFT, multiplying by twiddles and joining the Q results
 * with butterflies of order Q. setSize factors the size, fills the tables and writes the list of
 * steps; runStep carries out one entry of it. Data goes from the input to scratch, then to the
 * output, where the last two steps work in place. Between steps the partial result lives in
 * scratch and in the caller's output, so one object can carry only one transform at a time.
 */
#include "MixedRadixFft.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace qv_dsp
{
namespace
{
    // The passes over whole arrays, built for the baseline and for AVX2, chosen at load time.
    __attribute__ ((target_clones ("avx2", "default")))
    void multiplyByTwiddles (int count, float* __restrict re, float* __restrict im, const float* __restrict wr,
                             const float* __restrict wi, float sign) noexcept
    {
        // A complex product done in place. A sign of -1 conjugates the twiddles, so one table
        // serves both directions.
        for (int i = 0; i < count; ++i)
        {
            // Both parts are copied first because the next line overwrites re[i], which the
            // imaginary part still needs.
            const auto xr = re[i], xi = im[i], tr = wr[i], ti = sign * wi[i];
            re[i] = xr * tr - xi * ti;
            im[i] = xr * ti + xi * tr;
        }
    }

    // scratch[s * p + i] = in[i * q + s]: the q interleaved sub-sequences, one after another.
    __attribute__ ((target_clones ("avx2", "default")))
    void decimate (int p, int q, const float* __restrict in, float* __restrict out) noexcept
    {
        if (q == 3)
        {
            // Fills all three runs in one walk through the input. With p = 4 the output holds
            // inputs 0 3 6 9, then 1 4 7 10, then 2 5 8 11.
            for (int i = 0; i < p; ++i)
            {
                out[i] = in[3 * i];
                out[p + i] = in[3 * i + 1];
                out[2 * p + i] = in[3 * i + 2];
            }
            return;
        }
        for (int s = 0; s < q; ++s)
            for (int i = 0; i < p; ++i)
                out[s * p + i] = in[i * q + s];
    }

    // Order-3 DFT across three runs of p values, in place: for each i, the entries at i, p + i and
    // 2p + i become bins i, p + i and 2p + i of the full transform. The inputs must already carry
    // their twiddles. The forward inputs 0, 1, 0 give s = d = 1 and m = -0.5, hence 1, -0.5 -
    // 0.866i and -0.5 + 0.866i.
    __attribute__ ((target_clones ("avx2", "default")))
    void butterfly3 (int p, float* __restrict re, float* __restrict im, float sn) noexcept
    {
        float* __restrict r0 = re;
        float* __restrict r1 = re + p;
        float* __restrict r2 = re + 2 * p;
        float* __restrict i0 = im;
        float* __restrict i1 = im + p;
        float* __restrict i2 = im + 2 * p;
        for (int i = 0; i < p; ++i)
        {
            const auto x0r = r0[i], x0i = i0[i], x1r = r1[i], x1i = i1[i], x2r = r2[i], x2i = i2[i];
            const auto sr = x1r + x2r, si = x1i + x2i;
            const auto dr = x1r - x2r, di = x1i - x2i;
            // The factor -0.5 is cos 120 degrees, shared by outputs 1 and 2, which differ only in
            // the sign of the sine term.
            const auto mr = x0r - 0.5f * sr, mi = x0i - 0.5f * si;
            // X1 = m - i sin60 d, X2 = m + i sin60 d (forward; sn negative for the inverse)
            r0[i] = x0r + sr;
            i0[i] = x0i + si;
            r1[i] = mr + sn * di;
            i1[i] = mi - sn * dr;
            r2[i] = mr - sn * di;
            i2[i] = mi + sn * dr;
        }
    }

    // Order-5 DFT in place, laid out like butterfly3. Inputs 1 and 4, and 2 and 3, are paired into
    // sums and differences, so outputs 1 and 4 share m1 and n1, and outputs 2 and 3 share m2 and
    // n2.
    __attribute__ ((target_clones ("avx2", "default")))
    void butterfly5 (int p, float* __restrict re, float* __restrict im, float s1, float s2) noexcept
    {
        constexpr float c1 = 0.309017f, c2 = -0.809017f;
        float* __restrict r0 = re;
        float* __restrict r1 = re + p;
        float* __restrict r2 = re + 2 * p;
        float* __restrict r3 = re + 3 * p;
        float* __restrict r4 = re + 4 * p;
        float* __restrict i0 = im;
        float* __restrict i1 = im + p;
        float* __restrict i2 = im + 2 * p;
        float* __restrict i3 = im + 3 * p;
        float* __restrict i4 = im + 4 * p;
        for (int i = 0; i < p; ++i)
        {
            const auto x0r = r0[i], x0i = i0[i];
            const auto a1r = r1[i] + r4[i], a1i = i1[i] + i4[i], b1r = r1[i] - r4[i], b1i = i1[i] - i4[i];
            const auto a2r = r2[i] + r3[i], a2i = i2[i] + i3[i], b2r = r2[i] - r3[i], b2i = i2[i] - i3[i];
            const auto m1r = x0r + c1 * a1r + c2 * a2r, m1i = x0i + c1 * a1i + c2 * a2i;
            // The cosines swap places for output 2: input 2 turns by 4 * 72 = 288 degrees, whose
            // cosine is that of 72. Its sine is the negative one, hence the minus in n2.
            const auto m2r = x0r + c2 * a1r + c1 * a2r, m2i = x0i + c2 * a1i + c1 * a2i;
            // forward: X1 = m1 - i (s1 b1 + s2 b2), X2 = m2 - i (s2 b1 - s1 b2)
            const auto n1r = s1 * b1r + s2 * b2r, n1i = s1 * b1i + s2 * b2i;
            const auto n2r = s2 * b1r - s1 * b2r, n2i = s2 * b1i - s1 * b2i;
            r0[i] = x0r + a1r + a2r;
            i0[i] = x0i + a1i + a2i;
            r1[i] = m1r + n1i;
            i1[i] = m1i - n1r;
            r4[i] = m1r - n1i;
            i4[i] = m1i + n1r;
            r2[i] = m2r + n2i;
            i2[i] = m2i - n2r;
            r3[i] = m2r - n2i;
            i3[i] = m2i + n2r;
        }
    }
} // namespace

// Rebuilds everything for a new size, so it must not be called between the steps of a transform.
// Size 0 leaves the plan empty, which makes getSize return 0 and every transform do nothing.
void MixedRadixFft::setSize (int newSize)
{
    jassert (newSize >= 0);
    plan.clear();
    outerTableReal.clear();
    outerTableImag.clear();
    outerScratchReal.clear();
    outerScratchImag.clear();
    innerSize = 1;
    outerSize = juce::jmax (0, newSize);

    if (outerSize == 0)
        return;

    // Moves all factors of two into innerSize and leaves outerSize odd: 48 becomes 16 * 3, 480
    // becomes 32 * 15, and 64 becomes 64 * 1.
    while (outerSize % 2 == 0 && (outerSize > 1 || innerSize < 32))
    {
        innerSize *= 2;
        outerSize /= 2;
    }

    const auto n = (size_t) innerSize * (size_t) outerSize;
    scratch.assign (2 * n, 0.0f);
    inner.setSize (innerSize);

    const auto numTwiddles = (size_t) innerSize * (size_t) juce::jmax (0, outerSize - 1);
    twiddleReal.resize (numTwiddles);
    twiddleImag.resize (numTwiddles);
    // Sub-sequence 0 is left out because its twiddles are all 1, hence the s - 1 in the index. For
    // 12 = 4 * 3, s = 2 and i = 3 land at index 7 with angle -2 pi * 6 / 12, a factor of -1.
    for (int s = 1; s < outerSize; ++s)
        for (int i = 0; i < innerSize; ++i)
        {
            const auto angle = -2.0 * juce::MathConstants<double>::pi * (double) i * (double) s / (double) n;
            twiddleReal[(size_t) (innerSize * (s - 1) + i)] = (float) std::cos (angle);
            twiddleImag[(size_t) (innerSize * (s - 1) + i)] = (float) std::sin (angle);
        }

    // A pure power of two needs no outer stage, so the inner transform goes straight from input to
    // output in one step.
    if (outerSize <= 1)
    {
        plan.push_back ({ StepKind::directInner, 0 });
        return;
    }

    const auto decimation = outerSize == 3 ? StepKind::decimate3 : outerSize == 5 ? StepKind::decimate5 : StepKind::decimateAny;
    const auto outer = outerSize == 3 ? StepKind::outer3 : outerSize == 5 ? StepKind::outer5 : StepKind::outerAny;

    // The order matters, as each stage consumes the one before. The plan has outerSize + 3 steps:
    // size 48 gives a decimation, inner transforms at offsets 0, 16 and 32, the twiddles and the
    // outer butterfly.
    plan.push_back ({ decimation, 0 });
    plan.push_back ({ StepKind::firstInner, 0 });
    for (int s = 1; s < outerSize; ++s)
        plan.push_back ({ StepKind::furtherInner, s * innerSize });
    plan.push_back ({ StepKind::twiddle, 0 });
    plan.push_back ({ outer, 0 });

    if (outer == StepKind::outerAny)
    {
        outerTableReal.resize ((size_t) outerSize);
        outerTableImag.resize ((size_t) outerSize);
        for (int s = 0; s < outerSize; ++s)
        {
            const auto angle = -2.0 * juce::MathConstants<double>::pi * (double) s / (double) outerSize;
            outerTableReal[(size_t) s] = (float) std::cos (angle);
            outerTableImag[(size_t) s] = (float) std::sin (angle);
        }
        outerScratchReal.resize ((size_t) outerSize);
        outerScratchImag.resize ((size_t) outerSize);
    }
}

// Runs a single step. The caller goes through 0 to getNumSteps() - 1 in order, with the same
// output arrays and the same direction throughout, and leaves the output alone in between.
void MixedRadixFft::forward (int step, const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept
{
    runStep<false> (step, inReal, inImag, outReal, outImag);
}

void MixedRadixFft::inverse (int step, const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept
{
    runStep<true> (step, inReal, inImag, outReal, outImag);
}

void MixedRadixFft::forward (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept
{
    for (int step = 0; step < getNumSteps(); ++step)
        runStep<false> (step, inReal, inImag, outReal, outImag);
}

void MixedRadixFft::inverse (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept
{
    for (int step = 0; step < getNumSteps(); ++step)
        runStep<true> (step, inReal, inImag, outReal, outImag);
}

template <bool isInverse>
void MixedRadixFft::runStep (int stepIndex, const float* inR, const float* inI, float* outR, float* outI) noexcept
{
    // Also covers an empty plan, where no index is valid.
    if (stepIndex < 0 || stepIndex >= getNumSteps())
        return;

    const auto step = plan[(size_t) stepIndex];
    const auto n = innerSize * outerSize;
    auto* scratchR = scratch.data();
    auto* scratchI = scratch.data() + n;

    switch (step.kind)
    {
        case StepKind::directInner:
            if constexpr (isInverse)
                inner.inverse (inR, inI, outR, outI);
            else
                inner.forward (inR, inI, outR, outI);
            break;

        case StepKind::decimate3:
        case StepKind::decimate5:
        case StepKind::decimateAny:
            // The input is read here for the last time; later steps use only scratch and the
            // output.
            decimate (innerSize, outerSize, inR, scratchR);
            decimate (innerSize, outerSize, inI, scratchI);
            break;

        case StepKind::firstInner:
        case StepKind::furtherInner:
        {
            // The offset s * innerSize selects the same run in scratch and in the output, so the
            // inner transforms do not depend on each other.
            const auto o = step.offset;
            if constexpr (isInverse)
                inner.inverse (scratchR + o, scratchI + o, outR + o, outI + o);
            else
                inner.forward (scratchR + o, scratchI + o, outR + o, outI + o);
            break;
        }

        case StepKind::twiddle:
            for (int s = 1; s < outerSize; ++s)
                multiplyByTwiddles (innerSize, outR + s * innerSize, outI + s * innerSize, twiddleReal.data() + innerSize * (s - 1),
                                    twiddleImag.data() + innerSize * (s - 1), isInverse ? -1.0f : 1.0f);
            break;

        case StepKind::outer3: outer3<isInverse> (outR, outI); break;
        case StepKind::outer5: outer5<isInverse> (outR, outI); break;
        case StepKind::outerAny: outerAny<isInverse> (outR, outI); break;
    }
}

// Negating the sine turns the butterfly into its conjugate for the inverse; the cosine part is the
// same both ways.
template <bool isInverse>
void MixedRadixFft::outer3 (float* re, float* im) noexcept
{
    constexpr float sin60 = 0.8660254f;
    butterfly3 (innerSize, re, im, isInverse ? -sin60 : sin60);
}

// Both sines change sign together for the inverse, while the cosines inside butterfly5 stay as
// they are.
template <bool isInverse>
void MixedRadixFft::outer5 (float* re, float* im) noexcept
{
    constexpr float sin72 = 0.9510565f, sin144 = 0.5877852f;
    butterfly5 (innerSize, re, im, isInverse ? -sin72 : sin72, isInverse ? -sin144 : sin144);
}

// Direct DFT of order q for each of the p columns, which costs about p * q * q complex products,
// so a large odd factor dominates the run time.
template <bool isInverse>
void MixedRadixFft::outerAny (float* re, float* im) noexcept
{
    const auto p = innerSize;
    const auto q = outerSize;
    const auto sign = isInverse ? -1.0f : 1.0f;

    for (int i = 0; i < p; ++i)
    {
        for (int t = 0; t < q; ++t)
        {
            float accR = 0.0f, accI = 0.0f;
            for (int s = 0; s < q; ++s)
            {
                // The table covers one full turn, so the exponent wraps modulo q: with q = 7, s =
                // 3 and t = 5 give 15, which is entry 1.
                const auto idx = (size_t) ((s * t) % q);
                const auto wr = outerTableReal[idx], wi = sign * outerTableImag[idx];
                const auto xr = re[i + s * p], xi = im[i + s * p];
                accR += xr * wr - xi * wi;
                accI += xr * wi + xi * wr;
            }
            outerScratchReal[(size_t) t] = accR;
            outerScratchImag[(size_t) t] = accI;
        }
        // Results are written back only once the whole column is done, since every output needs
        // all q inputs.
        for (int t = 0; t < q; ++t)
        {
            re[i + t * p] = outerScratchReal[(size_t) t];
            im[i + t * p] = outerScratchImag[(size_t) t];
        }
    }
}
} // namespace qv_dsp
