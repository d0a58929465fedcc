#pragma once

#include "DetectionModelConfig.h"

#include <vector>

namespace qv_ml
{
/** The frame classifier of the voice detection. [worker thread] */
class DetectionModelBackend
{
public:
    virtual ~DetectionModelBackend() = default;
    virtual void setup (const DetectionModelConfig& config) = 0;
    /** One class per 320 samples of 16 kHz audio, and in `confidences` that class's probability. */
    virtual juce::Array<int> runInference (const std::vector<float>& samples, juce::Array<float>& confidences) = 0;
    virtual juce::String getBackendName() = 0;
};
} // namespace qv_ml
