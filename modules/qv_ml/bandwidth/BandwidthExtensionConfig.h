#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace qv_ml
{
/** Configuration of the bandwidth extension (Recover Lowend and Recover Highs). */
struct BandwidthExtensionConfig
{
    juce::String lowsModelPath;      // "1.onnx", required
    juce::String encoderModelPath;   // "2.onnx", required
    juce::String decoderModelPath;   // "3.onnx", required
    juce::String mapperModelPath;    // "5.onnx"; empty selects the codec forms without a mapper
    juce::String quantiserModelPath; // optional, used only with a mapper
    float chunkSeconds = 2.0f;
    float chunkContextSeconds = 1.0f;
    int32_t codecWindowSamples = 0;  // <= 0: the default or the model's own size
    juce::String highsModelPath;     // "4.onnx", required
    float levelCapDb = 6.0f;
    bool useDirectML = true;
    float expanderDepthDb = -24.0f;  // >= 0 switches the expander off
    bool verifyGpuOutput = false;    // plausibility checks; the models may not fall back to the CPU
    float fixedCutoffHz = 3000.0f;   // <= 0: detect the cut-off
    std::optional<float> cutoffOverrideHz; // > 0: the cut-off; <= 0: lows only
};
} // namespace qv_ml
