#include "HalfBinRealFft.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace qv_dsp
{
void HalfBinRealFft::setSize (int newSize)
{
    // An odd size has no half-length complex transform behind it.
    jassert (newSize >= 0 && newSize % 2 == 0);
    size = juce::jmax (0, newSize - newSize % 2);
    const auto half = size / 2;
    inner.setSize (half);
    bufferA.assign ((size_t) size, 0.0f);
    bufferB.assign ((size_t) size, 0.0f);

    rotation.resize ((size_t) half);
    for (int n = 0; n < half; ++n)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi * (double) n / (double) size;
        rotation[(size_t) n] = { (float) std::cos (angle), (float) std::sin (angle) };
    }

    combination.resize ((size_t) (size / 4 + 1));
    for (size_t k = 0; k < combination.size(); ++k)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi * ((double) k + 0.5) / (double) juce::jmax (1, size)
                           - 0.5 * juce::MathConstants<double>::pi;
        combination[k] = { (float) std::cos (angle), (float) std::sin (angle) };
    }
}

void HalfBinRealFft::forward (const float* time, std::complex<float>* spectrum) noexcept
{
    for (int step = 0; step < getNumSteps(); ++step)
        forward (step, time, spectrum);
}

void HalfBinRealFft::inverse (const std::complex<float>* spectrum, float* time) noexcept
{
    for (int step = 0; step < getNumSteps(); ++step)
        inverse (step, spectrum, time);
}

void HalfBinRealFft::forward (int step, const float* time, std::complex<float>* spectrum) noexcept
{
    const auto numSteps = getNumSteps();
    if (step < 0 || step >= numSteps)
        return;

    const auto m = size / 2;
    auto* aR = bufferA.data();
    auto* aI = bufferA.data() + m;
    auto* bR = bufferB.data();
    auto* bI = bufferB.data() + m;

    if (step == 0)
    {
        for (int n = 0; n < m; ++n)
        {
            const auto z = std::complex<float> (time[2 * n], time[2 * n + 1]) * rotation[(size_t) n];
            aR[n] = z.real();
            aI[n] = z.imag();
        }
        return;
    }

    if (step < numSteps - 1)
    {
        inner.forward (step - 1, aR, aI, bR, bI);
        return;
    }

    for (int k = 0; k <= (m - 1) / 2; ++k)
    {
        const auto j = m - 1 - k;
        const std::complex<float> zk (bR[k], bI[k]);
        const std::complex<float> zjConj (bR[j], -bI[j]);
        const auto e = 0.5f * (zk + zjConj);
        const auto td = combination[(size_t) k] * (0.5f * (zk - zjConj));
        spectrum[k] = e + td;
        if (j != k)
            spectrum[j] = std::conj (e) - std::conj (td);
    }
}

void HalfBinRealFft::inverse (int step, const std::complex<float>* spectrum, float* time) noexcept
{
    const auto numSteps = getNumSteps();
    if (step < 0 || step >= numSteps)
        return;

    const auto m = size / 2;
    auto* aR = bufferA.data();
    auto* aI = bufferA.data() + m;
    auto* bR = bufferB.data();
    auto* bI = bufferB.data() + m;

    if (step == 0)
    {
        // Rebuilds 2 Z from the bin pairs (k, M - 1 - k).
        for (int k = 0; k <= (m - 1) / 2; ++k)
        {
            const auto j = m - 1 - k;
            const auto yk = spectrum[k];
            const auto yjConj = std::conj (spectrum[j]);
            const auto t = std::conj (combination[(size_t) k]);
            const auto sum = yk + yjConj;
            const auto dif = yk - yjConj;
            const auto zk = sum + t * dif;
            aR[k] = zk.real();
            aI[k] = zk.imag();
            if (j != k)
            {
                const auto zj = std::conj (sum) - std::conj (t * dif);
                aR[j] = zj.real();
                aI[j] = zj.imag();
            }
        }
        return;
    }

    if (step < numSteps - 1)
    {
        inner.inverse (step - 1, aR, aI, bR, bI);
        return;
    }

    for (int n = 0; n < m; ++n)
    {
        const auto x = std::complex<float> (bR[n], bI[n]) * std::conj (rotation[(size_t) n]);
        time[2 * n] = x.real();
        time[2 * n + 1] = x.imag();
    }
}
} // namespace qv_dsp
