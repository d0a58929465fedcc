/*
 * Reduces incoming audio to one smoothed, normalised level per stretch of samples and writes it
 * into a ring for drawing. pushBlock sums squares, and each full stretch passes through
 * levelToProportion to publish. Changes to rate, scale or value count raise a flag, and
 * getSamplesPerValue works out the new stretch length at the start of the next pushBlock. The dual
 * class forwards to two such processors.
 */
#include "EnvelopeAnalyzerProcessor.h"

#include <cmath>

namespace qv_gui
{
namespace
{
constexpr float historySeconds = 480.0f;
constexpr float floorDecibels = -100.0f;
// At 1000 steps a second one filter step counts as 1 ms, so an attack of 10 spans 10 ring values
// however much audio each value covers.
constexpr double filterRate = 1000.0;

void raiseWhenDifferent (std::atomic<int>& changed, bool different) noexcept
{
    if (different)
        changed.store (1);
}
} // namespace

EnvelopeAnalyzerProcessor::EnvelopeAnalyzerProcessor()
    : levelRange (-72.0f, 0.0f, 0.1f)
{
    levelRange.setSkewForCentre (-32.0f);
    filter.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
}

void EnvelopeAnalyzerProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    const int rate = (int) spec.sampleRate;
    raiseWhenDifferent (changed, sampleRate.exchange (rate) != rate);
    // The filter sees one level per value, not the audio's samples.
    filter.prepare ({ filterRate, spec.maximumBlockSize, juce::jmax (1u, spec.numChannels) });
}

void EnvelopeAnalyzerProcessor::setScale (float newScale)
{
    raiseWhenDifferent (changed, scale.exchange (newScale) != newScale);
}

void EnvelopeAnalyzerProcessor::setNumValues (int count)
{
    raiseWhenDifferent (changed, numValues.exchange (count) != count);
    ring.setSize (count);
    // After shrinking from 800 to 400 values, an index of 600 would lie outside the ring.
    if (ring.getWriteIndex() >= ring.getSize())
        ring.setWriteIndex (0);
}

int EnvelopeAnalyzerProcessor::getSamplesPerValue()
{
    // The flag is cleared before the inputs are read, so a setter that runs meanwhile raises it
    // again and the next call recomputes. Scale 48, 48000 Hz and 1000 values give 10 s x 48000 /
    // 1000 = 480 samples.
    if (changed.exchange (0) != 0)
    {
        const float s = scale.load();
        const int rate = sampleRate.load();
        const int n = numValues.load();
        samplesPerValue.store (s == 0.0f || rate == 0 || n == 0
                                   ? 0
                                   : juce::roundToInt (historySeconds / s * (float) rate / (float) n));
    }
    return samplesPerValue.load();
}

void EnvelopeAnalyzerProcessor::pushBlock (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    const int perValue = getSamplesPerValue();
    if (perValue <= 0)
        return;
    // The partial sum belongs to the old length, and a fill position already past a smaller target
    // would miss the equality test below.
    if (perValue != fillTarget)
    {
        fillTarget = perValue;
        fillPosition = 0;
        sumOfSquares = 0.0;
    }

    const auto numChannels = block.getNumChannels();
    for (size_t s = 0; s < block.getNumSamples(); ++s)
    {
        // Channels are averaged before squaring, so 0.5 and -0.5 cancel to 0.
        float mean = 0.0f;
        for (size_t c = 0; c < numChannels; ++c)
            mean += block.getSample ((int) c, (int) s);
        if (numChannels > 0)
            mean /= (float) numChannels;
        sumOfSquares += (double) mean * (double) mean;

        if (++fillPosition == fillTarget)
        {
            publish (levelToProportion ((float) std::sqrt (sumOfSquares / fillTarget)));
            fillPosition = 0;
            sumOfSquares = 0.0;
        }
    }
}

void EnvelopeAnalyzerProcessor::publish (float proportion) noexcept
{
    // The write index names the newest value, not the next free slot, so it advances before the
    // store.
    int next = ring.getWriteIndex() + 1;
    if (next > ring.getSize() - 1)
        next = 0;
    if (ring.isValid (0, next))
        ring.setSample (0, next, proportion);
    ring.setWriteIndex (next);
}

float EnvelopeAnalyzerProcessor::processBlock (const juce::AudioBuffer<float>& block) noexcept
{
    // An empty or cleared block still feeds 0 to the filter, so the level falls by the release
    // time instead of holding.
    const bool empty = block.getNumSamples() == 0 || block.getNumChannels() == 0 || block.hasBeenCleared();
    return levelToProportion (empty ? 0.0f : block.getRMSLevel (0, 0, block.getNumSamples()));
}

float EnvelopeAnalyzerProcessor::levelToProportion (float rms) noexcept
{
    filter.setAttackTime ((float) attackMs.load());
    filter.setReleaseTime ((float) releaseMs.load());
    const float filtered = filter.processSample (0, rms);
    // The test keeps log10 away from 0. A filtered level of 0.1 gives -20 dB; anything below the
    // range is then snapped up to its start, which maps to 0.
    const float db = filtered > 0.0f ? juce::jmax (floorDecibels, 20.0f * std::log10 (filtered)) : floorDecibels;
    return levelRange.convertTo0to1 (levelRange.snapToLegalValue (db));
}

//==============================================================================
void DualEnvelopeAnalyzerProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto& p : processors)
        p.prepare (spec);
}

void DualEnvelopeAnalyzerProcessor::setScale (float scale)
{
    for (auto& p : processors)
        p.setScale (scale);
}

void DualEnvelopeAnalyzerProcessor::setNumValues (int numValues)
{
    for (auto& p : processors)
        p.setNumValues (numValues);
}

void DualEnvelopeAnalyzerProcessor::setLevelRange (juce::NormalisableRange<float> range)
{
    for (auto& p : processors)
        p.setLevelRange (range);
}

const EnvelopeValueRing& DualEnvelopeAnalyzerProcessor::getValueBuffer (int channel) const
{
    // Only 1 selects the second trace here, whereas getProcessor takes every index but 0 as the
    // second.
    return processors[channel == 1 ? 1 : 0].getValueBuffer (0);
}

void DualEnvelopeAnalyzerProcessor::pushBlocks (const juce::dsp::AudioBlock<const float>& first,
                                                const juce::dsp::AudioBlock<const float>& second) noexcept
{
    processors[0].pushBlock (first);
    processors[1].pushBlock (second);
}

void DualEnvelopeAnalyzerProcessor::setAttackTime (int processor, int ms) noexcept
{
    getProcessor (processor).setAttackTime (ms);
}

void DualEnvelopeAnalyzerProcessor::setReleaseTime (int processor, int ms) noexcept
{
    getProcessor (processor).setReleaseTime (ms);
}
} // namespace qv_gui
