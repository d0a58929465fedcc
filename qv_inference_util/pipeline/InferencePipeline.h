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
struct Resampled16kCopy;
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

    /** One request's work under way: the audio as the steps so far left it, and their
        results. Made by startRun; its steps may run in several calls of runSteps, and on
        different threads, as long as no two threads use one step's processor at once: the
        worker runs the steps that change the audio of the next request while the steps that
        only read it finish the last one (see readingStepsFrom). */
    struct Run
    {
        juce::Array<InferenceStep> steps;
        double sampleRate = 0.0;
        int nextStep = 0;
        juce::AudioBuffer<float> working;
        juce::AudioBuffer<float> isolation, bandwidth;
        std::shared_ptr<qv_sedtools::LabelLane> labels;
        juce::Array<float> pitch;
        bool isolationDone = false, bandwidthDone = false, labelsDone = false, pitchDone = false;
        juce::String error, warning;
        /** The 16 kHz copy that detection and pitch share, once made after the last step that
            changed the audio. */
        std::shared_ptr<const qv_ml::Resampled16kCopy> copy16k;
        bool copy16kMade = false;
    };

    /** Checks a request and makes its working copy; a request that is refused ends at once,
        with its reason in error. */
    Run startRun (const juce::AudioBuffer<float>& input, double sampleRate, const juce::Array<InferenceStep>& steps);

    /** Runs the run's next steps up to, not including, step `end`. A failing step ends the run:
        later calls run nothing. */
    void runSteps (Run& run, int end);

    /** Where the steps at the end of `steps` that only read the audio (Detection, Pitch)
        begin: steps.size() when the last step changes the audio. */
    static int readingStepsFrom (const juce::Array<InferenceStep>& steps);

    /** Whether a reading step comes before `end`: such a step would use the processor that
        another request's reading steps may be using. */
    static bool readsBefore (const juce::Array<InferenceStep>& steps, int end);

    static constexpr const char* failurePrefix = "Inference failed with exception: ";

    BandwidthSettings bandwidthSettings;

    [[nodiscard]] bool hasBandwidthProcessor() const noexcept { return bandwidthProcessor != nullptr; }
    [[nodiscard]] int getBandwidthGpuFailures() const noexcept { return bandwidthGpuFailures; }

private:
    /** Detection and pitch read the working audio and change nothing. */
    static bool onlyReads (InferenceStep step);
    void runStep (Run& run, InferenceStep step);
    const qv_ml::Resampled16kCopy* get16kCopy (Run& run) const;
    /** Runs work, turning what it throws into the run's error (and a crash report). */
    template <typename Work>
    void guarded (Run& run, Work&& work);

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
