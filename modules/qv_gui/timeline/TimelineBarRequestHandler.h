#pragma once

namespace qv_gui
{
/** The loop region exchanged between a timeline view and the owner of playback. */
struct TimelineBarLoopRegion
{
    bool active = false;  // a loop region has been set; every request sets it
    bool enabled = false; // the loop is switched on
    double start = 0.0;   // seconds
    double end = 0.0;     // seconds
};

/** How a timeline view asks whoever owns playback to seek or to change the loop. Callers ask
    canRequest... first and make the request only when the answer is true. The defaults
    refuse everything. Held by raw pointer, never owned by its users. [message thread] */
class TimelineBarRequestHandler
{
public:
    using LoopRegion = TimelineBarLoopRegion;

    virtual ~TimelineBarRequestHandler() = default;

    virtual bool canRequestLoopRegion() { return false; }

    /** fromPress: a new range set from outside a drag (the editor's loop-range change);
        false for drags, drag ends and loop toggles. The caller keeps what is left in the
        region. */
    virtual void requestLoopRegion (LoopRegion& region, bool fromPress) { (void) region; (void) fromPress; }

    virtual bool canRequestPlaybackPosition() { return false; }
    virtual void requestPlaybackPosition (double seconds) { (void) seconds; }

    /** Whether ticks and labels may follow bars and beats when a tempo is known. */
    virtual bool usesMusicalGrid() { return true; }
};
} // namespace qv_gui
