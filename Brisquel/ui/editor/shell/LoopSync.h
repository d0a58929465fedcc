#pragma once

#include <Brisquel/ui/editor/workspace/LoopDisplay.h>

#include <optional>

namespace bq2::editor
{
/** The loop the timeline and the top bar show. */
struct LoopState
{
    bool enabled = false;
    double start = 0.0, end = 0.0;
    bool hasRange = false;
    bool operator== (const LoopState&) const = default;
};

/** A loop change the user asked for that the transport has not confirmed yet. */
struct LoopRequest
{
    bool enabled = false;
    double start = 0.0, end = 0.0;
    bool hasRange = false;
    double requestedAt = 0.0; ///< milliseconds
};

/** The transport's loop as read at one tick: the standalone player's own in seconds, or the
    host's in quarter notes with the host's tempo map (ARA) to turn them into seconds. */
using TransportLoop = LoopInfo;

struct Tempo
{
    double bpm = 0.0;
    int numerator = 0, denominator = 0;
    bool operator== (const Tempo&) const = default;
};

/** The loop to show: the pending request until the transport confirms it (within 0.01 s)
    or the timeout has passed, then the transport's. Clears the request when it is done. */
LoopState reconcileLoop (const TransportLoop& transport, std::optional<LoopRequest>& pending, double nowMs, double timeoutMs);
} // namespace bq2::editor
