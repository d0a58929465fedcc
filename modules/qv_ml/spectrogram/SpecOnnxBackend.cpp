#include "SpecOnnxBackend.h"

#include "../runtime/ModelRuntime.h"

#include <qv_util/qv_util.h>

#include <stdexcept>

namespace qv_ml
{
namespace
{
    /** Loads a CPU session and reads its names; the texts follow the given log prefix. */
    std::unique_ptr<Ort::Session> loadCpuSession (const juce::String& prefix, const juce::String& modelPath, Ort::Env& env, bool& initialised)
    {
        qv_util::logInfo ("ONNX Runtime version: " + juce::String (Ort::GetVersionString()));
        std::unique_ptr<Ort::Session> loaded;

        try
        {
            qv_util::logInfo (prefix + "Creating session (CPU)...");
            DeviceSelection device;
            device.useGpu = false;
            auto options = createSessionOptions (device);
            loaded = loadEncryptedONNXModel (modelPath, env, options);

            if (loaded == nullptr)
            {
                qv_util::logError (appendOrtVersion (prefix + "Failed to load model through encrypted loader"));
                throw std::runtime_error ("Failed to load encrypted model");
            }

            qv_util::logInfo (prefix + "Successfully initialized with CPU execution");
        }
        catch (const std::exception& e)
        {
            qv_util::logError (appendOrtVersion (prefix + "Initialization failed: " + juce::String (e.what())));
            initialised = false;
            throw std::runtime_error (e.what());
        }

        return loaded;
    }

    void readNames (const juce::String& prefix, Ort::Session& session, std::vector<std::string>& inputs, std::vector<std::string>& outputs,
                    bool& initialised)
    {
        try
        {
            if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
                qv_util::logDebug (prefix + "Model Information:\n" + describeModel (session));

            Ort::AllocatorWithDefaultOptions allocator;

            for (size_t i = 0; i < session.GetInputCount(); ++i)
                inputs.emplace_back (session.GetInputNameAllocated (i, allocator).get());

            for (size_t i = 0; i < session.GetOutputCount(); ++i)
                outputs.emplace_back (session.GetOutputNameAllocated (i, allocator).get());
        }
        catch (const std::exception& e)
        {
            qv_util::logError (appendOrtVersion (prefix + "Failed to extract model metadata: " + juce::String (e.what())));
            initialised = false;
            throw std::runtime_error (e.what());
        }
    }

    std::vector<const char*> pointers (const std::vector<std::string>& names)
    {
        std::vector<const char*> result;
        for (auto& n : names)
            result.push_back (n.c_str());
        return result;
    }

    /** A tensor over its own copy of the source's values, with the source's shape. */
    Ort::Value copyOf (const Ort::Value& source, std::vector<std::vector<float>>& storage, const Ort::MemoryInfo& memory)
    {
        const auto info = source.GetTensorTypeAndShapeInfo();
        const auto shape = info.GetShape();
        const auto count = info.GetElementCount();
        const auto* data = source.GetTensorData<float>();
        storage.emplace_back (data, data + count);
        return Ort::Value::CreateTensor<float> (memory, storage.back().data(), count, shape.data(), shape.size());
    }
} // namespace

SpecOnnxBackend::SpecOnnxBackend()
{
    ensureOrtApi();
    env = std::make_unique<Ort::Env> (ortLoggingLevelFromLogLevel(), "spec-inference");
}

SpecOnnxBackend::~SpecOnnxBackend()
{
    session.reset();
    env.reset();
}

void SpecOnnxBackend::setup (const juce::String& modelPath)
{
    const juce::String prefix ("SpecOnnxBackend: ");
    qv_util::logInfo (prefix + "Loading model from: " + modelPath);

    if (! juce::File (modelPath).existsAsFile())
    {
        qv_util::logError ("SpecOnnxBackend: Model file does not exist: " + modelPath);
        initialised = false;
        throw std::runtime_error ("Model file not found");
    }

    inputShape = { 1, 2, 264600 };
    auto loaded = loadCpuSession (prefix, modelPath, *env, initialised);
    session = std::move (loaded);
    readNames (prefix, *session, inputNames, outputNames, initialised);
    inputBuffer.assign ((size_t) segmentValues, 0.0f);
    qv_util::logInfo (prefix + "Model loaded successfully");
    qv_util::logInfo (prefix + "Process memory usage: " + juce::String (qv_util::getProcessMemoryUsageMB()));
    initialised = ! inputNames.empty();
}

std::vector<Ort::Value> SpecOnnxBackend::runInference (const std::vector<float>& segment)
{
    if (! initialised)
    {
        qv_util::logError ("SpecOnnxBackend: Cannot run inference - model not initialized");
        return {};
    }

    if (segment.size() != (size_t) segmentValues)
    {
        qv_util::logError ("SpecOnnxBackend: Invalid input size. Expected 529200 samples, got " + juce::String ((juce::uint64) segment.size()));
        return {};
    }

    try
    {
        std::copy (segment.begin(), segment.end(), inputBuffer.begin());
        const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
        auto input = Ort::Value::CreateTensor<float> (memory, inputBuffer.data(), inputBuffer.size(), inputShape.data(), inputShape.size());
        const char* inNames[] = { inputNames.front().c_str() };
        const auto outNames = pointers (outputNames);
        return session->Run (Ort::RunOptions { nullptr }, inNames, &input, 1, outNames.data(), outNames.size());
    }
    catch (const std::exception& e)
    {
        qv_util::logError (appendOrtVersion ("SpecOnnxBackend: Inference failed: " + juce::String (e.what())));
        return {};
    }
}

ISpecOnnxBackend::ISpecOnnxBackend()
{
    ensureOrtApi();
    env = std::make_unique<Ort::Env> (ortLoggingLevelFromLogLevel(), "ispec-inference");
}

ISpecOnnxBackend::~ISpecOnnxBackend()
{
    session.reset();
    env.reset();
}

void ISpecOnnxBackend::setup (const juce::String& modelPath)
{
    const juce::String prefix ("ISpecOnnxBackend: ");
    qv_util::logInfo (prefix + "Loading model from: " + modelPath);
    auto loaded = loadCpuSession (prefix, modelPath, *env, initialised);
    session = std::move (loaded);
    readNames (prefix, *session, inputNames, outputNames, initialised);
    qv_util::logInfo (prefix + "Model loaded successfully");
    qv_util::logInfo (prefix + "Process memory usage: " + juce::String (qv_util::getProcessMemoryUsageMB()));
    initialised = true;
}

std::vector<float> ISpecOnnxBackend::runInference (const std::vector<float>& segment, std::vector<Ort::Value>& specOutputs,
                                                   std::vector<Ort::Value>& separationOutputs)
{
    if (! initialised)
    {
        qv_util::logError ("ISpecOnnxBackend: Cannot run inference - model not initialized");
        return {};
    }

    if (segment.size() != (size_t) SpecOnnxBackend::segmentValues)
    {
        qv_util::logError ("ISpecOnnxBackend: Invalid dry audio size. Expected 529200 samples, got " + juce::String ((juce::uint64) segment.size()));
        return {};
    }

    if (specOutputs.size() < 6)
    {
        qv_util::logError ("ISpecOnnxBackend: Invalid spec outputs count. Expected 6, got " + juce::String ((int) specOutputs.size()));
        return {};
    }

    if (separationOutputs.size() < 2)
    {
        qv_util::logError ("ISpecOnnxBackend: Invalid demucs outputs count. Expected 2, got " + juce::String ((int) separationOutputs.size()));
        return {};
    }

    try
    {
        const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
        std::vector<std::vector<float>> storage;
        storage.reserve (7);
        std::vector<Ort::Value> inputs;

        storage.emplace_back (segment);
        const int64_t segmentShape[] = { 1, 2, 264600 };
        inputs.push_back (Ort::Value::CreateTensor<float> (memory, storage.back().data(), storage.back().size(), segmentShape, 3));
        inputs.push_back (copyOf (separationOutputs[0], storage, memory));
        inputs.push_back (copyOf (separationOutputs[1], storage, memory));

        for (size_t k = 2; k <= 5; ++k)
            inputs.push_back (copyOf (specOutputs[k], storage, memory));

        const std::vector<std::vector<int64_t>> expected = { { 1, 2, 264600 }, { 1, 4, 2048, 259 }, { 1, 2, 264600 }, { 1, 1, 1, 1 },
                                                             { 1, 1, 1, 1 },   { 1, 1, 1 },         { 1, 1, 1 } };
        double checksum = 0.0;
        size_t total = 0;

        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const auto shape = inputs[i].GetTensorTypeAndShapeInfo().GetShape();

            if (shape != expected[i])
            {
                qv_util::logError ("ISpecOnnxBackend: Invalid input " + juce::String ((int) i) + " shape. Expected [" + shapeToString (expected[i])
                                   + "], got [" + shapeToString (shape) + "]");
                return {};
            }

            const auto count = inputs[i].GetTensorTypeAndShapeInfo().GetElementCount();
            const auto* data = inputs[i].GetTensorData<float>();

            if (data == nullptr)
            {
                qv_util::logError ("ISpecOnnxBackend: Input " + juce::String ((int) i) + " tensor data pointer is null");
                return {};
            }

            total += count;
            for (size_t k = 0; k < std::min ((size_t) 10, count); ++k)
                checksum += data[k];
        }

        qv_util::logDebug ("ISpecOnnxBackend: Input shapes and memory access validated successfully");
        qv_util::logDebug ("ISpecOnnxBackend: Input fingerprint - total elements: " + juce::String ((juce::uint64) total) + ", checksum[0..9]: "
                           + juce::String (checksum, 6));

        const auto inNames = pointers (inputNames);
        const auto outNames = pointers (outputNames);
        auto outputs = session->Run (Ort::RunOptions { nullptr }, inNames.data(), inputs.data(), std::min (inputs.size(), inNames.size()),
                                     outNames.data(), outNames.size());

        const auto info = outputs[0].GetTensorTypeAndShapeInfo();
        const auto count = info.GetElementCount();
        qv_util::logDebug ("ISpecOnnxBackend: Output shape: " + juce::String (shapeToString (info.GetShape())));
        const auto* data = outputs[0].GetTensorData<float>();
        std::vector<float> result (data, data + count);

        if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
        {
            double sum = 0.0;
            juce::String values;
            for (size_t k = 0; k < std::min ((size_t) 10, count); ++k)
                sum += result[k];
            for (size_t k = 0; k < std::min ((size_t) 5, count); ++k)
                values << (k > 0 ? ", " : "") << juce::String (result[k], 6);
            qv_util::logDebug ("ISpecOnnxBackend: Output fingerprint - total elements: " + juce::String ((juce::uint64) count)
                               + ", checksum[0..9]: " + juce::String (sum, 6) + ", values[0..4]: " + values);
        }

        return result;
    }
    catch (const std::exception& e)
    {
        qv_util::logError (appendOrtVersion ("ISpecOnnxBackend: Inference failed: " + juce::String (e.what())));
        return {};
    }
}
} // namespace qv_ml
