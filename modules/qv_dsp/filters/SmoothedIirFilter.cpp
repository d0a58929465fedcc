/*
 * Runs each channel through its own IIR filter, all using one coefficient set designed from three
 * gliding parameters. setParameters sets the targets; process then calls updateCoefficients, which
 * moves the glides on by a block and rewrites the set in place, before it filters. prepare has to
 * come first, as it supplies the rate, the glide length and the channel filters; until then
 * process leaves the audio alone.
 */
#include "SmoothedIirFilter.h"

#include <cmath>

namespace qv_dsp
{
namespace
{
    // The same formulas as makeCoefficients, written into an existing set: the set keeps its
    // storage, so a block never allocates.
    void assignCoefficients (juce::dsp::IIR::Coefficients<float>& target, double sr, int kind, float f, float qValue, float g)
    {
        using A = juce::dsp::IIR::ArrayCoefficients<float>;
        // An unknown kind becomes a low-pass. The first-order kinds read neither Q nor gain; only
        // the shelves and the peak read the gain, a linear factor where 1 is flat.
        switch (kind)
        {
            case SmoothedIirFilter::notch: target = A::makeNotch (sr, f, qValue); break;
            case SmoothedIirFilter::firstOrderLowPass: target = A::makeFirstOrderLowPass (sr, f); break;
            case SmoothedIirFilter::firstOrderHighPass: target = A::makeFirstOrderHighPass (sr, f); break;
            case SmoothedIirFilter::highPass: target = A::makeHighPass (sr, f, qValue); break;
            case SmoothedIirFilter::lowShelf: target = A::makeLowShelf (sr, f, qValue, g); break;
            case SmoothedIirFilter::highShelf: target = A::makeHighShelf (sr, f, qValue, g); break;
            case SmoothedIirFilter::peak: target = A::makePeakFilter (sr, f, qValue, g); break;
            case SmoothedIirFilter::allPass: target = A::makeAllPass (sr, f, qValue); break;
            case SmoothedIirFilter::lowPass:
            default: target = A::makeLowPass (sr, f, qValue); break;
        }
    }

    // Each call makes a new set, so two filter objects never share one. The 1000 Hz design is only
    // a placeholder: needsUpdate starts true, so the first processed block overwrites it.
    juce::dsp::IIR::Coefficients<float>::Ptr freshCoefficients()
    {
        // A second-order set first, so the storage is large enough for every kind.
        juce::dsp::IIR::Coefficients<float>::Ptr set (new juce::dsp::IIR::Coefficients<float>());
        *set = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (48000.0, 1000.0f, 1.0f);
        return set;
    }
} // namespace

SmoothedIirFilter::SmoothedIirFilter()
    : coefficients (freshCoefficients())
{
}

SmoothedIirFilter::SmoothedIirFilter (int newType, float frequencyHz, float newQ, float newGain)
    : frequency (frequencyHz), q (newQ), gain (newGain), type (newType),
      coefficients (freshCoefficients())
{
}

// Allocates a new set per call, which is why the block path uses assignCoefficients. A kind
// changed here has to change there too, or the two disagree.
juce::dsp::IIR::Coefficients<float>::Ptr SmoothedIirFilter::makeCoefficients (float rate, int kind, float f, float qValue, float g)
{
    using C = juce::dsp::IIR::Coefficients<float>;
    const auto sr = (double) rate;
    switch (kind)
    {
        case notch: return C::makeNotch (sr, f, qValue);
        case firstOrderLowPass: return C::makeFirstOrderLowPass (sr, f);
        case firstOrderHighPass: return C::makeFirstOrderHighPass (sr, f);
        case highPass: return C::makeHighPass (sr, f, qValue);
        case lowShelf: return C::makeLowShelf (sr, f, qValue, g);
        case highShelf: return C::makeHighShelf (sr, f, qValue, g);
        case peak: return C::makePeakFilter (sr, f, qValue, g);
        case allPass: return C::makeAllPass (sr, f, qValue);
        case lowPass:
        default: return C::makeLowPass (sr, f, qValue);
    }
}

void SmoothedIirFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // One step per sample: 48000 Hz gives 4800. A glide still running here ends on its target at
    // once.
    const auto steps = (int) std::round (0.1 * sampleRate);
    for (auto* v : { &frequency, &q, &gain })
    {
        v->reset (steps);
        v->setCurrentAndTargetValue (v->getTargetValue());
    }

    const auto channels = (int) spec.numChannels;
    while (filters.size() > channels)
        filters.removeLast();
    while (filters.size() < channels)
        filters.add (new juce::dsp::IIR::Filter<float> (coefficients));
    for (auto* f : filters)
        f->reset();
}

bool SmoothedIirFilter::isGliding() const noexcept
{
    return frequency.isSmoothing() || q.isSmoothing() || gain.isSmoothing();
}

void SmoothedIirFilter::setParameters (int newType, float frequencyHz, float newQ, float newGain)
{
    // Compared with the targets, not the current values, so repeating a request during a glide
    // changes nothing.
    if (newType == type && frequencyHz == frequency.getTargetValue() && newQ == q.getTargetValue()
        && newGain == gain.getTargetValue())
        return;

    frequency.setTargetValue (frequencyHz);
    q.setTargetValue (newQ);
    gain.setTargetValue (newGain);
    type = newType;
    // Needed when only the kind changes: that starts no glide, so nothing else would trigger the
    // rebuild.
    needsUpdate = true;
}

void SmoothedIirFilter::updateCoefficients (int numSamples)
{
    // Asked before the skip: in the block where a glide arrives, isGliding is already false
    // afterwards, and the final value would never reach the coefficients.
    if (isGliding())
        needsUpdate = true;

    // Going from 1000 to 2000 Hz at a 48000 Hz rate in blocks of 480 samples, each skip covers 480
    // / 4800 of the way: the first block is filtered at 1100 Hz, the tenth at 2000 Hz.
    for (auto* v : { &frequency, &q, &gain })
        v->skip (numSamples);

    if (needsUpdate)
    {
        // Into the shared set, so every channel filter sees the change; a changed order makes
        // the filters reset their state on their next block.
        assignCoefficients (*coefficients, (double) (float) sampleRate, type, frequency.getCurrentValue(), q.getCurrentValue(),
                            gain.getCurrentValue());
        needsUpdate = false;
    }
}

void SmoothedIirFilter::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    process (juce::dsp::ProcessContextReplacing<float> (block));
}

void SmoothedIirFilter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Before prepare there is no sample rate to design for.
    if (sampleRate <= 0.0)
        return;

    // Called once, ahead of the channel loop; inside it the glides would advance once per channel.
    updateCoefficients ((int) context.getOutputBlock().getNumSamples());

    // Channels beyond the prepared count pass through unfiltered.
    const auto channels = juce::jmin ((int) context.getInputBlock().getNumChannels(),
                                      (int) context.getOutputBlock().getNumChannels(), filters.size());
    for (int ch = 0; ch < channels; ++ch)
    {
        auto channelBlock = context.getOutputBlock().getSingleChannelBlock ((size_t) ch);
        juce::dsp::ProcessContextReplacing<float> channelContext (channelBlock);
        channelContext.isBypassed = context.isBypassed;
        filters[ch]->process (channelContext);
        // Rounds denormal state values to zero, since a decaying tail of them can slow the
        // arithmetic down.
        filters[ch]->snapToZero();
    }
}

// Clears the filter memories only; a running glide and the coefficients stay as they are.
void SmoothedIirFilter::reset() noexcept
{
    for (auto* f : filters)
        f->reset();
}
} // namespace qv_dsp
