#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace qv_dsp
{
/** A gliding float with a per-sample buffer for the current block and the last value produced.
    prepare allocates; nothing else does. [audio thread] */
template <typename SmoothingType = juce::ValueSmoothingTypes::Linear>
class SmoothedValueVector
{
public:
    explicit SmoothedValueVector (float initialValue = 0.0f);
    virtual ~SmoothedValueVector() = default;

    /** The per-sample buffer gets maximumBlockSize entries. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** numSteps per glide; the value jumps to its target. */
    void reset (int numSteps) noexcept;

    void setTargetValue (float target) noexcept { smoothed.setTargetValue (target); }
    void setCurrentAndTargetValue (float value) noexcept { smoothed.setCurrentAndTargetValue (value); }
    [[nodiscard]] float getTargetValue() const noexcept { return smoothed.getTargetValue(); }
    [[nodiscard]] float getCurrentValue() const noexcept { return smoothed.getCurrentValue(); }
    [[nodiscard]] bool isSmoothing() const noexcept { return smoothed.isSmoothing(); }

    /** One step of the glide, kept as the last value. */
    float getNextValue() noexcept { return lastValue = smoothed.getNextValue(); }
    [[nodiscard]] float getLastValue() const noexcept { return lastValue; }

    /** The per-sample values of the current block; its owner writes them. */
    [[nodiscard]] float* data() noexcept { return values.data(); }
    [[nodiscard]] const float* data() const noexcept { return values.data(); }
    [[nodiscard]] int size() const noexcept { return (int) values.size(); }

private:
    std::vector<float> values;
    juce::SmoothedValue<float, SmoothingType> smoothed;
    float lastValue = 0.0f;
};

extern template class SmoothedValueVector<juce::ValueSmoothingTypes::Linear>;
} // namespace qv_dsp
