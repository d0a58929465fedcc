/*
 * Maps a window of another source onto positions that start at 0. The wrapped source's own read
 * position is the only one kept; the methods add or subtract startSample around it. Both
 * prepareToPlay and releaseResources rewind to the window's start, so a seek must follow
 * prepareToPlay to have effect.
 */
#include "RangeLimitedAudioSource.h"

#include <stdexcept>

namespace qv_dsp
{
RangeLimitedAudioSource::RangeLimitedAudioSource (std::unique_ptr<juce::PositionableAudioSource> wrapped, juce::int64 start, juce::int64 end)
    : source (std::move (wrapped)), startSample (start), endSample (end)
{
    if (source == nullptr)
        throw std::invalid_argument ("RangeLimitedAudioSource needs a source");
}

RangeLimitedAudioSource::~RangeLimitedAudioSource() = default;

void RangeLimitedAudioSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    source->prepareToPlay (samplesPerBlockExpected, sampleRate);
    source->setNextReadPosition (startSample);
}

void RangeLimitedAudioSource::releaseResources()
{
    source->releaseResources();
    source->setNextReadPosition (startSample);
}

// Reads only up to endSample and silences the rest. With endSample 1000, position 900 and a
// 256-sample block, 100 samples are read and 156 cleared. Once count is 0 or less, the source
// isn't called at all.
void RangeLimitedAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto position = source->getNextReadPosition();
    const auto n = (juce::int64) info.numSamples;
    const auto count = position + n > endSample ? endSample - position : n;

    if (count > 0)
    {
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, info.startSample, (int) count));
        if (count < n && info.buffer != nullptr)
            info.buffer->clear (info.startSample + (int) count, (int) (n - count));
    }
    else if (info.buffer != nullptr)
    {
        info.clearActiveBufferRegion();
    }
}

void RangeLimitedAudioSource::setNextReadPosition (juce::int64 newPosition)
{
    // With a window of 1000 to 5000, position 200 seeks to 1200, and a negative one lands on 1000.
    source->setNextReadPosition (juce::jlimit (startSample, endSample, startSample + newPosition));
}

juce::int64 RangeLimitedAudioSource::getNextReadPosition() const
{
    const auto position = source->getNextReadPosition();
    if (position < startSample)
        return 0;
    return juce::jmin (position, endSample) - startSample;
}

juce::int64 RangeLimitedAudioSource::getTotalLength() const
{
    return endSample - startSample;
}

bool RangeLimitedAudioSource::isLooping() const
{
    return source->isLooping();
}
} // namespace qv_dsp
