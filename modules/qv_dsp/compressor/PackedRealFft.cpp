#include "PackedRealFft.h"

#include <cmath>

namespace qv_dsp
{
void PackedRealFft::setSize (int newSize)
{
    size = newSize;
    const auto m = (size_t) (size / 2);
    half.setSize (size / 2);
    twiddleReal.resize (m);
    twiddleImag.resize (m);
    for (size_t k = 0; k < m; ++k)
    {
        const auto angle = -2.0 * 3.141592653589793238462643383 * (double) k / (double) size;
        twiddleReal[k] = (float) std::cos (angle);
        twiddleImag[k] = (float) std::sin (angle);
    }
    packedReal.assign (m, 0.0f);
    packedImag.assign (m, 0.0f);
    spectrumReal.assign (m, 0.0f);
    spectrumImag.assign (m, 0.0f);
}

void PackedRealFft::forward (const float* time, std::complex<float>* spectrum) noexcept
{
    const auto m = size / 2;
    for (int n = 0; n < m; ++n)
    {
        packedReal[(size_t) n] = time[2 * n];
        packedImag[(size_t) n] = time[2 * n + 1];
    }
    half.forward (packedReal.data(), packedImag.data(), spectrumReal.data(), spectrumImag.data());

    // Z = E + i O, E and O the transforms of the even and odd samples: E_k = (Z_k + conj Z_m-k) / 2,
    // O_k = (Z_k - conj Z_m-k) / 2i, and X_k = E_k + w^k O_k.
    const auto* zr = spectrumReal.data();
    const auto* zi = spectrumImag.data();
    spectrum[0] = { zr[0] + zi[0], 0.0f };
    spectrum[m] = { zr[0] - zi[0], 0.0f };
    for (int k = 1; k < m; ++k)
    {
        const auto ar = zr[k], ai = zi[k], br = zr[m - k], bi = -zi[m - k];
        const auto er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const auto orr = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
        const auto wr = twiddleReal[(size_t) k], wi = twiddleImag[(size_t) k];
        spectrum[k] = { er + (wr * orr - wi * oi), ei + (wr * oi + wi * orr) };
    }
}

void PackedRealFft::inverse (const std::complex<float>* spectrum, float* time) noexcept
{
    const auto m = size / 2;
    // Z_k = 2 E_k + 2 i O_k with 2 E_k = X_k + conj X_m-k and 2 O_k = (X_k - conj X_m-k) conj w^k;
    // the transform of m points then gives m * 2 = N times the samples.
    auto* zr = packedReal.data();
    auto* zi = packedImag.data();
    // Bin 0 pairs with bin m, both taken as real.
    zr[0] = spectrum[0].real() + spectrum[m].real();
    zi[0] = spectrum[0].real() - spectrum[m].real();
    for (int k = 1; k < m; ++k)
    {
        const auto ar = spectrum[k].real(), ai = spectrum[k].imag();
        const auto br = spectrum[m - k].real(), bi = -spectrum[m - k].imag();
        const auto er = ar + br, ei = ai + bi;
        const auto dr = ar - br, di = ai - bi;
        const auto wr = twiddleReal[(size_t) k], wi = -twiddleImag[(size_t) k];
        const auto orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        zr[k] = er - oi;
        zi[k] = ei + orr;
    }
    half.inverse (zr, zi, spectrumReal.data(), spectrumImag.data());
    for (int n = 0; n < m; ++n)
    {
        time[2 * n] = spectrumReal[(size_t) n];
        time[2 * n + 1] = spectrumImag[(size_t) n];
    }
}
} // namespace qv_dsp
