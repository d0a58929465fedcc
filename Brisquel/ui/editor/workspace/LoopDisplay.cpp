/*
 * Works out which loop to show from what the mode reports and what the editor has just asked for.
 * Each call first turns the report into seconds, using the tempo map for host loops, then compares
 * it with the pending change. The pending record is the only state carried between calls, and it
 * is cleared here.
 */
#include "LoopDisplay.h"

#include <cmath>

namespace bq2::editor
{
std::optional<double> quarterToSeconds (const std::vector<std::pair<double, double>>& entries, double quarters)
{
    if (entries.size() < 2)
        return std::nullopt;
    // Strict rise also keeps the division below away from zero; the negated test rejects NaN too.
    for (size_t i = 1; i < entries.size(); ++i)
        if (! (entries[i].first > entries[i - 1].first && entries[i].second > entries[i - 1].second))
            return std::nullopt;

    // Positions past the last entry use the last segment, those before the first use the first.
    // With (0, 0), (2, 4), (3, 8), quarter 6 gives 2 + 2 * 1 / 4 = 2.5 s.
    size_t b = entries.size() - 1;
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].second >= quarters)
        {
            b = i;
            break;
        }

    const auto& [t0, q0] = entries[b - 1];
    const auto& [t1, q1] = entries[b];
    return t0 + (quarters - q0) * (t1 - t0) / (q1 - q0);
}

namespace
{
    LoopDisplay currentDisplay (const LoopInfo& info)
    {
        if (info.hasRange)
            return { info.enabled, info.start, info.end, true };

        if (info.hostLoopKnown)
        {
            const auto start = quarterToSeconds (info.tempoEntries, info.hostLoopStart);
            const auto end = quarterToSeconds (info.tempoEntries, info.hostLoopEnd);
            if (start && end && *start <= *end)
                return { info.hostLoopEnabled, *start, *end, true };
        }
        return { info.hostLoopEnabled, 0.0, 0.0, false };
    }

    constexpr double confirmToleranceSeconds = 0.01;
} // namespace

LoopDisplay resolveLoopDisplay (const LoopInfo& info, PendingLoopChange& pending, double nowMs, double timeoutMs)
{
    const auto current = currentDisplay (info);
    if (! pending.active)
        return current;

    const bool confirmed = current.enabled == pending.enabled
                           && (! pending.hasRange
                               || (current.rangeValid && std::abs (current.start - pending.start) <= confirmToleranceSeconds
                                   && std::abs (current.end - pending.end) <= confirmToleranceSeconds));
    if (confirmed || nowMs - pending.timeMs > timeoutMs)
    {
        pending.active = false;
        return current;
    }

    if (pending.hasRange)
        return { pending.enabled, pending.start, pending.end, true };
    // A change of the switch alone keeps the reported range.
    return { pending.enabled, current.start, current.end, current.rangeValid };
}
} // namespace bq2::editor
