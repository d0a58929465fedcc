#pragma once

#include "MouthNoiseConfig.h"

#include <vector>

namespace qv_ml
{
/** The mouth-noise model: one second of 16 kHz audio -> one logit per 20 ms frame. */
class MouthNoiseBackend
{
public:
    virtual ~MouthNoiseBackend() = default;
    virtual void setup (const MouthNoiseConfig& config) = 0;
    /** Empty on failure (logged). */
    virtual std::vector<float> runInference (const std::vector<float>& window) = 0;
    virtual int getExpectedInputSize() = 0;
    virtual juce::String getBackendName() = 0;
};
} // namespace qv_ml
