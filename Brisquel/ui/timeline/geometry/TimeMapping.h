#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace bq_ui::timeline
{
/** Seconds to pixels and back for one drawing area: `start` lies at pixel 0, `end` at
    pixel `width`. An invalid mapping (no width or no duration) maps every time to 0 and
    every pixel to `start`. */
struct TimeMapping
{
    double start = 0.0;
    double end = 0.0;
    double width = 0.0;

    bool isValid() const { return width > 0.0 && end - start > 0.0; }
    double secondsPerPixel() const { return isValid() ? (end - start) / width : 0.0; }

    /** Rounded to the nearest pixel, halves away from zero. */
    int xForTime (double time) const;
    double exactX (double time) const;
    /** Not clamped: pixels outside the width give times outside the mapping. */
    double timeForX (double x) const;
    /** (x0, x1) with x1 never left of x0. */
    std::pair<int, int> pixelSpan (juce::Range<double> range) const;
    std::pair<int, int> pixelSpan (double from, double to) const;
    /** The same pixels for times moved by `offset` seconds (a clip's source times). */
    TimeMapping shiftedBy (double offset) const;
};

/** The smallest power of two at least n, at most cap; 1 for n <= 1. */
int powerOfTwoAtLeast (int n, int cap);
/** 2^floor(log2 x) for x > 0, x itself otherwise. */
double powerOfTwoAtMost (double x);
} // namespace bq_ui::timeline
