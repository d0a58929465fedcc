#pragma once

namespace bq2::motion
{
/** A cubic-bezier curve from (0, 0) to (1, 1), given by its two inner control points. */
struct Easing
{
    float x1, y1, x2, y2;

    /** The default of every animated value: quick start, long soft landing. */
    static constexpr Easing standard() { return { 0.2f, 0.7f, 0.2f, 1.0f }; }
    /** Switches, splitters, panels and the convenience forms of AnimatedValue. */
    static constexpr Easing gentle() { return { 0.25f, 0.1f, 0.25f, 1.0f }; }
    /** Symmetric ease in and out, for the timeline's model transitions. */
    static constexpr Easing inOut() { return { 0.65f, 0.0f, 0.35f, 1.0f }; }
};

/** The curve's y at x, found by bisecting the curve parameter; x at or below 0 gives 0,
    at or above 1 gives 1. */
float cubicBezier (Easing easing, float x);
} // namespace bq2::motion
