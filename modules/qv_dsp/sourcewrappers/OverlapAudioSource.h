#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qv_dsp
{
/** Turns a block stream into overlapping blocks: each block of the announced size starts with
    the last round (blockSize * overlapFraction) samples of the block before.

    Blocks of another size come out silent and leave the source where it was. The tail buffer
    is sized on the first block that needs it (then again only when the channel count changes).
*/
class OverlapAudioSource : public juce::AudioSource
{
public:
    /** The source is not owned and must outlive the wrapper; a null one throws
        std::invalid_argument. overlapFraction is limited to 0 .. 1. */
    OverlapAudioSource (juce::AudioSource* source, float overlapFraction);
    ~OverlapAudioSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    [[nodiscard]] int getOverlapSamples() const noexcept { return overlapSamples; }

private:
    juce::AudioSource* source = nullptr;
    float overlapFraction = 0.0f;
    int blockSize = 0;
    int overlapSamples = 0;
    juce::AudioBuffer<float> overlapBuffer;
};
} // namespace qv_dsp
