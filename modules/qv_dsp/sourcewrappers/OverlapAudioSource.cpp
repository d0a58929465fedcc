/*
 * Hands out blocks whose head repeats the tail of the block before, so the source is read only for
 * the rest. The constructor fixes the fraction, prepareToPlay turns it into a sample count, and
 * getNextAudioBlock joins the kept tail to fresh samples and then stores a new tail. With
 * 512-sample blocks and a fraction of 0.5, each block after the first takes 256 new samples.
 */
#include "OverlapAudioSource.h"

#include <cmath>
#include <stdexcept>

namespace qv_dsp
{
OverlapAudioSource::OverlapAudioSource (juce::AudioSource* wrapped, float fraction)
    : source (wrapped),
      // An overlap longer than the block would read before the block's start.
      overlapFraction (juce::jlimit (0.0f, 1.0f, std::isfinite (fraction) ? fraction : 0.0f))
{
    if (source == nullptr)
        throw std::invalid_argument ("OverlapAudioSource needs a source");
}

OverlapAudioSource::~OverlapAudioSource() = default;

// Call this before playback: blockSize starts at 0, and blocks of a different size get silence.
// The cleared flag on the tail marks that there is none yet, so the first block is read whole.
void OverlapAudioSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    blockSize = samplesPerBlockExpected;
    source->prepareToPlay (samplesPerBlockExpected, sampleRate);
    overlapSamples = (int) std::lround ((double) blockSize * (double) overlapFraction);
    overlapBuffer.clear();
}

void OverlapAudioSource::releaseResources()
{
    source->releaseResources();
    overlapBuffer.clear();
}

void OverlapAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.buffer == nullptr)
        return;

    info.clearActiveBufferRegion();
    if (info.numSamples != blockSize)
        return;

    auto& out = *info.buffer;
    int held = 0;
    if (! overlapBuffer.hasBeenCleared())
    {
        held = juce::jmin (overlapBuffer.getNumSamples(), info.numSamples);
        for (int ch = 0; ch < juce::jmin (out.getNumChannels(), overlapBuffer.getNumChannels()); ++ch)
            out.copyFrom (ch, info.startSample, overlapBuffer, ch, 0, held);
    }

    if (info.numSamples - held > 0)
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, info.startSample + held, info.numSamples - held));

    // Taken last, from the joined block, since the tail may include samples that were themselves
    // repeated.
    if (overlapSamples >= 1)
    {
        if (overlapBuffer.getNumChannels() != out.getNumChannels() || overlapBuffer.getNumSamples() != overlapSamples)
        {
            overlapBuffer.setSize (out.getNumChannels(), overlapSamples);
            overlapBuffer.clear();
        }
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            overlapBuffer.copyFrom (ch, 0, out, ch, info.startSample + info.numSamples - overlapSamples, overlapSamples);
    }
}
} // namespace qv_dsp
