#pragma once

#include "BandwidthSettings.h"

#include <Brisquel/analysis/ipc/InferenceStep.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qv_sedtools
{
class LabelLane;
}

namespace qv_ml
{
class DetectionModelProcessor;
class DemucsProcessor;
class BandwidthExtensionProcessor;
class CrepeProcessor;
} // namespace qv_ml

/** Runs one request's steps in order on a working copy of its audio. [worker thread]

    The contract the pipe server and the offline mode rely on:
      - error and warning are emptied first; a failing step ends the request with its text
        in error, and the outputs of the steps completed before it keep their results;
      - each completed step fills its own output (Isolation -> isolationOut, Bandwidth ->
        bandwidthOut, Detection -> labels, Pitch -> pitch); the others stay as passed;
      - a skipped Bandwidth step only adds its reason to warning (reasons joined by an empty
        line); unknown step values do nothing; no std::exception leaves the call.

    Each step's processor is made on first use and kept; one whose set-up failed is not kept,
    so the next request of that step loads it again. Isolation and Bandwidth run under the
    cross-process GpuLock. Without a graphics adapter the Bandwidth step runs on the CPU, and
    none of its graphics-card checks and releases apply. */
class InferencePipeline
{
public:
    /** What the pipeline asks of its surroundings; tests replace them. */
    struct Environment
    {
        juce::File modelsFolder;
        /** Whether a graphics adapter is reported; empty counts as none. */
        std::function<bool()> graphicsAdapterReported;
        std::function<std::optional<uint64_t>()> freeVideoMemoryMB;
        std::function<void (const juce::String& type, const juce::String& message)> reportException;
        int gpuLockTimeoutMs;
    };

    /** The worker's surroundings: the program-data models, the runtime's adapter and
        video-memory queries, the crash-report service and a 60 s GPU lock time-out. */
    static Environment defaultEnvironment();

    InferencePipeline();
    explicit InferencePipeline (Environment environment);
    ~InferencePipeline();

    void runInferencePipeline (const juce::AudioBuffer<float>& input,
                               juce::AudioBuffer<float>& isolationOut,
                               juce::AudioBuffer<float>& bandwidthOut,
                               std::shared_ptr<qv_sedtools::LabelLane>& labels,
                               juce::Array<float>& pitch,
                               double sampleRate,
                               const juce::Array<InferenceStep>& steps,
                               juce::String& error,
                               juce::String& warning);

    static constexpr const char* failurePrefix = "Inference failed with exception: ";

    BandwidthSettings bandwidthSettings;

    [[nodiscard]] bool hasBandwidthProcessor() const noexcept { return bandwidthProcessor != nullptr; }
    [[nodiscard]] int getBandwidthGpuFailures() const noexcept { return bandwidthGpuFailures; }

private:
    bool runBandwidthIfPossible (juce::AudioBuffer<float>& buffer, double sampleRate, bool gpuAllowed, juce::String& warning);
    void ensureModelsForStep (InferenceStep step);
    static void replaceSilentChannel (juce::AudioBuffer<float>& buffer);
    juce::File modelFile (const juce::String& name) const;

    Environment environment;
    std::unique_ptr<qv_ml::DetectionModelProcessor> detectionProcessor;
    std::unique_ptr<qv_ml::DemucsProcessor> separationProcessor;
    std::unique_ptr<qv_ml::BandwidthExtensionProcessor> bandwidthProcessor;
    std::unique_ptr<qv_ml::CrepeProcessor> pitchProcessor;
    int bandwidthGpuFailures = 0;
    bool detectionLoadErrorReported = false;
    /** The device of the bandwidth processor that exists, or of the next one made. */
    bool bandwidthOnGpu = false;

    JUCE_DECLARE_NON_COPYABLE (InferencePipeline)
};
