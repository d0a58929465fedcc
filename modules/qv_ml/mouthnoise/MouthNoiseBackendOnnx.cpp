/*
 * Loads the mouth-noise model into an ONNX Runtime session on the CPU and runs it on one window at
 * a time. The constructor makes the environment; setup creates the session in it, reads the input
 * and output names and sizes the input buffer. runInference depends on all of these and checks
 * initialised first. Errors travel in two ways: setup throws, while runInference logs an Ort error
 * or a wrong window size and returns an empty vector. The config's validate is defined here too.
 */
#include "MouthNoiseBackendOnnx.h"

#include "../runtime/ModelRuntime.h"

#include <qv_util/qv_util.h>

#include <stdexcept>

namespace qv_ml
{
void MouthNoiseConfig::validate() const
{
    if (modelPath.isEmpty())
    {
        qv_util::logError ("MouthNoiseConfig: modelPath is empty");
        throw std::runtime_error ("MouthNoiseConfig: modelPath must be specified");
    }
}

MouthNoiseBackendOnnx::MouthNoiseBackendOnnx()
{
    // Comes first because the Ort wrapper classes call through the runtime's API table, which has
    // to be in place before the environment is built.
    ensureOrtApi();
    environment = std::make_unique<Ort::Env> (ortLoggingLevelFromLogLevel(), "mouth-noise-inference");
}

MouthNoiseBackendOnnx::~MouthNoiseBackendOnnx()
{
    inputBuffer.clear();
    // The session goes before the environment it was created in.
    session.reset();
    environment.reset();
}

void MouthNoiseBackendOnnx::setup (const MouthNoiseConfig& config)
{
    config.validate();
    qv_util::logInfo ("MouthNoiseBackendOnnx: Loading model from: " + config.modelPath);

    try
    {
        DeviceSelection device;
        device.useGpu = false;
        auto options = createSessionOptions (device);
        auto loaded = loadEncryptedONNXModel (config.modelPath, *environment, options);

        if (loaded == nullptr)
        {
            qv_util::logError (appendOrtVersion ("MouthNoiseBackendOnnx: Failed to load model through encrypted loader"));
            initialised = false;
            // Not an Ort::Exception, so the handler below does not catch it and it leaves setup
            // directly.
            throw std::runtime_error ("Failed to load encrypted model");
        }

        session = std::move (loaded);
        usesGpu = false;
        qv_util::logInfo ("MouthNoiseBackendOnnx: Successfully initialized with CPU execution");
    }
    catch (const Ort::Exception& e)
    {
        qv_util::logError (appendOrtVersion ("MouthNoiseBackendOnnx: CPU initialization failed: " + juce::String (e.what())));
        initialised = false;
        // Changed to std::runtime_error with the same text; MouthNoiseProcessor::setup turns it
        // into a QuorvaneModelLoadException.
        throw std::runtime_error (e.what());
    }

    try
    {
        Ort::AllocatorWithDefaultOptions allocator;

        for (size_t i = 0; i < session->GetInputCount(); ++i)
        {
            // The name comes in memory owned by a temporary smart pointer, so it is copied into a
            // std::string before that pointer frees it.
            inputNames.emplace_back (session->GetInputNameAllocated (i, allocator).get());
            qv_util::logDebug ("MouthNoiseBackendOnnx: Input " + juce::String ((int) i) + " - " + juce::String (inputNames.back()) + " : "
                               + juce::String (shapeToString (session->GetInputTypeInfo (i).GetTensorTypeAndShapeInfo().GetShape())));
        }

        for (size_t i = 0; i < session->GetOutputCount(); ++i)
        {
            outputNames.emplace_back (session->GetOutputNameAllocated (i, allocator).get());
            qv_util::logDebug ("MouthNoiseBackendOnnx: Output " + juce::String ((int) i) + " - " + juce::String (outputNames.back()) + " : "
                               + juce::String (shapeToString (session->GetOutputTypeInfo (i).GetTensorTypeAndShapeInfo().GetShape())));
        }

        inputBuffer.assign ((size_t) windowSamples, 0.0f);
        qv_util::logInfo ("MouthNoiseBackendOnnx: Model loaded successfully using " + getBackendName());
        // A model without inputs or without outputs raises no exception here, but runInference
        // then returns empty.
        initialised = ! inputNames.empty() && ! outputNames.empty();
    }
    catch (const Ort::Exception& e)
    {
        qv_util::logError (appendOrtVersion ("MouthNoiseBackendOnnx: Failed to extract model metadata: " + juce::String (e.what())));
        initialised = false;
        throw std::runtime_error (e.what());
    }
}

std::vector<float> MouthNoiseBackendOnnx::runInference (const std::vector<float>& window)
{
    if (! initialised)
    {
        qv_util::logError ("MouthNoiseBackendOnnx: Cannot infer - model not initialized");
        return {};
    }

    // The copy below writes window.size() values into a buffer of windowSamples, so any other
    // length is refused.
    if (window.size() != (size_t) windowSamples)
    {
        qv_util::logError ("MouthNoiseBackendOnnx: Invalid input size. Expected " + juce::String (windowSamples) + " samples, got "
                           + juce::String ((juce::uint64) window.size()));
        return {};
    }

    try
    {
        std::copy (window.begin(), window.end(), inputBuffer.begin());
        const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
        // The tensor refers to inputBuffer's memory instead of copying it, so the buffer must stay
        // unchanged until Run returns, and calls on one object must not overlap.
        auto input = Ort::Value::CreateTensor<float> (memory, inputBuffer.data(), inputBuffer.size(), inputShape.data(), inputShape.size());

        // The model has one input; only its name is bound to the one tensor.
        const char* inNames[] = { inputNames.front().c_str() };
        std::vector<const char*> outNames;
        for (auto& n : outputNames)
            outNames.push_back (n.c_str());

        auto outputs = session->Run (Ort::RunOptions { nullptr }, inNames, &input, 1, outNames.data(), outNames.size());
        const auto info = outputs[0].GetTensorTypeAndShapeInfo();
        const auto shape = info.GetShape();

        // shape[1] is read below as the number of values to return, so two dimensions are needed.
        if (shape.size() < 2)
        {
            qv_util::logError ("MouthNoiseBackendOnnx: Unexpected output shape " + juce::String (shapeToString (shape)));
            return {};
        }

        // Never more than the output holds, whatever its second dimension says.
        const auto count = (size_t) juce::jlimit ((int64_t) 0, (int64_t) info.GetElementCount(), shape[1]);
        const auto* data = outputs[0].GetTensorData<float>();
        // Copied out because outputs owns the memory and ends with this block. A shape of [1, 50]
        // gives 50 values.
        return { data, data + count };
    }
    catch (const Ort::Exception& e)
    {
        qv_util::logError (appendOrtVersion ("MouthNoiseBackendOnnx: Inference failed: " + juce::String (e.what())));
        return {};
    }
}
} // namespace qv_ml
