#include "GenericModelOnnx.h"

#include "../runtime/ModelExceptions.h"
#include "../runtime/ModelRuntime.h"

#include <qv_util/qv_util.h>

#include <stdexcept>

namespace qv_ml
{
std::vector<int64_t> GenericModel::inputShape (const std::string&) { return {}; }
std::vector<int64_t> GenericModel::outputShape (const std::string&) { return {}; }

std::unique_ptr<GenericModel> createGenericModel (const juce::String& path, const GenericModelOptions& options)
{
    if (! juce::File (path).exists())
        throw QuorvaneModelLoadException (path, "Model file not found");

    return std::make_unique<GenericModelOnnx> (path, options);
}

GenericModelOnnx::GenericModelOnnx (const juce::String& path, const GenericModelOptions& options)
    : modelPath (path), allowCpuFallback (options.allowCpuFallback), dimensionOverrides (options.dimensionOverrides)
{
    ensureOrtApi();
    env = std::make_unique<Ort::Env> (ortLoggingLevelFromLogLevel(), "generic-model");

    if (options.useDirectML)
    {
        try
        {
            session = loadModel (true);
            onDirectML = true;
        }
        catch (const std::exception& e)
        {
            const auto message = appendOrtVersion ("GenericModelOnnx: DirectML setup failed for " + path + ": " + juce::String (e.what()));

            if (! allowCpuFallback)
                throw GpuUnavailableException (message.toStdString());

            qv_util::logWarning (message);
        }
    }

    if (! onDirectML)
    {
        try
        {
            session = loadModel (false);
        }
        catch (const std::exception& e)
        {
            throw QuorvaneModelLoadException (path, appendOrtVersion (juce::String (e.what())).toStdString());
        }
    }

    qv_util::logInfo ("GenericModelOnnx: " + path + " on " + getBackendName());
}

GenericModelOnnx::~GenericModelOnnx()
{
    session.reset();
    env.reset();
}

juce::String GenericModelOnnx::getBackendName()
{
    return onDirectML ? "ONNX Runtime (DirectML)" : "ONNX Runtime (CPU)";
}

std::unique_ptr<Ort::Session> GenericModelOnnx::loadModel (bool withDirectML)
{
    DeviceSelection device;
    device.deviceIndex = -1;
    device.useGpu = withDirectML;
    auto options = createSessionOptions (device);

    for (const auto& [name, size] : dimensionOverrides)
        options.AddFreeDimensionOverrideByName (name.c_str(), size);

    auto loaded = loadEncryptedONNXModel (modelPath, *env, options);

    if (loaded == nullptr)
        throw std::runtime_error ("Failed to load ONNX model " + modelPath.toStdString());

    return loaded;
}

void GenericModelOnnx::fallBackToCpu (const juce::String& reason)
{
    qv_util::logWarning ("GenericModelOnnx: " + reason + " - continuing " + modelPath + " on the CPU");
    session.reset();
    onDirectML = false;
    session = loadModel (false);
}

void GenericModelOnnx::run (std::vector<float>& result, const std::vector<ModelInput>& inputs, const std::string& outputName)
{
    const std::lock_guard<std::mutex> lock (runLock);

    if (onDirectML)
    {
        try
        {
            runSession (result, inputs, outputName);
            return;
        }
        catch (const std::exception& e)
        {
            const auto message = appendOrtVersion ("GenericModelOnnx: DirectML inference failed for " + modelPath + ": " + juce::String (e.what()));

            if (! allowCpuFallback)
                throw GpuUnavailableException (message.toStdString());

            qv_util::logError (message);
            fallBackToCpu ("DirectML inference failed");
        }
    }

    try
    {
        runSession (result, inputs, outputName);
    }
    catch (const std::exception& e)
    {
        throw std::runtime_error (appendOrtVersion ("GenericModelOnnx: inference failed: " + juce::String (e.what())).toStdString());
    }
}

void GenericModelOnnx::runSession (std::vector<float>& result, const std::vector<ModelInput>& inputs, const std::string& outputName)
{
    // A CPU reload that failed during a fallback leaves no session.
    if (session == nullptr)
        throw std::runtime_error ("no model session for " + modelPath.toStdString());

    const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
    std::vector<Ort::Value> tensors;
    std::vector<const char*> names;
    tensors.reserve (inputs.size());

    for (const auto& input : inputs)
    {
        size_t count = 1;

        for (auto d : input.shape)
            count *= (size_t) juce::jmax ((int64_t) 0, d);

        tensors.push_back (Ort::Value::CreateTensor<float> (memory, const_cast<float*> (input.data), count, input.shape.data(), input.shape.size()));
        names.push_back (input.name.c_str());
    }

    const char* outputNames[] = { outputName.c_str() };
    auto outputs = session->Run (Ort::RunOptions { nullptr }, names.data(), tensors.data(), tensors.size(), outputNames, 1);
    const auto count = outputs[0].GetTensorTypeAndShapeInfo().GetElementCount();
    const auto* data = outputs[0].GetTensorData<float>();
    result.assign (data, data + count);
}

namespace
{
    template <bool inputs>
    std::vector<int64_t> findShape (Ort::Session* session, const std::string& name)
    {
        if (session == nullptr)
            return {};

        Ort::AllocatorWithDefaultOptions allocator;
        const auto count = inputs ? session->GetInputCount() : session->GetOutputCount();

        for (size_t i = 0; i < count; ++i)
        {
            auto n = inputs ? session->GetInputNameAllocated (i, allocator) : session->GetOutputNameAllocated (i, allocator);

            if (name == n.get())
            {
                auto info = inputs ? session->GetInputTypeInfo (i) : session->GetOutputTypeInfo (i);
                return info.GetTensorTypeAndShapeInfo().GetShape();
            }
        }

        return {};
    }
} // namespace

std::vector<int64_t> GenericModelOnnx::inputShape (const std::string& name) { return findShape<true> (session.get(), name); }
std::vector<int64_t> GenericModelOnnx::outputShape (const std::string& name) { return findShape<false> (session.get(), name); }
} // namespace qv_ml
