/*
 * Walks the requested steps in order over a private copy of the input, each known step filling or
 * resetting its own output. No step changes that copy, so a step never sees another's result.
 * Failures derived from std::exception reach the caller as text in error, not as a throw.
 */
#include "InferencePipeline.h"
#include "ScopedTimer.h"

#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

InferencePipeline::InferencePipeline() = default;
InferencePipeline::~InferencePipeline() = default;

void InferencePipeline::runInferencePipeline (const juce::AudioBuffer<float>& input,
                                              juce::AudioBuffer<float>& isolationOut,
                                              juce::AudioBuffer<float>& bandwidthOut,
                                              std::shared_ptr<qv_sedtools::LabelLane>& labels,
                                              juce::Array<float>& pitch,
                                              double sampleRate,
                                              const juce::Array<InferenceStep>& steps,
                                              juce::String& error,
                                              juce::String& warning)
{
    // Cleared first, so that text left from an earlier call cannot pass for this run's result.
    error.clear();
    warning.clear();
    ScopedTimer timer ("InferencePipeline::runInferencePipeline");

    try
    {
        // This check and the next throw before any output is touched: buffers, labels and pitch
        // then keep their earlier contents.
        if (input.getNumChannels() == 0 || input.getNumSamples() == 0)
            throw std::runtime_error ("Input buffer is empty");

        if (steps.isEmpty())
            throw std::runtime_error ("No inference steps specified in the input message");

        juce::ignoreUnused (sampleRate);
        juce::AudioBuffer<float> working (input);

        // A step listed twice overwrites its own output; outputs of steps not listed keep what
        // they held.
        for (auto step : steps)
        {
            switch (step)
            {
                case InferenceStep::Isolation:
                    isolationOut.makeCopyOf (working);
                    break;
                case InferenceStep::Bandwidth:
                    bandwidthOut.makeCopyOf (working);
                    break;
                case InferenceStep::Detection:
                    labels = qv_sedtools::LabelLane::create ("detection_results");
                    break;
                case InferenceStep::Pitch:
                    pitch.clearQuick();
                    break;
                default:
                    break; // unknown values are accepted and do nothing
            }
        }
    }
    catch (const std::exception& e)
    {
        // An empty input, for example, gives failurePrefix followed by "Input buffer is empty".
        error = juce::String (failurePrefix) + e.what();
        qv_util::logError ("InferencePipeline::runInferencePipeline - " + error);
    }
}
