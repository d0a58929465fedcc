#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace bq2::editor
{
/** The loop as the current mode reports it: seconds from the standalone controller, or
    the host's loop points in quarter notes with its tempo map. */
struct LoopInfo
{
    bool enabled = false;
    double start = 0.0;
    double end = 0.0;
    bool hasRange = false;
    bool hostLoopKnown = false;
    bool hostLoopEnabled = false;
    double hostLoopStart = 0.0;
    double hostLoopEnd = 0.0;
    /** (time in seconds, position in quarter notes) */
    std::vector<std::pair<double, double>> tempoEntries;
};

/** The loop the timeline shows. */
struct LoopDisplay
{
    bool enabled = false;
    double start = 0.0;
    double end = 0.0;
    bool rangeValid = false;
};

/** A loop change the editor asked for and shows until the mode confirms it. */
struct PendingLoopChange
{
    bool active = false;
    bool enabled = false;
    double start = 0.0;
    double end = 0.0;
    bool hasRange = false;
    double timeMs = 0.0;
};

/** Seconds of a quarter-note position through the tempo map, extrapolated beyond its first
    and last entries; nothing for a map of fewer than two entries or one that does not
    rise strictly in both time and position. */
std::optional<double> quarterToSeconds (const std::vector<std::pair<double, double>>& entries, double quarters);

/** The loop to show: a pending change until the mode reports the same state (ends within
    10 ms) or the time-out passes, then what the mode reports. Ends the pending change. */
LoopDisplay resolveLoopDisplay (const LoopInfo& info, PendingLoopChange& pending, double nowMs, double timeoutMs);
} // namespace bq2::editor
