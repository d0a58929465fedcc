/*
 * Turns step values into words; a value outside the enum matches no case and becomes "Unknown".
 */
#include "InferenceStep.h"

juce::String inferenceStepName (InferenceStep step)
{
    switch (step)
    {
        case InferenceStep::Isolation: return "Isolation";
        case InferenceStep::Bandwidth: return "Bandwidth";
        case InferenceStep::Detection: return "Detection";
        case InferenceStep::Pitch:     return "Pitch";
    }

    return "Unknown";
}

juce::String inferenceStepsToString (const juce::Array<InferenceStep>& steps)
{
    juce::String text;

    // The name "Unknown" marks values to skip: 0, 7, 2 gives "Isolation Detection ".
    for (auto step : steps)
        if (const auto name = inferenceStepName (step); name != "Unknown")
            text << name << " ";

    return text;
}
