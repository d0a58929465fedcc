#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace qv_util
{
/** A range whose lower half of travel runs linearly from start to knee and whose upper
    half runs exponentially from knee to end, with the same slope on both sides of the
    knee. When (end - knee) <= (knee - start) the upper half is practically linear and
    reaches knee + (knee - start) at the top. Skew 1, no snapping function. */
juce::NormalisableRange<float> normRangeLinearThenExponential (float start, float knee, float end, float interval);

/** A piecewise-linear range through points (x = position 0..1, y = value shown there),
    sorted by x (points with equal x keep their order). The range runs from the first y
    to the last y. Fewer than two usable points give the plain range 0..1.
    Positions outside the points' span give the nearest end value; values outside it
    give the nearest end position. */
juce::NormalisableRange<float> normRangeFromPoints (const juce::Array<juce::Point<float>>& points,
                                                    std::optional<float> interval);
} // namespace qv_util
