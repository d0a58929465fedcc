#pragma once

#include "SmoothedValueVector.h"

#include <functional>

namespace qv_dsp
{
/** Switches between two ways of processing without a click: fades out, calls onSilence on the
    sample where the gain reaches exactly 0 (the owner switches there) and fades back in.

    prepare allocates; process and computeGains never allocate or lock. The owner does not
    call startFadeOut, prepare or setRampLength while a block is processed. [audio thread]
*/
class Declicker
{
public:
    Declicker();
    virtual ~Declicker() = default;

    /** Called inside the block processing when the fade-out reaches 0. */
    std::function<void()> onSilence;

    void prepare (const juce::dsp::ProcessSpec& spec);
    /** The gain jumps to its present target; later fades take this long. */
    void setRampLength (double seconds);
    void startFadeOut() noexcept;

    /** In place; after the callback the rest of the block is muted, the fade-in starts with
        the next block. Also fills the per-sample gains. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    /** In place; only the sample at which the gain reaches 0 is muted. Writes no per-sample gains. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    /** Runs the gain alone for numSamples (at most the prepared block size) into the per-sample gains. */
    void computeGains (int numSamples) noexcept;

    [[nodiscard]] const float* getGains() const noexcept { return gain.data(); }
    [[nodiscard]] float getCurrentGain() const noexcept { return gain.getCurrentValue(); }
    [[nodiscard]] float getTargetGain() const noexcept { return gain.getTargetValue(); }

private:
    [[nodiscard]] int rampSteps() const noexcept;
    /** One step; on reaching 0 calls back and turns the glide round. */
    float nextGain() noexcept;

    double rampLengthSeconds = 0.01;
    double sampleRate = 0.0;
    SmoothedValueVector<juce::ValueSmoothingTypes::Linear> gain { 1.0f };
};
} // namespace qv_dsp
