#pragma once

#include <juce_core/juce_core.h>
#include <onnxruntime_cxx_api.h>

#include <memory>
#include <string>
#include <vector>

namespace qv_ml
{
/** The spectrogram stage of a three-file separation model: one 6 s stereo segment at
    44100 Hz [1, 2, 264600] in, every output tensor of the model out. CPU only; a failed run
    gives an empty list and never throws. The worker links it but never makes one. */
class SpecOnnxBackend
{
public:
    static constexpr int segmentValues = 529200;

    SpecOnnxBackend();
    ~SpecOnnxBackend();

    /** Throws std::runtime_error ("Model file not found", the loader's or the runtime's text). */
    void setup (const juce::String& modelPath);
    std::vector<Ort::Value> runInference (const std::vector<float>& segment);

private:
    std::unique_ptr<Ort::Env> env;
    std::unique_ptr<Ort::Session> session;
    std::vector<int64_t> inputShape;
    std::vector<std::string> inputNames, outputNames;
    std::vector<float> inputBuffer;
    bool initialised = false;
};

/** The inverse stage: the segment, the separation network's two outputs and the spectrogram
    stage's outputs 2 to 5 in, the model's first output as floats out; empty on any failure. */
class ISpecOnnxBackend
{
public:
    ISpecOnnxBackend();
    ~ISpecOnnxBackend();

    void setup (const juce::String& modelPath);
    std::vector<float> runInference (const std::vector<float>& segment, std::vector<Ort::Value>& specOutputs,
                                     std::vector<Ort::Value>& separationOutputs);

private:
    std::unique_ptr<Ort::Env> env;
    std::unique_ptr<Ort::Session> session;
    std::vector<std::string> inputNames, outputNames;
    bool initialised = false;
};
} // namespace qv_ml
