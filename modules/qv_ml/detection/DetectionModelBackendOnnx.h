#pragma once

#include "DetectionModelBackend.h"

#include <onnxruntime_cxx_api.h>

#include <memory>
#include <string>

namespace qv_ml
{
/** The detection model on ONNX Runtime, always on the CPU with one thread: audio [1, N]
    (N >= 1024, padded) -> scores [1, 3, T], class-major, T >= ceil (n / 320). */
class DetectionModelBackendOnnx : public DetectionModelBackend
{
public:
    static constexpr int samplesPerFrame = 320;
    static constexpr int minimumInput = 1024;

    DetectionModelBackendOnnx();
    ~DetectionModelBackendOnnx() override;

    void setup (const DetectionModelConfig& config) override;
    juce::Array<int> runInference (const std::vector<float>& samples, juce::Array<float>& confidences) override;
    juce::String getBackendName() override { return "ONNX Runtime (CPU)"; }

    /** Frame-wise arg-max with its softmax probability; scores class-major (c * T + i). */
    static juce::Array<int> decodeScores (const float* scores, int64_t totalFrames, int frames, juce::Array<float>& confidences);

private:
    std::unique_ptr<Ort::Env> environment;
    std::unique_ptr<Ort::Session> session;
    std::string inputName, outputName;
    bool initialised = false;
};
} // namespace qv_ml
