#pragma once

#include <juce_dsp/juce_dsp.h>

#include <type_traits>

namespace qv_dsp
{
/** Mixes a dry signal (delayed by the wet path's latency) into a wet one under one of seven
    mixing laws. The owner pushes each block's dry samples before processing and mixes the
    wet block afterwards.

    prepare and reset allocate; the push and the mix never do. [audio thread]
*/
template <typename SampleType>
class DryWetMixerBase
{
public:
    enum MixingRule
    {
        linear = 0,
        balanced = 1,
        sin3dB = 2,
        sin4p5dB = 3,
        sin6dB = 4,
        squareRoot3dB = 5,
        squareRoot4p5dB = 6
    };

    DryWetMixerBase();
    explicit DryWetMixerBase (int maximumWetLatencyInSamples);
    virtual ~DryWetMixerBase() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    /** Limited to 0 .. 1. */
    void setWetMixProportion (SampleType proportion);
    /** The same, with both volumes jumping to their new values. */
    void setWetMixProportionAndJump (SampleType proportion) requires std::is_same_v<SampleType, float>;
    void setMixingRule (int rule);
    void setWetLatency (SampleType samples);

    void pushDrySamples (juce::dsp::AudioBlock<const SampleType> drySamples) noexcept;
    void mixWetSamples (juce::dsp::AudioBlock<SampleType> wetSamples) noexcept;

    [[nodiscard]] SampleType getWetMixProportion() const noexcept { return mix; }
    [[nodiscard]] SampleType getDryVolumeTarget() const noexcept { return dryVolume.getTargetValue(); }
    [[nodiscard]] SampleType getWetVolumeTarget() const noexcept { return wetVolume.getTargetValue(); }
    [[nodiscard]] int getFifoSize() const noexcept { return fifoSize; }

private:
    void updateVolumes();

    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> dryVolume, wetVolume;
    juce::dsp::DelayLine<SampleType> dryDelayLine;
    juce::AudioBuffer<SampleType> dryBuffer;
    int fifoSize = 1, readPosition = 0, numReady = 0;

    SampleType mix = SampleType (1);
    int mixingRule = linear;
    double sampleRate = 44100.0;
    int maximumWetLatencyInSamples = 0;
};

extern template class DryWetMixerBase<float>;
extern template class DryWetMixerBase<double>;
} // namespace qv_dsp
