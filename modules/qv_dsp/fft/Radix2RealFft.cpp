#include "Radix2RealFft.h"

#include <cmath>

namespace qv_dsp
{
Radix2RealFft::Radix2RealFft (int newSize)
    : size (newSize >= 2 ? newSize : 2), half (size / 2), complex (half), split ((size_t) half + 1), work ((size_t) half)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    for (int k = 0; k <= half; ++k)
        split[(size_t) k] = std::polar (1.0, -twoPi * (double) k / (double) size);
}

void Radix2RealFft::forward (const double* time, std::complex<double>* spectrum) noexcept
{
    // Each sample pair is one complex value of the half-size transform.
    for (int n = 0; n < half; ++n)
        work[(size_t) complex.reversed (n)] = { time[2 * n], time[2 * n + 1] };
    complex.performOnReversed (work.data(), false);

    // With Z the transform of the packed samples, the even samples' spectrum is
    // E = (Z[k] + conj Z[M - k]) / 2 and the odd ones' O = (Z[k] - conj Z[M - k]) / 2i;
    // X[k] = E + exp(-2 pi i k / N) O. Written out on the parts (no library product); Z[M]
    // is Z[0].
    const auto bin = [this, spectrum] (int k, const std::complex<double>& z, const std::complex<double>& m)
    {
        const auto er = 0.5 * (z.real() + m.real()), ei = 0.5 * (z.imag() - m.imag());
        // (z - conj m) / 2i = (zi + mi) / 2 - i (zr - mr) / 2
        const auto orr = 0.5 * (z.imag() + m.imag()), oi = -0.5 * (z.real() - m.real());
        const auto& w = split[(size_t) k];
        spectrum[k] = { er + w.real() * orr - w.imag() * oi, ei + w.real() * oi + w.imag() * orr };
    };
    bin (0, work[0], work[0]);
    for (int k = 1; k < half; ++k)
        bin (k, work[(size_t) k], work[(size_t) (half - k)]);
    bin (half, work[0], work[0]);
}

void Radix2RealFft::inverse (const std::complex<double>* spectrum, double* time) noexcept
{
    // Z[k] = (X[k] + conj X[M - k]) / 2 + i conj (w[k]) (X[k] - conj X[M - k]) / 2.
    for (int k = 0; k < half; ++k)
    {
        const auto xr = spectrum[k].real(), xi = k == 0 ? 0.0 : spectrum[k].imag();
        const auto mr = spectrum[half - k].real(), mi = k == 0 ? 0.0 : spectrum[half - k].imag();
        const auto sr = 0.5 * (xr + mr), si = 0.5 * (xi - mi);
        const auto dr = 0.5 * (xr - mr), di = 0.5 * (xi + mi);
        const auto& w = split[(size_t) k];
        // i conj (w) d = i (wr - i wi) (dr + i di) = (wi dr - wr di) + i (wr dr + wi di)
        work[(size_t) complex.reversed (k)] = { sr + w.imag() * dr - w.real() * di, si + w.real() * dr + w.imag() * di };
    }
    complex.performOnReversed (work.data(), true);

    const auto scale = 1.0 / (double) half;
    for (int n = 0; n < half; ++n)
    {
        time[2 * n] = work[(size_t) n].real() * scale;
        time[2 * n + 1] = work[(size_t) n].imag() * scale;
    }
}
} // namespace qv_dsp
