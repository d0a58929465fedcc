#pragma once

#include <juce_core/juce_core.h>

namespace qv_ml
{
/** Configuration of the voice detection: 20 ms frames of 16 kHz audio, one class each. */
struct DetectionModelConfig
{
    juce::String modelPath;
    double sampleRate = 16000.0;
    double frameDurationSeconds = 0.02;
    juce::StringArray labelNames { "Gate", "Dynamics", "Breath" };

    /** An empty modelPath is logged and refused with std::runtime_error. */
    void validate() const;
};
} // namespace qv_ml
