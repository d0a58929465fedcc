/*
 * Filters audio through one of two convolution engines and crossfades to the other when the cutoff
 * changes, so the kernel being heard is not swapped abruptly. prepare sizes the buffers and loads
 * both engines. setCutoff then designs a kernel, loads it into the engine that loadIntoB selects
 * and starts the fade, which process carries out sample by sample. When the fade ends, process
 * swaps the engines' roles.
 */
#include "ConvolutionHighPass.h"

#include "LinearPhaseFilters.h"

#include <cmath>
#include <vector>

namespace qv_dsp
{
juce::AudioBuffer<float> ConvolutionHighPass::designKernel (double cutoffHz, int numTaps, double attenuationDb)
{
    // The length is made odd so that a single tap lies at the centre, and is at least 15: 64
    // becomes 65 with its centre at 32, and 8 becomes 15.
    auto n = numTaps % 2 == 0 ? numTaps + 1 : numTaps;
    n = juce::jmax (15, n);
    const auto centre = (n - 1) / 2;
    const auto wc = cutoffHz / settings.sampleRate * juce::MathConstants<double>::twoPi;
    std::vector<float> window ((size_t) n);
    kaiserWindow (window.data(), n, kaiserBeta (attenuationDb));

    juce::AudioBuffer<float> kernel (1, n);
    auto* taps = kernel.getWritePointer (0);
    float largest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Builds a low-pass and subtracts it from a unit impulse, which leaves the high-pass. At
        // 48 kHz and a 12 kHz cutoff, h is 0.5 at the centre, so that tap is 1 - 0.5 = 0.5; its
        // neighbours are about -0.318 before the window.
        const auto offset = i - centre;
        const auto h = offset == 0 ? wc / juce::MathConstants<double>::pi
                                   : std::sin (wc * offset) / (juce::MathConstants<double>::pi * offset);
        taps[i] = (float) (window[(size_t) i] * (offset == 0 ? 1.0 - h : -h));
        largest = juce::jmax (largest, std::abs (taps[i]));
    }

    if (settings.normalise && largest > 0.0f)
        kernel.applyGain (1.0f / largest);

    designedCutoff = cutoffHz;
    return kernel;
}

void ConvolutionHighPass::loadKernel (juce::dsp::Convolution& engine, double cutoffHz)
{
    engine.loadImpulseResponse (designKernel (cutoffHz, settings.numTaps, settings.attenuationDb), settings.sampleRate,
                                juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                juce::dsp::Convolution::Normalise::no);
}

void ConvolutionHighPass::prepare (const Settings& newSettings, const juce::dsp::ProcessSpec& spec)
{
    settings = newSettings;
    settings.sampleRate = spec.sampleRate;

    engineA.reset();
    engineB.reset();
    engineA.prepare (spec);
    engineB.prepare (spec);

    const auto channels = (int) spec.numChannels, samples = (int) spec.maximumBlockSize;
    if (workA.getNumChannels() != channels || workA.getNumSamples() != samples)
    {
        workA.setSize (channels, samples, false, false, true);
        workB.setSize (channels, samples, false, false, true);
    }

    const auto initialCutoff = juce::jmin (0.49 * settings.sampleRate, 20.0);
    loadKernel (engineA, initialCutoff);
    loadKernel (engineB, initialCutoff);
    requestedCutoff = initialCutoff;

    loadIntoB = true;
    // At least one sample, since process divides by this length; 20 ms at 48 kHz gives 960.
    crossfadeLength = juce::jmax (1, (int) std::round (settings.crossfadeMs / 1000.0 * settings.sampleRate));
    crossfadeRemaining = 0;
}

void ConvolutionHighPass::setCutoff (double cutoffHz)
{
    const auto target = cutoffHz < 10.0 ? 10.0 : juce::jmin (0.98 * settings.sampleRate / 2.0, cutoffHz);
    // Compared with the last accepted cutoff, so slow drift still adds up: from 100 Hz, 101.5 is
    // ignored and 102 designs a new kernel.
    if (std::abs (target - requestedCutoff) < 2.0)
        return;

    requestedCutoff = target;
    loadKernel (loadIntoB ? engineB : engineA, target);
    crossfadeRemaining = crossfadeLength;
}

void ConvolutionHighPass::setCrossfadeMs (double ms)
{
    settings.crossfadeMs = ms;
    updateCrossfadeLength();
}

void ConvolutionHighPass::updateCrossfadeLength()
{
    crossfadeLength = juce::jmax (1, juce::roundToInt (settings.crossfadeMs / 1000.0 * settings.sampleRate));
    crossfadeRemaining = 0;
}

// Only stores the values; the tap count and attenuation count from the next kernel that setCutoff
// designs.
void ConvolutionHighPass::setDesignParameters (int numTaps, double attenuationDb, double thirdValue)
{
    settings.numTaps = numTaps;
    settings.attenuationDb = attenuationDb;
    settings.thirdValue = thirdValue;
}

void ConvolutionHighPass::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = (int) block.getNumChannels();
    const auto n = (int) block.getNumSamples();
    // The block must fit what prepare sized; a larger one would need allocation here.
    jassert (channels <= workA.getNumChannels() && n <= workA.getNumSamples());
    if (n == 0 || channels > workA.getNumChannels() || n > workA.getNumSamples())
        return;

    juce::dsp::AudioBlock<float> blockA (workA.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
    juce::dsp::AudioBlock<float> blockB (workB.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
    // The engines work in place, so each needs its own copy of the input. Both run on every block,
    // so the unheard one has current history when a fade brings it in.
    blockA.copyFrom (block);
    blockB.copyFrom (blockA);
    engineA.process (juce::dsp::ProcessContextReplacing<float> (blockA));
    engineB.process (juce::dsp::ProcessContextReplacing<float> (blockB));

    if (crossfadeRemaining <= 0)
    {
        // loadIntoB marks the engine that takes the next kernel, so the other one is heard.
        block.copyFrom (loadIntoB ? blockA : blockB);
        return;
    }

    for (int k = 0; k < n; ++k)
    {
        const auto r = crossfadeRemaining;
        const auto l = crossfadeLength;
        // With a length of 480 and 120 samples left, the new engine gets 0.75 and the old one
        // 0.25. Once the fade runs out inside a block, the rest of it comes from the new engine
        // alone.
        const auto p = r <= 0 ? 1.0f : juce::jlimit (0.0f, 1.0f, (float) (l - r) / (float) l);
        const auto gA = loadIntoB ? 1.0f - p : p;
        for (int ch = 0; ch < channels; ++ch)
            block.setSample (ch, k, gA * blockA.getSample (ch, k) + (1.0f - gA) * blockB.getSample (ch, k));
        if (crossfadeRemaining > 0)
            --crossfadeRemaining;
    }

    // Reached only in a block that began with a fade under way; the next kernel then goes into the
    // engine no longer heard.
    if (crossfadeRemaining == 0)
        loadIntoB = ! loadIntoB;
}
} // namespace qv_dsp
