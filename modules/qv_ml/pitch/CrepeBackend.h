#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qv_ml
{
/** The pitch model: frames of 1024 samples at 16 kHz -> 360 activations per frame, frame
    after frame; an empty result means failure. [worker thread] */
class CrepeBackend
{
public:
    virtual ~CrepeBackend() = default;
    virtual void setup (const juce::String& modelPath) = 0;
    virtual std::vector<float> runInference (const std::vector<std::vector<float>>& frames) = 0;
    virtual juce::String getBackendName() = 0;
    /** Why the last setup left the back-end unable to run; empty when it loaded. */
    virtual juce::String getLoadFailure() const { return {}; }
};
} // namespace qv_ml
