#pragma once

#include <Brisquel/ui/timeline/layers/BrushLayer.h>
#include <Brisquel/ui/timeline/painters/LaneTrackPainter.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

// The band a brush stroke bends a correction curve in: a raised-cosine bump added to the
// curve, or (with Alt) a pull towards or away from the curve's weighted mean inside the
// band. Curve ids: 0 ride (dB), 1 mouth-noise sensitivity (%), 2 noise and room (dB),
// 3 tone strength (%). [message thread]

namespace bq_ui::timeline
{
/** (cos (pi |d| / (w / 2)) + 1) / 2 inside the band, 0 outside it. */
double raisedCosine (double distance, double width);
/** The range a curve's values stay in; the ride (0) has none. */
std::optional<juce::Range<float>> curveLimits (int curve);
float curveLargestStrength (int curve);
float curveStrengthStep (int curve);
float clampCurveValue (int curve, float base, float delta);
float clampCurveDelta (int curve, std::optional<float> base, float delta);
/** Pixels per unit of the curve on a row of that height. */
float curvePixelsPerUnit (int curve, float rowHeight, float rideRange);

struct BandStroke : CurveStroke
{
    struct Smoothing
    {
        float mean = 0.0f;
        float amount = 0.0f; ///< -1..1: positive pulls towards the mean
        std::vector<std::pair<double, float>> points;
        bool flat = false;

        bool operator== (const Smoothing& other) const;
    };

    double centre = 0.0; ///< source seconds
    double width = 0.0;  ///< seconds
    float strength = 0.0f;
    double rangeStart = 0.0, rangeEnd = 0.0;
    std::optional<Smoothing> smoothing;

    std::pair<double, double> span() const override;
    bool isEmpty() const override;
    float applyTo (double time, float value) const override;
    double valueAt (double time) const override;
    /** The largest absolute value of the ride samples in the band after the stroke. */
    float maxAbsInBand (const CurveSegments& ride) const;

    bool operator== (const BandStroke& other) const;
    bool operator!= (const BandStroke& other) const { return ! (*this == other); }
};

/** The curve's samples in the band around `centre`, weighted by the bump; none when the band
    holds none. */
std::optional<BandStroke::Smoothing> smoothingOf (const CurveSegments& segments, double centre, double width, double rangeStart,
                                                  double rangeEnd);

/** A band stroke as the brush layer's tip and base line read it. */
class BandStrokeShape : public VoiceShape
{
public:
    explicit BandStrokeShape (const BandStroke& shown) : stroke (shown) {}

    float valueAt (double time, float current) const override { return stroke.applyTo (time, current); }
    bool smooths() const override { return stroke.smoothing.has_value(); }
    bool hasNothingToSmooth() const override;
    float smoothingPercent() const override { return stroke.smoothing.has_value() ? stroke.smoothing->amount * 100.0f : 0.0f; }

private:
    const BandStroke& stroke;
};

/** Where a stroke may start on the voice row. */
struct BrushTarget
{
    int curve = 0;
    int clipIndex = 0;
    TimeMapping mapping; ///< pixels of the voice row to source seconds
    double rangeStart = 0.0, rangeEnd = 0.0;
    float rowHeight = 0.0f;
    double bandWidth = 0.0; ///< seconds
    float rideRange = 12.0f;
};

/** A stroke from the press to the release: nothing until the pointer leaves a 3 px dead
    zone, then a shape from the vertical distance to the press. */
class BrushStroke
{
public:
    void begin (const BrushTarget& target, juce::Point<float> pressPoint);
    void prepareSmoothing (const CurveSegments& segments);
    std::optional<BandStroke> drag (juce::Point<float> point);
    /** The shape to send, when the stroke moved and changes anything. */
    std::optional<BandStroke> finish (juce::Point<float> point);

    const BrushTarget& getTarget() const { return target; }
    double getPressTime() const { return pressTime; }
    bool hasMoved() const { return moved; }
    const std::optional<BandStroke>& getShape() const { return shape; }

private:
    BrushTarget target;
    juce::Point<float> pressPoint;
    double pressTime = 0.0;
    bool moved = false;
    std::optional<BandStroke::Smoothing> smoothing;
    std::optional<BandStroke> shape;
};

/** The band width after a wheel turn: 1.15 times narrower per notch up, within 8 px and the row. */
double bandWidthAfterWheel (double widthPx, float deltaX, float deltaY, bool smooth, double maximumPx);
/** The ride display range (12, 18 or 24 dB) for the model's ride curves and a ride stroke. */
float rideDisplayRange (const TimelineModel& model, const BandStroke* stroke);
/** The largest absolute ride value of a view model. */
float rideCurveMaxAbs (const ViewModel& viewModel);
} // namespace bq_ui::timeline
