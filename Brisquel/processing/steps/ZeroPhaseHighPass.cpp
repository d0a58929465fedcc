#include "ZeroPhaseHighPass.h"

#include <juce_dsp/juce_dsp.h>
#include <qv_util/misc/ParallelFor.h>

#include <type_traits>


namespace
{
constexpr int samplesPerCancelCheck = 32768;

struct HighPassCoefficients
{
    float b0, b1, b2, a1, a2;
};

HighPassCoefficients highPassFor (double sampleRate, float cutoff)
{
    // JUCE's high-pass; a0 is 1, so its normalisation leaves the values as they are.
    const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, cutoff);
    return { c[0], c[1], c[2], c[4], c[5] };
}

/** Two channels in the lanes of one register (the other two lanes idle). */
using Pair = float __attribute__ ((vector_size (16)));

/** One or two channels (`Pair`), one direction (backward: from the last sample to the
    first): JUCE's second-order IIR filter in float, its operations in its order, lane by lane,
    with the state and the coefficients kept in registers. Every channel makes the same
    coefficients at the same samples, so channels run apart or side by side give the same
    samples. */
template <typename Value>
void runPass (float* first, float* second, int numSamples, double sampleRate, const float* curve, bool backward,
              const std::function<void()>& checkCancel)
{
    const auto direction = backward ? -1 : 1;
    auto k = backward ? numSamples - 1 : 0;
    auto madeFor = curve[k];
    auto c = highPassFor (sampleRate, madeFor);
    Value s0 {}, s1 {};

    for (int done = 0; done < numSamples;)
    {
        if (checkCancel)
            checkCancel();
        const auto end = juce::jmin (numSamples, done + samplesPerCancelCheck);
        for (; done < end; ++done, k += direction)
        {
            const auto cutoff = curve[k];
            if (cutoff != madeFor)
            {
                c = highPassFor (sampleRate, cutoff);
                madeFor = cutoff;
            }
            Value x;
            if constexpr (std::is_same_v<Value, Pair>)
                x = Pair { first[k], second[k], 0.0f, 0.0f };
            else
                x = first[k];

            const Value y = c.b0 * x + s0;
            s0 = c.b1 * x - c.a1 * y + s1;
            s1 = c.b2 * x - c.a2 * y;

            if constexpr (std::is_same_v<Value, Pair>)
            {
                first[k] = y[0];
                second[k] = y[1];
            }
            else
                first[k] = y;
        }
    }
}
} // namespace

void applyZeroPhaseTimeVaryingHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, std::span<const float> cutoffHz,
                                        const std::function<void()>& checkCancel)
{
    const auto* curve = cutoffHz.data();
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0 || cutoffHz.size() != static_cast<size_t> (buffer.getNumSamples()))
        return;

    // The channels are independent: two at a time share one register, and the pairs (and a
    // last single channel) run side by side on the shared workers. The write pointers are
    // taken here, once: taking one marks the buffer as not cleared.
    const auto n = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto tasks = (numChannels + 1) / 2;
    qv_util::parallelFor (tasks, tasks, [&] (int task)
    {
        auto* a = channels[2 * task];
        if (2 * task + 1 < numChannels)
        {
            auto* b = channels[2 * task + 1];
            runPass<Pair> (a, b, n, sampleRate, curve, false, checkCancel);
            runPass<Pair> (a, b, n, sampleRate, curve, true, checkCancel);
        }
        else
        {
            runPass<float> (a, nullptr, n, sampleRate, curve, false, checkCancel);
            runPass<float> (a, nullptr, n, sampleRate, curve, true, checkCancel);
        }
    });
}
