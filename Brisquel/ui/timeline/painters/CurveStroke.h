#pragma once

#include <utility>

namespace bq_ui::timeline
{
/** A brush stroke being drawn, which the marks over the voice preview and the curve edits
    write into the model. Curve ids: 0 ride, 1 mouth-noise sensitivity, 2 noise and room,
    3 tone strength. */
struct CurveStroke
{
    virtual ~CurveStroke() = default;
    int curveIndex = 0;
    int clipIndex = 0;
    virtual bool isEmpty() const = 0;
    /** The value after the stroke, from the value before it. */
    virtual float applyTo (double time, float value) const = 0;
    /** The source times the stroke changes: [first, second). */
    virtual std::pair<double, double> span() const = 0;
    /** The change the stroke makes at a time, in the curve's unit. */
    virtual double valueAt (double time) const = 0;
};
} // namespace bq_ui::timeline
