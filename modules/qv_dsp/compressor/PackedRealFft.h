#pragma once

#include "../fft/PowerOfTwoFft.h"

#include <complex>
#include <vector>

namespace qv_dsp
{
/** Real-input FFT of a power-of-two size N >= 4 through the library's complex transform of N/2
    points: the even samples as the real parts, the odd ones as the imaginary parts, and one
    pass that splits the two. Bins 0 ... N/2, unnormalised both ways: inverse (forward (x)) =
    N * x; the inverse ignores the imaginary parts of bins 0 and N/2. setSize allocates; a
    transform never does. One object serves one thread at a time. */
class PackedRealFft
{
public:
    void setSize (int newSize);
    [[nodiscard]] int getSize() const noexcept { return size; }

    void forward (const float* time, std::complex<float>* spectrum) noexcept;
    void inverse (const std::complex<float>* spectrum, float* time) noexcept;

private:
    int size = 0;
    PowerOfTwoFft half;
    std::vector<float> twiddleReal, twiddleImag; // exp(-2 pi i k / N), k < N/2
    std::vector<float> packedReal, packedImag, spectrumReal, spectrumImag;
};
} // namespace qv_dsp
