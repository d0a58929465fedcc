#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace qv_dsp
{
/** A window [startSample, endSample) of a positionable source, played as a source of its own:
    positions count from the window's start, and past its end comes silence. */
class RangeLimitedAudioSource : public juce::PositionableAudioSource
{
public:
    /** Throws std::invalid_argument for a null source. */
    RangeLimitedAudioSource (std::unique_ptr<juce::PositionableAudioSource> source, juce::int64 startSample, juce::int64 endSample);
    ~RangeLimitedAudioSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

private:
    std::unique_ptr<juce::PositionableAudioSource> source;
    juce::int64 startSample = 0, endSample = 0;
};
} // namespace qv_dsp
