#pragma once

#include <complex>
#include <memory>
#include <vector>

namespace qv_dsp
{
/** Real-input FFT of any size N >= 1 with the usual bins: X[k] = sum_m x[m] exp(-2 pi i k m / N),
    k = 0 .. N/2 (N/2 + 1 bins). Unnormalised both ways: inverse (forward (x)) = N * x; the
    inverse takes the spectrum as that of a real signal, so the imaginary parts of bin 0 and,
    for even N, bin N/2 are ignored.

    An even size runs as a complex transform of N/2 points (the even and odd samples packed
    together), a self-sorting mixed-radix pass per factor: 4, 2, 3 and 5 have their own
    butterflies, other factors a direct DFT of their order. setSize allocates, and takes the
    twiddle tables from those kept for the size (made once, shared by every transform of the
    size); a transform never allocates. Each object has its own working buffers (N floats for an
    even size): one object serves one thread at a time. For an even size the passes keep their
    working values in the output given to forward or inverse until they write it. Both work in
    place as well: the time signal may lie in the spectrum's own memory, seen as floats.
*/
class RealFft
{
public:
    RealFft();
    explicit RealFft (int newSize);
    ~RealFft();
    RealFft (RealFft&&) noexcept;
    RealFft& operator= (RealFft&&) noexcept;

    void setSize (int newSize);
    [[nodiscard]] int getSize() const noexcept { return size; }
    [[nodiscard]] int getNumBins() const noexcept { return size > 0 ? size / 2 + 1 : 0; }

    void forward (const float* time, std::complex<float>* spectrum) noexcept;
    void inverse (const std::complex<float>* spectrum, float* time) noexcept;

private:
    class Complex;

    int size = 0;
    std::unique_ptr<Complex> core; // the complex transform of N/2 points (of N for an odd N)
    std::vector<float> bufferR, bufferI; // the complex transform's values, in place
    std::vector<float> oddScratch;       // the passes' working values for an odd size (empty for an even one)
    struct Split;
    std::shared_ptr<const Split> split; // exp(-2 pi i k / N), k < N/2, shared by all of this size
};
} // namespace qv_dsp
