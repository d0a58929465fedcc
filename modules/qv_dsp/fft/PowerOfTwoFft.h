#pragma once

#include <vector>

namespace qv_dsp
{
/** Complex FFT of power-of-two size on split (real array, imaginary array) data.

    Unnormalised both ways, out of place: inverse (forward (x)) = size * x. A recursive
    radix-4 decimation in time that lands in natural order, alternating between the output
    and a scratch array instead of a bit-reversal pass. setSize allocates; a transform never does.
*/
class PowerOfTwoFft
{
public:
    void setSize (int newSize);
    [[nodiscard]] int getSize() const noexcept { return size; }

    void forward (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept;
    void inverse (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept;

private:
    template <bool isInverse>
    void run (int n, int stride, const float* inR, const float* inI,
              float* outR, float* outI, float* otherR, float* otherI) noexcept;

    int size = 0;
    std::vector<float> twiddleReal, twiddleImag; // 3n/4 entries, exp(-2 pi i k / n)
    std::vector<float> scratchReal, scratchImag;
};
} // namespace qv_dsp
