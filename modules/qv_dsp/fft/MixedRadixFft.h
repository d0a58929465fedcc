#pragma once

#include "PowerOfTwoFft.h"

#include <vector>

namespace qv_dsp
{
/** Complex FFT of size N = P * Q (P a power of two, Q odd) on split data.

    One outer stage of order Q over Q inner power-of-two transforms of size P, with dedicated
    butterflies for Q = 3 and Q = 5 and a direct DFT for any other odd order. The transform is
    a plan of steps that the caller runs in order (all at once, or spread over several calls).
    Unnormalised both ways, out of place. setSize allocates; a step never does.
*/
class MixedRadixFft
{
public:
    void setSize (int newSize);
    [[nodiscard]] int getSize() const noexcept { return innerSize * outerSize * (plan.empty() ? 0 : 1); }
    [[nodiscard]] int getNumSteps() const noexcept { return (int) plan.size(); }

    void forward (int step, const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept;
    void inverse (int step, const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept;

    /** All steps in order. */
    void forward (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept;
    void inverse (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept;

private:
    enum class StepKind
    {
        directInner,
        decimate3,
        decimate5,
        decimateAny,
        firstInner,
        furtherInner,
        twiddle,
        outer3,
        outer5,
        outerAny
    };

    struct Step
    {
        StepKind kind;
        int offset;
    };

    template <bool isInverse>
    void runStep (int step, const float* inR, const float* inI, float* outR, float* outI) noexcept;

    template <bool isInverse>
    void outer3 (float* re, float* im) noexcept;
    template <bool isInverse>
    void outer5 (float* re, float* im) noexcept;
    template <bool isInverse>
    void outerAny (float* re, float* im) noexcept;

    int innerSize = 1, outerSize = 0;
    PowerOfTwoFft inner;
    std::vector<float> scratch;                       // N real parts, then N imaginary parts
    std::vector<float> twiddleReal, twiddleImag;      // [P * (s - 1) + i] = exp(-2 pi i * i * s / N)
    std::vector<float> outerTableReal, outerTableImag; // exp(-2 pi i s / Q), any-order only
    std::vector<float> outerScratchReal, outerScratchImag;
    std::vector<Step> plan;
};
} // namespace qv_dsp
