#include "LoopSync.h"

#include <cmath>

namespace bq2::editor
{
std::optional<double> quartersToSeconds (double quarters, const std::vector<std::pair<double, double>>& map)
{
    if (map.size() < 2)
        return std::nullopt;
    for (size_t i = 1; i < map.size(); ++i)
        if (! (map[i].first > map[i - 1].first && map[i].second > map[i - 1].second))
            return std::nullopt;

    size_t segment = map.size() - 1;
    for (size_t i = 1; i < map.size(); ++i)
        if (map[i].second >= quarters)
        {
            segment = i;
            break;
        }
    const auto& [s0, q0] = map[segment - 1];
    const auto& [s1, q1] = map[segment];
    return s0 + (quarters - q0) * (s1 - s0) / (q1 - q0);
}

LoopState reconcileLoop (const TransportLoop& transport, std::optional<LoopRequest>& pending, double nowMs, double timeoutMs)
{
    LoopState current;
    if (transport.valid)
    {
        current = { transport.enabled, transport.start, transport.end, true };
    }
    else
    {
        current.enabled = transport.hostEnabled;
        if (transport.hostHasLoop)
        {
            const auto start = quartersToSeconds (transport.hostStartQuarters, transport.tempoMap);
            const auto end = quartersToSeconds (transport.hostEndQuarters, transport.tempoMap);
            if (start && end && *start <= *end)
                current = { transport.hostEnabled, *start, *end, true };
        }
    }

    if (! pending)
        return current;

    const auto& r = *pending;
    const bool confirmed = current.enabled == r.enabled
                           && (! r.hasRange
                               || (current.hasRange && std::abs (current.start - r.start) <= 0.01 && std::abs (current.end - r.end) <= 0.01));
    if (confirmed || nowMs - r.requestedAt > timeoutMs)
    {
        pending.reset();
        return current;
    }
    if (r.hasRange)
        return { r.enabled, r.start, r.end, true };
    return { r.enabled, current.start, current.end, current.hasRange };
}
} // namespace bq2::editor
