#pragma once

#include <juce_core/juce_core.h>

/** The inference steps a request can ask for, carried as signed 32-bit integers.
    Any other value travels unchanged and does nothing. */
enum class InferenceStep : juce::int32
{
    Isolation = 0,
    Bandwidth = 1,
    Detection = 2,
    Pitch = 3
};

/** "Isolation", "Bandwidth", "Detection", "Pitch" or "Unknown". */
juce::String inferenceStepName (InferenceStep step);

/** One word and one blank per known step ("Isolation Detection "); unknown values add nothing. */
juce::String inferenceStepsToString (const juce::Array<InferenceStep>& steps);
