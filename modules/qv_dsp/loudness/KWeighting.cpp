/*
 * Derives both filter stages' coefficients for one sample rate by the bilinear transform, with the
 * feedback terms divided by a0 beforehand.
 */
#include "KWeighting.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace qv_dsp
{
KWeighting KWeighting::forRate (double fs)
{
    KWeighting k;
    {
        const double f0 = 1681.974450955533, q = 0.7071752369554196, gainDb = 3.999843853973347;
        // The tangent prewarps the corner so it lands on f0; fs must exceed 2 * f0, about 3364 Hz.
        const double t = std::tan (juce::MathConstants<double>::pi * f0 / fs);
        const double vh = std::pow (10.0, gainDb / 20.0);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + t / q + t * t;
        k.shelf.b0 = (vh + vb * t / q + t * t) / a0;
        k.shelf.b1 = 2.0 * (t * t - vh) / a0;
        k.shelf.b2 = (vh - vb * t / q + t * t) / a0;
        k.shelf.a1 = 2.0 * (t * t - 1.0) / a0;
        k.shelf.a2 = (1.0 - t / q + t * t) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double t = std::tan (juce::MathConstants<double>::pi * f0 / fs);
        const double a0 = 1.0 + t / q + t * t;
        // Left undivided by a0, so the gain at the top is a0, just above 1; 1 - 2 + 1 = 0 blocks
        // DC.
        k.highPass.b0 = 1.0;
        k.highPass.b1 = -2.0;
        k.highPass.b2 = 1.0;
        k.highPass.a1 = 2.0 * (t * t - 1.0) / a0;
        k.highPass.a2 = (1.0 - t / q + t * t) / a0;
    }
    return k;
}
} // namespace qv_dsp
