#pragma once

#include "MouthNoiseConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace qv_sedtools
{
class LabelLane;
}

namespace qv_ml
{
class MouthNoiseBackend;

struct MouthNoiseResult
{
    /** "mouth_noise_detection": "clean" and "mouth_noise" labels in time order. */
    std::shared_ptr<qv_sedtools::LabelLane> labelLane;
    /** One value per "mouth_noise" label, in order. */
    std::vector<float> confidences;
};

/** Finds mouth noise: 16 kHz mono, one-second windows every 0.25 s, the first 49 frame
    outputs of each averaged into one probability per 20 ms frame, then smoothed, thresholded
    and turned into segments. Nothing in the worker starts it. [worker thread] */
class MouthNoiseProcessor
{
public:
    using Segment = std::pair<int32_t, int32_t>; // [start, end) in frames
    using Segments = std::vector<Segment>;

    MouthNoiseProcessor();
    ~MouthNoiseProcessor();

    /** Validates, stores the config and installs and loads a fresh back-end; failures throw
        QuorvaneModelLoadException (the unloaded back-end stays installed). */
    void setup (const MouthNoiseConfig& config);

    /** Throws std::runtime_error when setup was never called or the buffer has no channels. */
    MouthNoiseResult runInference (const juce::AudioBuffer<float>& buffer, double sampleRate);

    std::vector<float> computeGlobalFrameProbabilities (const std::vector<float>& audio16k);
    MouthNoiseResult buildResult (const std::vector<float>& frameProbabilities) const;
    void resampleTo16k (juce::AudioBuffer<float>& buffer, std::vector<float>& out, double sampleRate) const;

    static std::unique_ptr<MouthNoiseBackend> createBackend();
    static std::vector<int> getWindowStarts (int numSamples);
    static float sigmoid (float x);
    static std::vector<float> gaussianSmooth (const std::vector<float>& signal, float sigma, int radius);
    static Segments buildSegments (const std::vector<float>& smoothed, float threshold);
    static void mergeCloseSegments (Segments& segments, float maxGapSeconds, float frameDurationSeconds);
    static void removeShortSegments (Segments& segments, float minDurationSeconds, float frameDurationSeconds);

    /** Installs a back-end without loading; for tests. */
    void setBackendForTesting (std::unique_ptr<MouthNoiseBackend> backend);

private:
    MouthNoiseConfig config;
    std::unique_ptr<MouthNoiseBackend> backend;
};
} // namespace qv_ml
