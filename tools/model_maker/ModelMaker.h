#pragma once

#include <filesystem>
#include <string>
#include <vector>

/** Writes the stand-in models the inference worker loads: the same tensor names, shapes,
    symbolic dimensions and sample rates as the trained models, built from plain ONNX
    operators that do simple real work. Each function returns the serialised ONNX model. */
namespace qv_model_maker
{
inline constexpr int separationSegmentSamples = 264600; // 6 s at 44100 Hz
inline constexpr int lowsWindowSamples = 882000;        // 20 s at 44100 Hz
inline constexpr int highsWindowSamples = 264600;       // 6 s at 44100 Hz
inline constexpr int codecFrameSamples = 512;
inline constexpr int latentChannels = 1024;
inline constexpr int detectionFrameSamples = 320;       // 20 ms at 16 kHz
inline constexpr int pitchFrameSamples = 1024;          // at 16 kHz
inline constexpr int pitchBins = 360;
inline constexpr int mouthNoiseWindowSamples = 16000;   // 1 s at 16 kHz

/** Frequency of pitch bin m (20 cents apart). */
double pitchBinHz (int bin);

/** Separation: x_in [2, L] and xt_in [2, 2049, F, 2] -> halves of both, so that the back-end's
    sum of waveform and inverse spectrum gives the input back. */
std::string makeSeparationModel (int segmentSamples = separationSegmentSamples);

/** Bandwidth extension, folder "605": pass-through lows, codec, mapper and highs. */
std::string makeLowsModel();
std::string makeEncoderModel();
std::string makeMapperModel();
std::string makeDecoderModel();
std::string makeHighsModel();

/** Detection: audio [1, N] (16 kHz) -> logits [1, 3, ceil (N / 320)] of Gate, Dynamics and
    Breath, from the level of each 20 ms frame. */
std::string makeDetectionModel();

/** Pitch: frames [count, 1024] (16 kHz) -> [count, 360] harmonic-sum spectral strength at each
    bin's frequency, scaled to a peak of 1 per frame. */
std::string makePitchModel();

/** Back-ends the worker links but never runs. */
std::string makeMouthNoiseModel();
std::string makeSpectrogramStageModel();
std::string makeSeparationNetworkModel();
std::string makeInverseSpectrogramStageModel();

/** Test variants: a model whose run always fails, and a separation model with wrong shapes. */
std::string makeFailingModel();
std::string makeWrongShapeSeparationModel();
/** audio [1, "samples"] -> audio * gain: a small model for round trips and benchmarks. */
std::string makeGainModel (float gain);

struct ModelFile
{
    std::string relativePath;
    std::string bytes;
};

/** Every model the worker expects, with the file names of the models folder. */
std::vector<ModelFile> makeAllModels();

bool writeFile (const std::filesystem::path& path, const std::string& bytes);
/** Writes makeAllModels() below `folder`; false when a file cannot be written. */
bool writeAllModels (const std::filesystem::path& folder);
} // namespace qv_model_maker
