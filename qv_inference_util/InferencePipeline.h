#pragma once

#include <Brisquel/analysis/ipc/InferenceStep.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>

namespace qv_sedtools
{
class LabelLane;
}

/** Runs one request's steps in order on a working copy of its audio. [worker thread]

    The contract the pipe server and the offline mode rely on:
      - error and warning are emptied first; a failing step ends the request with its text
        in error, and the outputs of the steps completed before it keep their results;
      - each completed step fills its own output (Isolation -> isolationOut, Bandwidth ->
        bandwidthOut, Detection -> labels, Pitch -> pitch); the others stay as passed;
      - unknown step values do nothing; no std::exception leaves the call.

    This build answers through stand-in steps that hand the working audio on unchanged:
    isolation and bandwidth echo it, detection gives an empty lane "detection_results" and
    pitch an empty list. The model steps replace them without changing this interface. */
class InferencePipeline
{
public:
    InferencePipeline();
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

private:
    JUCE_DECLARE_NON_COPYABLE (InferencePipeline)
};
