#pragma once

#include "CrepeBackend.h"

#include <onnxruntime_cxx_api.h>

#include <memory>
#include <string>

namespace qv_ml
{
/** The pitch model on ONNX Runtime, in batches of 256 frames; DirectML when an adapter is
    found, else the CPU. setup never throws: a failed load leaves it uninitialised. */
class CrepeBackendOnnx : public CrepeBackend
{
public:
    static constexpr int frameSize = 1024;
    static constexpr int bins = 360;

    CrepeBackendOnnx();
    ~CrepeBackendOnnx() override;

    void setup (const juce::String& modelPath) override;
    std::vector<float> runInference (const std::vector<std::vector<float>>& frames) override;
    juce::String getBackendName() override { return usingGpu ? "ONNX Runtime (GPU)" : "ONNX Runtime (CPU)"; }

    [[nodiscard]] bool isInitialised() const noexcept { return initialised; }
    juce::String getLoadFailure() const override { return loadFailure; }

private:
    std::unique_ptr<Ort::Env> environment;
    std::unique_ptr<Ort::Session> session;
    std::vector<std::string> inputNames, outputNames;
    bool initialised = false;
    bool usingGpu = false;
    int batchSize = 256;
    juce::String loadFailure;
};
} // namespace qv_ml
