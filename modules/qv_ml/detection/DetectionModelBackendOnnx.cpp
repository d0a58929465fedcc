#include "DetectionModelBackendOnnx.h"

#include "../runtime/ModelRuntime.h"

#include <qv_util/qv_util.h>

#include <cmath>
#include <stdexcept>

namespace qv_ml
{
void DetectionModelConfig::validate() const
{
    if (modelPath.isEmpty())
    {
        qv_util::logError ("DetectionModelConfig: modelPath is empty");
        throw std::runtime_error ("DetectionModelConfig: modelPath must be specified");
    }
}

DetectionModelBackendOnnx::DetectionModelBackendOnnx()
{
    ensureOrtApi();
    environment = std::make_unique<Ort::Env> (ortLoggingLevelFromLogLevel(), "voice-detect-inference");
}

DetectionModelBackendOnnx::~DetectionModelBackendOnnx()
{
    session.reset();
    environment.reset();
}

void DetectionModelBackendOnnx::setup (const DetectionModelConfig& config)
{
    config.validate();
    qv_util::logInfo ("DetectionModelBackendOnnx: Loading model from: " + config.modelPath);

    try
    {
        DeviceSelection device;
        device.useGpu = false;
        auto options = createSessionOptions (device);
        options.SetIntraOpNumThreads (1);
        options.SetInterOpNumThreads (1);

        auto loaded = loadEncryptedONNXModel (config.modelPath, *environment, options);

        if (loaded == nullptr)
        {
            qv_util::logError (appendOrtVersion ("DetectionModelBackendOnnx: Failed to load model through encrypted loader"));
            throw std::runtime_error ("Failed to load encrypted model");
        }

        session = std::move (loaded);
        initialised = false;

        if (session->GetInputCount() != 1 || session->GetOutputCount() != 1)
            throw std::runtime_error ("Unexpected detection model: " + std::to_string (session->GetInputCount()) + " inputs, "
                                      + std::to_string (session->GetOutputCount()) + " outputs");

        Ort::AllocatorWithDefaultOptions allocator;
        inputName = session->GetInputNameAllocated (0, allocator).get();
        outputName = session->GetOutputNameAllocated (0, allocator).get();

        qv_util::logInfo ("DetectionModelBackendOnnx: Model loaded successfully using " + getBackendName());
        initialised = true;
    }
    catch (const Ort::Exception& e)
    {
        initialised = false;
        const auto text = appendOrtVersion ("DetectionModelBackendOnnx: Failed to load model: " + juce::String (e.what()));
        qv_util::logError (text);
        throw std::runtime_error (text.toStdString());
    }
}

juce::Array<int> DetectionModelBackendOnnx::decodeScores (const float* scores, int64_t totalFrames, int frames, juce::Array<float>& confidences)
{
    juce::Array<int> classes;
    classes.ensureStorageAllocated (frames);
    confidences.ensureStorageAllocated (frames);

    for (int i = 0; i < frames; ++i)
    {
        const float s[3] = { scores[i], scores[totalFrames + i], scores[2 * totalFrames + i] };
        int best = 0;

        if (s[1] > s[0])
            best = 1;
        if (s[2] > s[best])
            best = 2;

        const double p = 1.0 / (std::exp ((double) s[0] - s[best]) + std::exp ((double) s[1] - s[best]) + std::exp ((double) s[2] - s[best]));
        classes.add (best);
        confidences.add ((float) p);
    }

    return classes;
}

juce::Array<int> DetectionModelBackendOnnx::runInference (const std::vector<float>& samples, juce::Array<float>& confidences)
{
    confidences.clearQuick();

    if (! initialised)
        throw std::runtime_error ("DetectionModelBackendOnnx: model not initialized");

    if (samples.empty())
        return {};

    const auto n = (int64_t) samples.size();
    std::vector<float> padded (samples);

    if (padded.size() < (size_t) minimumInput)
        padded.resize ((size_t) minimumInput, 0.0f);

    try
    {
        const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
        const int64_t shape[] = { 1, (int64_t) padded.size() };
        auto input = Ort::Value::CreateTensor<float> (memory, padded.data(), padded.size(), shape, 2);
        const char* inNames[] = { inputName.c_str() };
        const char* outNames[] = { outputName.c_str() };
        auto outputs = session->Run (Ort::RunOptions { nullptr }, inNames, &input, 1, outNames, 1);

        const auto outShape = outputs[0].GetTensorTypeAndShapeInfo().GetShape();

        if (outShape.size() != 3 || outShape[1] != 3)
            throw std::runtime_error ("Unexpected detection model output shape " + shapeToString (outShape));

        const int64_t frames = (n + samplesPerFrame - 1) / samplesPerFrame;
        const int64_t T = outShape[2];

        if (T < frames || outShape[0] < 1)
            throw std::runtime_error ("Detection model returned " + std::to_string (T) + " frames for " + std::to_string (n) + " samples, "
                                      + std::to_string (frames) + " needed");

        return decodeScores (outputs[0].GetTensorData<float>(), T, (int) frames, confidences);
    }
    catch (const Ort::Exception& e)
    {
        qv_util::logError (appendOrtVersion ("DetectionModelBackendOnnx: Inference failed: " + juce::String (e.what())));
        throw;
    }
}
} // namespace qv_ml
