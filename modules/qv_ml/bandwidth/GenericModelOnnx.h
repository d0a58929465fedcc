#pragma once

#include "GenericModel.h"

#include <onnxruntime_cxx_api.h>

#include <mutex>

namespace qv_ml
{
/** GenericModel on ONNX Runtime, plain or enciphered files, on DirectML or the CPU. A
    DirectML failure either moves the model to the CPU once or raises GpuUnavailableException,
    as the options say. run may be called from several threads: the runs, and a move to the CPU,
    take turns. */
class GenericModelOnnx : public GenericModel
{
public:
    GenericModelOnnx (const juce::String& path, const GenericModelOptions& options);
    ~GenericModelOnnx() override;

    void run (std::vector<float>& result, const std::vector<ModelInput>& inputs, const std::string& outputName) override;
    juce::String getBackendName() override;
    std::vector<int64_t> inputShape (const std::string& name) override;
    std::vector<int64_t> outputShape (const std::string& name) override;

private:
    std::unique_ptr<Ort::Session> loadModel (bool withDirectML);
    void fallBackToCpu (const juce::String& reason);
    void runSession (std::vector<float>& result, const std::vector<ModelInput>& inputs, const std::string& outputName);

    juce::String modelPath;
    bool allowCpuFallback = true;
    std::map<std::string, int64_t> dimensionOverrides;
    std::unique_ptr<Ort::Env> env;
    std::unique_ptr<Ort::Session> session;
    bool onDirectML = false;
    std::mutex runLock;
};
} // namespace qv_ml
