#pragma once

#include "DetectionModelConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace qv_sedtools
{
class LabelLane;
}

namespace qv_ml
{
class DetectionModelBackend;

/** Labels a request's audio as Gate, Dynamics or Breath in 20 ms frames; runs of one class
    become one label with the run's mean probability. [worker thread] */
class DetectionModelProcessor
{
public:
    DetectionModelProcessor();
    ~DetectionModelProcessor();

    /** Validates, copies the config and loads a new back-end; failures throw
        QuorvaneModelLoadException and leave the processor without a back-end. */
    void setup (const DetectionModelConfig& config);

    /** The lane "detection_results"; the buffer is not changed. Throws on failure. */
    std::shared_ptr<qv_sedtools::LabelLane> runInference (const juce::AudioBuffer<float>& buffer, double sampleRate);

    /** The same from samples already at the config's rate (channel 0, as resampleTo16k
        leaves it). */
    std::shared_ptr<qv_sedtools::LabelLane> runInferenceOnResampled (const std::vector<float>& samples);

    /** Resamples the buffer in place to the config's rate with an exact output length and
        copies channel 0 into out. */
    void resampleTo16k (juce::AudioBuffer<float>& buffer, std::vector<float>& out, double sampleRate) const;

    std::shared_ptr<qv_sedtools::LabelLane> buildLabelLane (const juce::Array<int>& classes, const juce::Array<float>& confidences) const;

    [[nodiscard]] juce::String getBackendName() const;
    [[nodiscard]] const DetectionModelConfig& getConfig() const noexcept { return config; }

    /** Installs a back-end without loading; for tests. */
    void setBackendForTesting (std::unique_ptr<DetectionModelBackend> backend);

private:
    void createBackend();

    DetectionModelConfig config;
    std::unique_ptr<DetectionModelBackend> backend;
};
} // namespace qv_ml
