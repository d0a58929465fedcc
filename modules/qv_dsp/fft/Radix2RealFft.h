#pragma once

#include "Radix2Fft.h"

#include <complex>
#include <vector>

namespace qv_dsp
{
/** Real-input FFT of power-of-two size N >= 2 in double precision, on a Radix2Fft of N/2
    points (even samples as real parts, odd samples as imaginary parts). forward gives the
    N/2 + 1 bins X[k] = sum_m x[m] exp(-2 pi i k m / N), unscaled; inverse is normalised,
    inverse (forward (x)) = x, and takes the imaginary parts of bins 0 and N/2 as 0.

    The constructor allocates; a transform never does. The work array makes an object serve
    one thread at a time.
*/
class Radix2RealFft
{
public:
    explicit Radix2RealFft (int newSize);

    [[nodiscard]] int getSize() const noexcept { return size; }
    [[nodiscard]] int getNumBins() const noexcept { return half + 1; }

    void forward (const double* time, std::complex<double>* spectrum) noexcept;
    void inverse (const std::complex<double>* spectrum, double* time) noexcept;

private:
    int size, half;
    Radix2Fft complex;
    std::vector<std::complex<double>> split; // N/2 + 1 entries, exp(-2 pi i k / N)
    std::vector<std::complex<double>> work;  // N/2 entries
};
} // namespace qv_dsp
