#pragma once

#include "MixedRadixFft.h"

#include <complex>
#include <vector>

namespace qv_dsp
{
/** Real-input FFT of even size N with N/2 bins half a bin above the usual ones:
    Y[k] = sum_m x[m] exp(-2 pi i (k + 1/2) m / N), k < N/2. No DC and no Nyquist bin,
    no packing; inverse (forward (x)) = N * x.

    Built on a MixedRadixFft of size N/2: a pre-rotation step, the inner plan, a combination
    step. setSize allocates; a transform never does.
*/
class HalfBinRealFft
{
public:
    void setSize (int newSize);
    [[nodiscard]] int getSize() const noexcept { return size; }
    [[nodiscard]] int getNumSteps() const noexcept { return size > 0 ? inner.getNumSteps() + 2 : 0; }

    void forward (int step, const float* time, std::complex<float>* spectrum) noexcept;
    void inverse (int step, const std::complex<float>* spectrum, float* time) noexcept;

    /** All steps in order. */
    void forward (const float* time, std::complex<float>* spectrum) noexcept;
    void inverse (const std::complex<float>* spectrum, float* time) noexcept;

private:
    int size = 0;
    MixedRadixFft inner;
    std::vector<float> bufferA, bufferB;          // split halves of N/2 each
    std::vector<std::complex<float>> rotation;    // exp(-2 pi i n / N), n < N/2
    std::vector<std::complex<float>> combination; // exp(i (-2 pi (k + 1/2) / N - pi / 2)), k <= N/4
};
} // namespace qv_dsp
