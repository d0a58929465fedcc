/*
 * Checks brush strokes from pointer movement to changed curve values, using small synthetic curves
 * instead of real clips. BrushStroke turns a press, drags and a release into an optional
 * BandStroke; BandStroke then applies a bump or a smoothing to single values. The last test covers
 * the wheel steps of the band width and the display range that fits the ride curve.
 */
#include <Brisquel/ui/timeline/geometry/LaneScales.h>
#include <Brisquel/ui/timeline/view/BandStroke.h>

#include <gtest/gtest.h>

using namespace bq_ui::timeline;

namespace
{
/** A curve of `value` everywhere over 0..10 s in 10 ms steps. */
CurveSegments flatCurve (float value)
{
    // 1000 values of 0.01 s each make the 10 s.
    return { CurveSegment { 0.0, 0.01, std::vector<float> (1000, value) } };
}

// The mapping puts 10 s on 1000 px, so x = 500 is 5 s, and the 1 s band around it covers 4.5 to
// 5.5 s.
BrushTarget targetFor (int curve, float rowHeight = 200.0f)
{
    BrushTarget t;
    t.curve = curve;
    t.mapping = { 0.0, 10.0, 1000.0 };
    t.rangeStart = 0.0;
    t.rangeEnd = 10.0;
    t.rowHeight = rowHeight;
    t.bandWidth = 1.0;
    t.rideRange = 12.0f;
    return t;
}
} // namespace

TEST (BrushStroke, followsThePointerOutOfItsDeadZoneInCurveSteps)
{
    BrushStroke stroke;
    stroke.begin (targetFor (0), { 500.0f, 100.0f });
    EXPECT_NEAR (stroke.getPressTime(), 5.0, 1e-9);
    EXPECT_FALSE (stroke.drag ({ 500.0f, 98.0f }).has_value()) << "2 px draw nothing";
    EXPECT_FALSE (stroke.finish ({ 500.0f, 98.0f }).has_value()) << "and the release is a click";

    // The stroke object is used again after a finish that sent nothing, so begin has to start from
    // a clean state.
    stroke.begin (targetFor (0), { 500.0f, 100.0f });
    ASSERT_TRUE (stroke.drag ({ 500.0f, 97.0f }).has_value()) << "3 px start the shape";
    // a 200 px row with a 12 dB range puts 12 dB 70 px from the middle: 35 px up is +6.0 dB
    EXPECT_NEAR (curvePixelsPerUnit (0, 200.0f, 12.0f), 70.0f / 12.0f, 1e-5f);
    EXPECT_NEAR (stroke.drag ({ 500.0f, 65.0f })->strength, 6.0f, 1e-5f);
    // 34 px is 34 * 12 / 70 = 5.83 dB, which rounds to 5.8.
    EXPECT_NEAR (stroke.drag ({ 500.0f, 66.0f })->strength, 5.8f, 1e-5f) << "steps of 0.1 dB";
    EXPECT_NEAR (stroke.drag ({ 500.0f, 100000.0f })->strength, -24.0f, 1e-5f) << "never past the largest strength";
    const auto sent = stroke.finish ({ 500.0f, 65.0f });
    ASSERT_TRUE (sent.has_value());
    EXPECT_EQ (sent->curveIndex, 0);
    EXPECT_NEAR (sent->centre, 5.0, 1e-9);
}

TEST (BandStroke, bumpsInsideTheBandAndKeepsEachCurveInItsRange)
{
    BandStroke band;
    band.curveIndex = 2;
    band.centre = 1.0;
    band.width = 1.0;
    band.strength = 50.0f;
    band.rangeStart = 0.8;
    band.rangeEnd = 5.0;

    // Half the width on each side of 1.0 would give 0.5 to 1.5; the range start cuts the left end
    // to 0.8.
    EXPECT_EQ (band.span(), (std::pair<double, double> { 0.8, 1.5 })) << "never beyond the clip";
    EXPECT_NEAR (band.valueAt (1.0), 50.0, 1e-9) << "full at the centre";
    EXPECT_NEAR (band.valueAt (1.4999), 0.0, 1e-3) << "nothing at the edge";
    EXPECT_EQ (band.valueAt (0.7), 0.0);
    // -20 + 50 would be +30 dB, so the upper limit of curve 2 decides the result.
    EXPECT_EQ (band.applyTo (1.0, -20.0f), 0.0f) << "noise and room stays at or below 0 dB";

    struct Case
    {
        int curve;
        float start, strength, lowest, highest;
    };
    // Each case starts inside its range and pushes past one limit: 90 + 100 must stop at 100, -50
    // - 60 at -60, and 150 + 200 at 200. The loop samples the whole clipped band because the bump
    // is weaker away from the centre.
    for (const auto& c :
         { Case { 1, 90.0f, 100.0f, 0.0f, 100.0f }, Case { 2, -50.0f, -60.0f, -60.0f, 0.0f }, Case { 3, 150.0f, 200.0f, 0.0f, 200.0f } })
    {
        band.curveIndex = c.curve;
        band.strength = c.strength;
        for (double t = 0.8; t < 1.5; t += 0.01)
        {
            const auto v = band.applyTo (t, c.start);
            EXPECT_GE (v, c.lowest) << c.curve;
            EXPECT_LE (v, c.highest) << c.curve;
        }
    }
    band.curveIndex = 0;
    band.strength = 40.0f;
    EXPECT_NEAR (band.applyTo (1.0, 10.0f), 50.0f, 1e-5f) << "the ride has no limits";

    band.strength = 0.0f;
    EXPECT_TRUE (band.isEmpty());
    // NaN compares unequal to zero, so it does not count as an empty stroke.
    band.strength = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (band.isEmpty());
}

TEST (BrushStroke, smoothingPullsTowardsTheMeanInHundredths)
{
    // a ramp: the weighted mean at the centre of a symmetric band is the centre's value
    CurveSegments ramp { CurveSegment { 0.0, 0.01, {} } };
    // The values rise by 5 per second, so the ramp is 25 at the band's centre of 5 s and 26 at 5.2
    // s.
    for (int i = 0; i < 1000; ++i)
        ramp[0].values.push_back ((float) i * 0.05f);

    BrushStroke stroke;
    auto target = targetFor (1);
    stroke.begin (target, { 500.0f, 100.0f });
    stroke.prepareSmoothing (ramp);
    const auto slope = curvePixelsPerUnit (1, 200.0f, 12.0f);
    // Multiplying by the pixels per unit makes the drag exactly 100 units high, which is the full
    // amount of 1.0 whatever the row height.
    const auto up = stroke.drag ({ 500.0f, 100.0f - slope * 100.0f });
    ASSERT_TRUE (up.has_value() && up->smoothing.has_value());
    EXPECT_EQ (up->smoothing->amount, 1.0f);
    // At full amount the centre lands on the mean whatever the current value is: 10 moves all the
    // way to about 25.
    EXPECT_NEAR (up->applyTo (5.0, 10.0f), up->smoothing->mean, 1e-4f) << "the centre flattens to the mean";
    EXPECT_NEAR (up->smoothing->mean, 25.0f, 0.1f);

    // Downward drags give negative amounts; 33.3 units become -0.333, rounded to -0.33.
    const auto down = stroke.drag ({ 500.0f, 100.0f + slope * 33.3f });
    EXPECT_NEAR (down->smoothing->amount, -0.33f, 1e-6f);
    // 26 starts about 1 above the mean of 25, so a distance over 1 shows that the value moved away
    // from it.
    EXPECT_GT (std::abs (down->applyTo (5.2, 26.0f) - down->smoothing->mean), 1.0f) << "pushed away from the mean";

    // nothing under the band: flat, sends nothing
    BrushStroke empty;
    empty.begin (target, { 500.0f, 100.0f });
    empty.prepareSmoothing ({});
    // The 80 px drag is far outside the dead zone, so the missing result comes from the missing
    // curve data.
    EXPECT_FALSE (empty.finish ({ 500.0f, 20.0f }).has_value());
    // a flat curve has nothing to smooth either
    BrushStroke flat;
    flat.begin (target, { 500.0f, 100.0f });
    flat.prepareSmoothing (flatCurve (40.0f));
    EXPECT_FALSE (flat.finish ({ 500.0f, 20.0f }).has_value());
}

TEST (BrushBand, widthAndRideRange)
{
    EXPECT_NEAR (bandWidthAfterWheel (80.0, 0.0f, 0.2f, false, 1000.0), 80.0 / 1.15, 1e-9) << "a notch up narrows";
    // Two factors of 1.15 widen 80 to about 105.8.
    EXPECT_NEAR (bandWidthAfterWheel (80.0, 0.0f, -0.16f, true, 1000.0), 80.0 * 1.15 * 1.15, 1e-5);
    // One step would give 8.5 / 1.15 = 7.39, but the width stops at 8. In the next check 990 *
    // 1.15 = 1138.5 stops at the last argument.
    EXPECT_EQ (bandWidthAfterWheel (8.5, 0.0f, 1.0f, false, 1000.0), 8.0);
    EXPECT_EQ (bandWidthAfterWheel (990.0, 0.0f, -1.0f, false, 1000.0), 1000.0);
    EXPECT_EQ (bandWidthAfterWheel (80.0, 0.0f, 0.0f, false, 1000.0), 80.0);

    struct Case
    {
        float largest, range;
    };
    // The range moves in steps of 12, 18 and 24 dB. A curve may pass a step by 0.05 dB before the
    // next one is taken, and 24 stays the widest even for a 30 dB curve.
    for (const auto& c :
         { Case { 0.0f, 12.0f }, Case { 12.05f, 12.0f }, Case { 12.1f, 18.0f }, Case { 18.05f, 18.0f }, Case { 30.0f, 24.0f } })
    {
        auto vm = std::make_shared<ViewModel>();
        // The tested value is negative, so the range must follow the magnitude and not just the
        // highest point.
        vm->rideCurve = { CurveSegment { 0.0, 0.01, { 1.0f, -c.largest, 2.0f } } };
        TimelineModel model;
        Clip clip;
        clip.end = 1.0;
        clip.viewModel = vm;
        model.clips.push_back (clip);
        EXPECT_EQ (rideDisplayRange (model, nullptr), c.range) << c.largest;
    }

    // a ride stroke that lifts the curve past 12.05 dB widens the range
    auto vm = std::make_shared<ViewModel>();
    vm->rideCurve = flatCurve (4.0f);
    TimelineModel model;
    Clip clip;
    clip.end = 10.0;
    clip.viewModel = vm;
    model.clips.push_back (clip);
    BandStroke lift;
    lift.centre = 5.0;
    lift.width = 1.0;
    lift.strength = 10.0f;
    lift.rangeEnd = 10.0;
    // 4 + 10 = 14 dB at the centre needs the 18 dB range. On curve 2 the same stroke is ignored
    // and the recorded 4 dB fits in 12.
    EXPECT_EQ (rideDisplayRange (model, &lift), 18.0f);
    lift.curveIndex = 2;
    EXPECT_EQ (rideDisplayRange (model, &lift), 12.0f) << "only ride strokes count";
}
