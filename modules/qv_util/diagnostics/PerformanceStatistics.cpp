/*
 * Gathers timing samples and derives run counts, averages, extremes and deviation from them for a
 * summary string or a log report. Samples are kept only while the object's log level is enabled,
 * in a vector created on first need. The figures are computed afresh from that vector on each call
 * and come out as 0 when it is empty. Nothing here locks, so recording and reading from several
 * threads needs outside synchronisation.
 */
#include "PerformanceStatistics.h"

#include "../logging/Logger.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qv_util
{
PerformanceStatistics::PerformanceStatistics (const juce::String& nameIn, int logLevelIn, const juce::String& unitIn)
    : name (nameIn), unit (unitIn), logLevel (logLevelIn)
{
}

bool PerformanceStatistics::isEnabled() const
{
    return isLogLevelEnabled (logLevel);
}

void PerformanceStatistics::addSample (double value)
{
    // Set before the level check, so the last value is kept even when the sample is not stored.
    lastValue = value;
    if (! isEnabled())
        return;
    if (samples == nullptr)
        samples = std::make_unique<std::vector<double>>();
    samples->push_back (value);
}

void PerformanceStatistics::reserve (size_t numSamples)
{
    // With the level disabled no samples would be stored, so no memory is taken for them.
    if (! isEnabled() || numSamples == 0)
        return;
    if (samples == nullptr)
        samples = std::make_unique<std::vector<double>>();
    samples->reserve (numSamples);
}

void PerformanceStatistics::logRun (int runIndex) const
{
    if (! isEnabled())
        return;
    logAtLevel (logLevel, "  Run " + juce::String (runIndex) + "...");
    // Prints the most recent sample whatever `runIndex` says, so call this straight after adding
    // that run's sample.
    if (hasData() && lastValue > 0.0)
        logAtLevel (logLevel, "    Time: " + juce::String (lastValue, 1) + " " + unit);
}

const std::vector<double>& PerformanceStatistics::getSamples() const noexcept
{
    // A static empty vector lets the function return a reference even before any sample exists. A
    // reference to the real samples is invalid after reset().
    static const std::vector<double> none;
    return samples != nullptr ? *samples : none;
}

int PerformanceStatistics::getNumRuns() const noexcept
{
    return (int) getSamples().size();
}

double PerformanceStatistics::getTotal() const
{
    const auto& s = getSamples();
    return std::accumulate (s.begin(), s.end(), 0.0);
}

double PerformanceStatistics::getAverage() const
{
    return hasData() ? getTotal() / (double) getNumRuns() : 0.0;
}

double PerformanceStatistics::getMedian() const
{
    if (! hasData())
        return 0.0;
    // Sorts a copy, so the samples stay in the order they were recorded.
    auto sorted = getSamples();
    std::sort (sorted.begin(), sorted.end());
    const auto n = sorted.size();
    // An even count averages the two middle values: 1, 2, 3, 10 gives 0.5 * (2 + 3) = 2.5.
    return n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

double PerformanceStatistics::getMin() const
{
    const auto& s = getSamples();
    return s.empty() ? 0.0 : *std::min_element (s.begin(), s.end());
}

double PerformanceStatistics::getMax() const
{
    const auto& s = getSamples();
    return s.empty() ? 0.0 : *std::max_element (s.begin(), s.end());
}

double PerformanceStatistics::getStdDeviation() const
{
    const auto& s = getSamples();
    // One sample has no deviation, and none would lead to a division by zero below.
    if (s.size() < 2)
        return 0.0;
    const auto mean = getAverage();
    double sum = 0.0;
    for (auto v : s)
        sum += (v - mean) * (v - mean);
    // Divides by n, not n - 1: samples 2 and 4 have mean 3 and squared sum 2, so the result is
    // sqrt (2 / 2) = 1.
    return std::sqrt (sum / (double) s.size());
}

double PerformanceStatistics::getSpread() const
{
    // The range from smallest to largest sample, which is 0 for a single sample or none.
    return getMax() - getMin();
}

void PerformanceStatistics::reset()
{
    // Frees the vector together with any reserved capacity, so a later run has to call reserve()
    // again to get it back.
    samples.reset();
    lastValue = 0.0;
}

juce::String PerformanceStatistics::getSummary() const
{
    if (! hasData())
        return "No timing data available for " + name;

    const auto withUnit = [this] (double v) { return juce::String (v, 1) + " " + unit; };
    juce::String text;
    text << "Performance Statistics: " << name << "\n"
         << "Runs: " << getNumRuns() << "\n"
         << "Average: " << withUnit (getAverage()) << "\n"
         << "Min: " << withUnit (getMin()) << "\n"
         << "Max: " << withUnit (getMax()) << "\n";
    return text;
}

void PerformanceStatistics::logReport() const
{
    if (! hasData())
    {
        // Goes out as a warning, not at the object's own log level.
        logWarning ("PerformanceStatistics: No timing data available for " + name);
        return;
    }

    const auto withUnit = [this] (double v) { return juce::String (v, 1) + " " + unit; };
    logAtLevel (logLevel, "=== Performance Statistics: " + name + " ===");
    logAtLevel (logLevel, "Runs completed: " + juce::String (getNumRuns()));
    logAtLevel (logLevel, "Total time: " + withUnit (getTotal()));
    logAtLevel (logLevel, "Average time: " + withUnit (getAverage()));
    logAtLevel (logLevel, "Median time: " + withUnit (getMedian()));
    logAtLevel (logLevel, "Min time: " + withUnit (getMin()));
    logAtLevel (logLevel, "Max time: " + withUnit (getMax()));
    logAtLevel (logLevel, "Std deviation: " + withUnit (getStdDeviation()));
    logAtLevel (logLevel, "Performance variance: " + withUnit (getSpread()) + " spread");
}
} // namespace qv_util
