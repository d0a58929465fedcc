#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace qv_util
{
/** A named series of timings with statistics, reported to the log.

    Collects nothing unless its log level is enabled (QV_LOG_LEVEL), so an instance left
    in the code costs one comparison per sample. Not synchronised: one thread owns it.
*/
class PerformanceStatistics
{
public:
    PerformanceStatistics (const juce::String& name, int logLevel, const juce::String& unit);

    void addSample (double value);
    void reserve (size_t numSamples);

    /** Logs "  Run <i>..." and the last value. */
    void logRun (int runIndex) const;

    const std::vector<double>& getSamples() const noexcept;
    int getNumRuns() const noexcept;
    double getTotal() const;
    double getAverage() const;
    double getMedian() const;
    double getMin() const;
    double getMax() const;
    /** Population standard deviation; 0 with fewer than two samples. */
    double getStdDeviation() const;
    double getSpread() const;
    double getLast() const noexcept { return lastValue; }
    bool hasData() const noexcept { return getNumRuns() > 0; }

    void reset();
    bool isEnabled() const;

    juce::String getSummary() const;
    void logReport() const;

private:
    juce::String name, unit;
    int logLevel;
    std::unique_ptr<std::vector<double>> samples;
    double lastValue = 0.0;
};
} // namespace qv_util
