#include "Radix2Fft.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace qv_dsp
{
Radix2Fft::Radix2Fft (int newSize) : size (newSize > 0 ? newSize : 0)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    twiddles.resize ((size_t) size / 2);
    for (int k = 0; k < size / 2; ++k)
        twiddles[(size_t) k] = std::polar (1.0, -twoPi * (double) k / (double) size);

    int bits = 0;
    while ((1 << bits) < size)
        ++bits;
    bitReversed.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
    {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[(size_t) i] = reversed;
    }
}

void Radix2Fft::perform (std::complex<double>* data, bool inverse) const noexcept
{
    for (int i = 0; i < size; ++i)
        if (i < bitReversed[(size_t) i])
            std::swap (data[i], data[bitReversed[(size_t) i]]);
    performOnReversed (data, inverse);
}

void Radix2Fft::performOnReversed (std::complex<double>* data, bool inverse) const noexcept
{
    if (inverse)
        butterflies<true> (data);
    else
        butterflies<false> (data);
}

namespace
{
    typedef double TwoComplex __attribute__ ((vector_size (32))); // re, im, re, im

    // Through references: a 32-byte vector passed or returned by value would change the
    // calling convention of builds without AVX.
    inline void load (TwoComplex& v, const double* p) noexcept { std::memcpy (&v, p, sizeof (v)); }

    inline void store (double* p, const TwoComplex& v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    typedef double OneComplex __attribute__ ((vector_size (16)));

    inline OneComplex loadOne (const double* p) noexcept
    {
        OneComplex v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    inline void storeOne (double* p, OneComplex v) noexcept { std::memcpy (p, &v, sizeof (v)); }
} // namespace

template <bool isInverse>
void Radix2Fft::butterflies (std::complex<double>* data) const noexcept
{
    // The butterflies on the parts themselves (std::complex's product checks for NaN and
    // infinity, a library call per value), two at a time from the stage of size 8 on. The
    // stages of size 2 and 4 have only the twiddles 1 and -i (+i inverse): one pass.
    auto* x = reinterpret_cast<double*> (data);
    if (size == 2)
    {
        const auto a = loadOne (x), b = loadOne (x + 2);
        storeOne (x, a + b);
        storeOne (x + 2, a - b);
        return;
    }
    // Whole values are stored at once: a later load of a value written in two halves would
    // wait for both stores.
    for (int start = 0; start + 4 <= size; start += 4)
    {
        auto* a = x + 2 * start;
        const auto c0 = loadOne (a), c1 = loadOne (a + 2), c2 = loadOne (a + 4), c3 = loadOne (a + 6);
        const auto b0 = c0 + c1, b1 = c0 - c1, b2 = c2 + c3, b3 = c2 - c3;
        // -i (r + i q) = q - i r; +i (r + i q) = -q + i r
        const auto t = isInverse ? OneComplex { -b3[1], b3[0] } : OneComplex { b3[1], -b3[0] };
        storeOne (a, b0 + b2);
        storeOne (a + 4, b0 - b2);
        storeOne (a + 2, b1 + t);
        storeOne (a + 6, b1 - t);
    }
    const TwoComplex signs { -1.0, 1.0, -1.0, 1.0 };
    for (int length = 8; length <= size; length *= 2)
    {
        const auto half = length / 2, stride = size / length;
        for (int j = 0; j < half; j += 2)
        {
            const auto& w0 = twiddles[(size_t) (j * stride)];
            const auto& w1 = twiddles[(size_t) ((j + 1) * stride)];
            const auto sign = isInverse ? -1.0 : 1.0;
            const TwoComplex wr { w0.real(), w0.real(), w1.real(), w1.real() };
            const TwoComplex wi { sign * w0.imag(), sign * w0.imag(), sign * w1.imag(), sign * w1.imag() };
            for (int start = 0; start < size; start += length)
            {
                auto* a = x + 2 * (start + j);
                auto* b = a + 2 * half;
                TwoComplex bv, av;
                load (bv, b);
                // The lane swap both GCC (from 12) and clang take; GCC's own builtin is GCC's alone.
                const auto swapped = __builtin_shufflevector (bv, bv, 1, 0, 3, 2);
                const auto t = wr * bv + wi * swapped * signs;
                load (av, a);
                store (b, av - t);
                store (a, av + t);
            }
        }
    }
}
} // namespace qv_dsp
