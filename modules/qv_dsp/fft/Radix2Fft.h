#pragma once

#include <complex>
#include <vector>

namespace qv_dsp
{
/** Complex FFT of power-of-two size M in double precision, in place on M interleaved complex
    values: an iterative decimation in time (bit-reversal permutation, then stages of size 2,
    4, ... M). Unnormalised both ways: perform (perform (x, false), true) = M * x.

    The constructor allocates; perform never does.
*/
class Radix2Fft
{
public:
    explicit Radix2Fft (int newSize);

    [[nodiscard]] int getSize() const noexcept { return size; }

    void perform (std::complex<double>* data, bool inverse) const noexcept;

    /** perform on data already in bit-reversed order (placed there by `reversed`): a caller
        that fills the array anyway saves the permutation's swaps. */
    void performOnReversed (std::complex<double>* data, bool inverse) const noexcept;
    [[nodiscard]] int reversed (int index) const noexcept { return bitReversed[(size_t) index]; }

private:
    template <bool isInverse>
    void butterflies (std::complex<double>* data) const noexcept;

    int size;
    std::vector<std::complex<double>> twiddles; // M/2 entries, exp(-2 pi i k / M)
    std::vector<int> bitReversed;               // M entries, log2 (M)-bit reversal of the index
};
} // namespace qv_dsp
