/*
 * Declares an ONNX Runtime back-end that takes windows of exactly windowSamples values and keeps
 * its session, names and input buffer between calls.
 */
#pragma once

#include "MouthNoiseBackend.h"

#include <onnxruntime_cxx_api.h>

#include <memory>
#include <string>

namespace qv_ml
{
/** The mouth-noise model on ONNX Runtime, always on the CPU; input [1, 16000]. */
class MouthNoiseBackendOnnx : public MouthNoiseBackend
{
public:
    static constexpr int windowSamples = 16000;

    MouthNoiseBackendOnnx();
    ~MouthNoiseBackendOnnx() override;

    void setup (const MouthNoiseConfig& config) override;
    std::vector<float> runInference (const std::vector<float>& window) override;
    int getExpectedInputSize() override { return windowSamples; }
    juce::String getBackendName() override { return usesGpu ? "ONNX (DirectML GPU)" : "ONNX (CPU)"; }

private:
    std::unique_ptr<Ort::Env> environment;
    // Declared after environment, so it is also destroyed first.
    std::unique_ptr<Ort::Session> session;
    std::vector<int64_t> inputShape { 1, windowSamples };
    std::vector<std::string> inputNames, outputNames;
    std::vector<float> inputBuffer;
    // Set at the end of a successful setup; runInference returns empty while it is false.
    bool initialised = false;
    bool usesGpu = false;
};
} // namespace qv_ml
