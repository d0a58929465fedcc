/*
 * Stores run times as milliseconds and computes the statistics afresh from the whole list at each
 * request.
 */
#include "RunTimes.h"

#include <algorithm>

namespace qv_util
{
RunTimes::RunTimes (int reserveCountIn, const char* nameIn)
    : name (nameIn), reserveCount ((size_t) juce::jmax (0, reserveCountIn))
{
    times.reserve (reserveCount);
}

void RunTimes::addRun (float seconds)
{
    // 0.25 s is stored as 250.
    times.push_back (seconds * 1000.0f);
}

RunTimes::AverageMinMax RunTimes::getAverageMinMax() const
{
    AverageMinMax result;
    // An empty list keeps the defaults: the largest float as minimum, 0 for the others.
    if (times.empty())
        return result;

    // Summed in double, so that adding many floats loses little precision.
    double sum = 0.0;
    for (auto t : times)
    {
        sum += t;
        result.minimum = std::min (result.minimum, t);
        result.maximum = std::max (result.maximum, t);
    }
    result.average = (float) (sum / (double) times.size());
    return result;
}

juce::String RunTimes::getDebugText()
{
    if (times.empty())
        return "no runs to dbg!";

    const auto stats = getAverageMinMax();
    juce::String text;
    text << "\n\n - " << name << " total runs: " << (int) times.size()
         << "\n minTimeMS: " << juce::String (stats.minimum)
         << "\n avgTimeMS: " << juce::String (stats.average)
         << "\n maxTimeMS: " << juce::String (stats.maximum);
    // The next text covers only the runs added from here on.
    times.clear();
    return text;
}
} // namespace qv_util
