/*
 * Designs a Butterworth filter as a chain of sections and applies it in both directions. The
 * constructor places analogue poles on a circle, maps them to the digital plane and groups them
 * into sections; a refused design leaves the chain empty. process pads the block, filters it
 * forward, reverses it, filters again, and copies the middle back. The two free functions design a
 * new filter on each call.
 */
#include "ZeroPhaseButterworth.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace qv_dsp
{
ZeroPhaseButterworth::ZeroPhaseButterworth (double fs, double fc, int order, bool highPass)
{
    // The negated comparisons also refuse NaN.
    if (order <= 0 || ! (fc > 0.0) || ! (fc < 0.5 * fs))
        return;

    using Complex = std::complex<double>;
    const double pi = 3.14159265358979323846;
    const int n = order;

    std::vector<Complex> poles;
    poles.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // These angles lie in the left half-plane, which makes the filter stable: order 3 gives
        // 120, 180 and 240 degrees.
        const double theta = (2.0 * i + n + 1) * pi / (2.0 * n);
        poles.emplace_back (std::cos (theta), std::sin (theta));
    }

    // The bilinear transform bends the frequency axis, so the cutoff is warped first to land on
    // fc. For fs = 48000 and fc = 12000 the tangent is 1 and the result 96000.
    const double warped = std::tan (fc * 2.0 * pi / fs * 0.5) * (2.0 / (1.0 / fs));
    for (auto& p : poles)
    {
        const Complex s = highPass ? warped / p : warped * p;
        p = (2.0 * fs + s) / (2.0 * fs - s);
    }

    // All zeros sit where the filter must block: at 1 (DC) for a high-pass, at -1 (half the rate)
    // for a low-pass. The reference is the opposite point, where k makes the gain 1.
    const double zero = highPass ? 1.0 : -1.0;
    const double reference = highPass ? -1.0 : 1.0;
    Complex product (1.0, 0.0);
    for (const auto& p : poles)
        product *= (reference - p);
    // Order 1 low-pass at a quarter of the rate: the pole lands at 0, so k = 1 / 2.
    const double k = std::abs (product) / std::pow (std::abs (reference - zero), n);

    // One pole per conjugate pair: from the top of the list sorted by imaginary part, the
    // upper half-plane poles, then for odd orders the real (middle) one.
    std::vector<Complex> sorted = poles;
    std::stable_sort (sorted.begin(), sorted.end(), [] (const Complex& a, const Complex& b) { return a.imag() < b.imag(); });
    std::vector<Complex> chosen;
    // The count limit keeps out an odd order's real pole, whose imaginary part may be a tiny
    // positive rounding residue.
    for (int i = n - 1; i >= 0 && sorted[(size_t) i].imag() > 0.0 && (int) chosen.size() < n / 2; --i)
        chosen.push_back (sorted[(size_t) i]);
    if (n % 2 == 1)
        chosen.push_back (sorted[(size_t) (n / 2)]);

    std::stable_sort (chosen.begin(), chosen.end(), [] (const Complex& a, const Complex& b) { return std::abs (a) < std::abs (b); });

    for (const auto& z : chosen)
    {
        Section s;
        // The same residue is why the real pole is recognised by a tolerance; it becomes a
        // first-order section.
        if (std::abs (z.imag()) < 1.0e-14)
        {
            s.b0 = 1.0;
            s.b1 = -zero;
            s.b2 = 0.0;
            s.a1 = -z.real();
            s.a2 = 0.0;
        }
        else
        {
            s.b0 = 1.0;
            s.b1 = -2.0 * zero;
            s.b2 = zero * zero;
            s.a1 = -2.0 * z.real();
            s.a2 = std::norm (z);
        }
        sections.push_back (s);
    }

    if (! sections.empty())
    {
        // The gain goes into one section only; in each it would multiply up.
        sections.front().b0 *= k;
        sections.front().b1 *= k;
        sections.front().b2 *= k;
    }
    active = ! sections.empty();
}

int ZeroPhaseButterworth::getPadLength() const noexcept
{
    const auto numSections = (int) sections.size();
    const auto b2Zero = (int) std::count_if (sections.begin(), sections.end(), [] (const Section& s) { return s.b2 == 0.0; });
    const auto a2Zero = (int) std::count_if (sections.begin(), sections.end(), [] (const Section& s) { return s.a2 == 0.0; });
    // Odd orders have one first-order section, which shortens the count: order 3 gives 3 * (5 - 1)
    // = 12, order 4 gives 15.
    return 3 * (2 * numSections + 1 - std::min (b2Zero, a2Zero));
}

void ZeroPhaseButterworth::process (double* x, int n) const
{
    if (sections.empty() || x == nullptr || n <= 0)
        return;

    const int pad = getPadLength();
    // The extension reads up to x[pad], so at least pad + 1 samples are needed.
    if (n <= pad)
        return;

    std::vector<double> ext ((size_t) (n + 2 * pad));
    for (int k = 0; k < pad; ++k)
    {
        // Mirrors through the end point: 1, 2, 4 with a pad of 2 becomes -2, 0, 1, 2, 4.
        ext[(size_t) k] = 2.0 * x[0] - x[pad - k];
        ext[(size_t) (pad + n + k)] = 2.0 * x[n - 1] - x[n - 2 - k];
    }
    std::copy (x, x + n, ext.begin() + pad);

    // Steady-state states of the cascade after a long unit step.
    struct Pair
    {
        double z0, z1;
    };
    std::vector<Pair> initial;
    initial.reserve (sections.size());
    // Carries the DC gain of the sections before. A high-pass has gain 0 after its first section,
    // so the later ones start at zero.
    double scale = 1.0;
    for (const auto& s : sections)
    {
        const double B1 = s.b1 - s.a1 * s.b0;
        const double B2 = s.b2 - s.a2 * s.b0;
        const double d = 1.0 + s.a1 + s.a2;
        initial.push_back ({ scale * (B1 + B2) / d, scale * (B2 * (1.0 + s.a1) - s.a2 * B1) / d });
        scale *= (s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2);
    }

    std::vector<Pair> state (sections.size());
    const auto pass = [&]
    {
        const double first = ext.front();
        // Scaling by the first sample starts each direction as if that value had been present
        // forever.
        for (size_t i = 0; i < sections.size(); ++i)
            state[i] = { initial[i].z0 * first, initial[i].z1 * first };

        for (auto& sample : ext)
        {
            double v = sample;
            for (size_t i = 0; i < sections.size(); ++i)
            {
                const auto& s = sections[i];
                auto& st = state[i];
                const double y = s.b0 * v + st.z0;
                // Needs the old z1, so it must run before the next line.
                st.z0 = s.b1 * v - s.a1 * y + st.z1;
                st.z1 = s.b2 * v - s.a2 * y;
                v = y;
            }
            sample = v;
        }
    };

    pass();
    // The reversed second pass cancels the first one's phase shift, and -3 dB at the cutoff
    // becomes -6 dB.
    std::reverse (ext.begin(), ext.end());
    pass();
    std::reverse (ext.begin(), ext.end());

    std::copy (ext.begin() + pad, ext.begin() + pad + n, x);
}

void applyZeroPhaseHighPass (double* samples, int numSamples, double sampleRate, double cutoffHz, int order)
{
    const ZeroPhaseButterworth filter (sampleRate, cutoffHz, order, true);
    // A refused design leaves the samples as they were.
    if (filter.isActive())
        filter.process (samples, numSamples);
}

void applyZeroPhaseLowPass (double* samples, int numSamples, double sampleRate, double cutoffHz, int order)
{
    const ZeroPhaseButterworth filter (sampleRate, cutoffHz, order, false);
    if (filter.isActive())
        filter.process (samples, numSamples);
}
} // namespace qv_dsp
