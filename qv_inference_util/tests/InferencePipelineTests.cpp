/*
 * Runs one InferencePipeline through a table of step lists and checks which of the caller's
 * outputs each run replaces. Each case starts from fresh Outputs whose contents serve as markers,
 * so an output that no step filled is recognised by its old size or pointer. The pipeline object
 * and the sine input are shared by the cases, so state carried from one run into the next would
 * show as a wrong output.
 */
#include "InferencePipeline.h"

#include <qv_sedtools/qv_sedtools.h>
#include <support/TestAudio.h>
#include <gtest/gtest.h>

namespace
{
struct Outputs
{
    // The lengths 3 and 5 differ from each other and from the input's length, so an untouched
    // buffer cannot pass for a filled one.
    juce::AudioBuffer<float> isolation { 1, 3 }, bandwidth { 1, 5 };
    std::shared_ptr<qv_sedtools::LabelLane> labels = qv_sedtools::LabelLane::create ("caller's");
    // One value only: the test takes more than one as the sign that the pitch step ran.
    juce::Array<float> pitch { 42.0f };
    // Old texts that each run has to replace, even a run that reports nothing.
    juce::String error = "old error", warning = "old warning";
};

struct Case
{
    const char* name;
    juce::Array<InferenceStep> steps;
    bool emptyInput;
    const char* error;
    bool isolation, bandwidth, labels;
};

TEST (InferencePipeline, eachStepFillsOnlyItsOwnOutput)
{
    const Case cases[] = {
        { "no steps", {}, false, "Inference failed with exception: No inference steps specified in the input message", false, false, false },
        { "empty input, no steps", {}, true, "Inference failed with exception: Input buffer is empty", false, false, false },
        { "empty input", { InferenceStep::Isolation }, true, "Inference failed with exception: Input buffer is empty", false, false, false },
        // This machine reports no graphics adapter: the Bandwidth step runs on the CPU.
        { "bandwidth only", { InferenceStep::Bandwidth }, false, "", false, true, false },
        { "unknown step", { (InferenceStep) 7 }, false, "", false, false, false },
        { "detection then isolation", { InferenceStep::Detection, InferenceStep::Isolation }, false, "", true, false, true },
        { "all, twice", { InferenceStep::Isolation, InferenceStep::Bandwidth, InferenceStep::Detection, InferenceStep::Pitch, InferenceStep::Isolation },
          false, "", true, true, true },
    };

    // Shared by all cases on purpose, so a failed run is followed by runs that must work.
    InferencePipeline pipeline;
    const auto audio = qv_test::audio::sine (44100.0, 0.2, 220.0, 0.5f, 2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Outputs out;
        // This second reference keeps the first lane alive, so a new lane cannot get the same
        // address and look unchanged.
        const auto callerLabels = out.labels;
        const juce::AudioBuffer<float> input = c.emptyInput ? juce::AudioBuffer<float>() : audio;
        pipeline.runInferencePipeline (input, out.isolation, out.bandwidth, out.labels, out.pitch, 44100.0, c.steps, out.error, out.warning);

        EXPECT_EQ (out.error, c.error);
        EXPECT_EQ (out.warning, "");
        EXPECT_EQ (out.isolation.getNumSamples(), c.isolation ? audio.getNumSamples() : 3);
        EXPECT_EQ (out.bandwidth.getNumSamples(), c.bandwidth ? audio.getNumSamples() : 5);
        EXPECT_EQ (out.labels != callerLabels, c.labels);

        if (c.labels)
            EXPECT_EQ (out.labels->getName(), "detection_results");

        // A listed pitch step counts only if the case expects no error.
        const bool pitchRan = c.steps.contains (InferenceStep::Pitch) && juce::String (c.error).isEmpty();
        EXPECT_EQ (out.pitch.size() > 1, pitchRan);

        // The stand-in separation model returns the voice band-limited to 20 Hz .. 19 kHz. An
        // isolation after the bandwidth step sees its result, where the stand-in lows model has
        // added the 220 Hz tone once more.
        bool bandwidthSeen = false, extendedBefore = false;
        // Each isolation overwrites the flag, so the last one decides. In "all, twice" the first
        // isolation sets false, the second, after the bandwidth step, sets true: twice the input
        // sample is expected.
        for (const auto step : c.steps)
        {
            bandwidthSeen = bandwidthSeen || step == InferenceStep::Bandwidth;
            if (step == InferenceStep::Isolation)
                extendedBefore = bandwidthSeen;
        }

        if (c.isolation)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (out.isolation.getSample (ch, 4000), (extendedBefore ? 2.0f : 1.0f) * audio.getSample (ch, 4000), 0.01f);
    }
}
} // namespace
