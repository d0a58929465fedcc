#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

namespace qv_dsp
{
/** Delays a processor's signal by the latency it reports to the host, and keeps the
    undelayed block for look-ahead use.

    prepare allocates; setLatency and process never allocate. [audio thread]
*/
class LatencyDelay
{
public:
    static constexpr int maximumLatency = 44100;

    explicit LatencyDelay (juce::AudioProcessor* owner);

    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Tells the owner and the delay line; values outside 0 .. maximumLatency are clamped. */
    void setLatency (int samples);
    [[nodiscard]] int getLatency() const noexcept { return (int) delayLine.getDelay(); }

    /** Delays block in place (no longer than the prepared block size) and returns a view of
        the samples as they were before. */
    juce::dsp::AudioBlock<float> process (const juce::dsp::AudioBlock<float>& block) noexcept;

private:
    juce::AudioProcessor* owner = nullptr;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> delayLine { maximumLatency };
    juce::AudioBuffer<float> undelayed;
};
} // namespace qv_dsp
