#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

namespace qv_util
{
/** A named list of run times in milliseconds. Not synchronised: one thread owns it. */
struct RunTimes
{
    struct AverageMinMax
    {
        float average = 0.0f;
        float minimum = std::numeric_limits<float>::max(); // of an empty list
        float maximum = 0.0f;
    };

    RunTimes (int reserveCount, const char* name);

    void addRun (float seconds);
    AverageMinMax getAverageMinMax() const;

    /** The statistics as text; empties the list. */
    juce::String getDebugText();

    std::vector<float> times;
    juce::String name;
    size_t reserveCount;
};
} // namespace qv_util
