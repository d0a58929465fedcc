/*
 * Passes the pending request to the display resolver as a plain struct and drops the request when
 * that struct comes back inactive.
 */
#include "LoopSync.h"

namespace bq2::editor
{
LoopState reconcileLoop (const TransportLoop& transport, std::optional<LoopRequest>& pending, double nowMs, double timeoutMs)
{
    PendingLoopChange change;
    if (pending)
        change = { true, pending->enabled, pending->start, pending->end, pending->hasRange, pending->requestedAt };
    const auto shown = resolveLoopDisplay (transport, change, nowMs, timeoutMs);
    if (! change.active)
        pending.reset();
    return { shown.enabled, shown.start, shown.end, shown.rangeValid };
}
} // namespace bq2::editor
