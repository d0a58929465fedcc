/*
 * Checks the brush preview, the two overlay layers and the ruler drag without a window. Preview
 * values come from hoverPreview or strokePreview and are compared as plain data; the layers are
 * then painted into an image and judged by single pixels. The stub shapes stand in for a real
 * stroke, so each tip and position can be worked out by hand. The time mapping is shared, so one
 * second is 60 px in all of the tests that use it.
 */
#include "SpectrumFixtures.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/timeline/geometry/LaneScales.h>
#include <Brisquel/ui/timeline/layers/BrushLayer.h>
#include <Brisquel/ui/timeline/layers/LoopLayer.h>

using namespace bq_ui;
using namespace bq_ui::timeline;
using bq2::theme::Palette;

namespace
{
// The software image type keeps the pixels in memory for direct reading. The opaque fill comes
// first so that translucent bands blend with a known colour and untouched pixels equal the
// background.
juce::Image render (juce::Component& layer, juce::Colour background = juce::Colour (0xff181817))
{
    juce::Image image (juce::Image::ARGB, layer.getWidth(), layer.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    layer.paintEntireComponent (g, true);
    return image;
}

const TimeMapping tenSeconds { 0.0, 10.0, 600.0 };

// Halves the value it is given, so a preview that uses valueAt can be told from one that shows the
// current value. The two fields let a test switch the reported state between calls.
struct Smoother : VoiceShape
{
    float valueAt (double, float current) const override { return current * 0.5f; }
    bool smooths() const override { return true; }
    bool hasNothingToSmooth() const override { return nothing; }
    float smoothingPercent() const override { return percent; }
    bool nothing = false;
    float percent = 40.0f;
};

// Returns the current value unchanged, so the change named in a tip has to come from the drag's
// strength.
struct Raiser : VoiceShape
{
    float valueAt (double, float current) const override { return current; }
    bool smooths() const override { return false; }
    bool hasNothingToSmooth() const override { return false; }
    float smoothingPercent() const override { return 0.0f; }
};
} // namespace

TEST (BrushPreviewTest, bandTipAndColours)
{
    // A 0.5 s band around 1.1 s would cover 0.85 to 1.35 s. The left end is cut to 1.0 s, which is
    // x = 60, and the right end is 1.35 * 60 = 81.
    auto p = hoverPreview (0, tenSeconds, { 1.0, 9.0 }, 1.1, 0.5, std::nullopt, 200.0f, 12.0f);
    EXPECT_FLOAT_EQ (p.x0, 60.0f); // the band starts at the allowed start
    EXPECT_FLOAT_EQ (p.x1, 81.0f);
    EXPECT_FLOAT_EQ (p.tipY, 100.0f); // the default value 0 dB at the centre
    EXPECT_TRUE (p.tip.isEmpty());

    // An empty allowed range gives a band of no width instead of an inverted one.
    EXPECT_EQ (hoverPreview (2, tenSeconds, { 5.0, 5.0 }, 5.0, 0.5, -20.0f, 200.0f, 12.0f).x1,
               hoverPreview (2, tenSeconds, { 5.0, 5.0 }, 5.0, 0.5, -20.0f, 200.0f, 12.0f).x0);

    BrushPreview ride;
    ride.value = 3.0f;
    EXPECT_EQ (brushColour (ride), Palette::fixLevel);
    ride.value = -3.0f;
    EXPECT_EQ (brushColour (ride), juce::Colour (0xffea665f));
    ride.value = 0.0f;
    EXPECT_EQ (brushColour (ride), Palette::text);
    // The value is still 0 here: the ride falls back to the text colour at 0, while curve 3 keeps
    // its own.
    ride.curveKind = 3;
    EXPECT_EQ (brushColour (ride), Palette::fixTone);

    BrushPreview tip;
    tip.tip = "+3 dB";
    tip.tipY = 10.0f;
    tip.xCentre = 599.0f;
    // A box centred on 599 would leave the 600 px layer, so it is shifted to end at least 2 px
    // before the right edge. The left side keeps the same 2 px margin below.
    const auto box = tipBox (tip, 600.0f, 200.0f);
    EXPECT_EQ (box.getY(), 15.0f); // no room above: below the value
    EXPECT_LE (box.getRight(), 598.0f);
    tip.xCentre = -50.0f;
    EXPECT_EQ (tipBox (tip, 600.0f, 200.0f).getX(), 2.0f);
}

TEST (BrushPreviewTest, strokeTipsNameTheRealChange)
{
    Raiser raise;
    BrushDragState drag;
    drag.curveKind = 3;
    drag.laneMapping = tenSeconds;
    drag.allowed = { 0.0, 10.0 };
    drag.width = 1.0;
    drag.centre = 5.0;
    drag.shape = &raise;
    drag.strength = 30.0f;
    EXPECT_EQ (strokePreview (drag, 180.0f, 44.0f, 12.0f).tip, "+20 % strength"); // limited at 200 %

    drag.curveKind = 1;
    // 50 - 30 = 20 stays inside the range, so the tip names the full 30.
    drag.strength = -30.0f;
    // The literal is split because a hex escape takes in all hex digits that follow, and the 3 of
    // 30 would become part of the last byte.
    EXPECT_EQ (strokePreview (drag, 50.0f, 44.0f, 12.0f).tip, juce::String::fromUTF8 ("\xe2\x88\x92"
                                                                                      "30 % sensitivity"));

    Smoother smooth;
    drag.shape = &smooth;
    drag.recorded = std::vector<float> { 1.0f };
    drag.baseValue = 50.0f;
    const auto p = strokePreview (drag, 80.0f, 44.0f, 12.0f);
    EXPECT_EQ (p.tip, "Smooth 40 %");
    EXPECT_TRUE (p.hasBase);
    // The shape halves 80 to 40, so the tip sits at the smoothed value, not at the current 80 or
    // the base of 50.
    EXPECT_FLOAT_EQ (p.tipY, percentScaleY (40.0f, 44.0f));
    smooth.percent = -40.0f; // pushed away from the mean
    EXPECT_EQ (strokePreview (drag, 80.0f, 44.0f, 12.0f).tip, juce::String::fromUTF8 ("Smooth \xe2\x88\x92" "40 %"));
    // The percentage is still -40, so this also checks that having nothing to smooth takes
    // priority over it.
    smooth.nothing = true;
    EXPECT_EQ (strokePreview (drag, 80.0f, 44.0f, 12.0f).tip, "Nothing to smooth");

    EXPECT_EQ (brushTitle (std::nullopt), "Move playhead");
    EXPECT_EQ (brushTitle (2), "Draw how much noise and reverb stays");
}

TEST (BrushLayerTest, paintsTheBandAndTipAndRepaintsOnlyOnChange)
{
    BrushLayer layer;
    layer.setBounds (0, 0, 600, 120);
    Raiser raise;
    BrushDragState drag;
    drag.curveKind = 0;
    drag.laneMapping = tenSeconds;
    drag.allowed = { 0.0, 10.0 };
    drag.width = 2.0;
    drag.centre = 5.0;
    drag.shape = &raise;
    drag.strength = 3.0f;
    drag.recorded = std::vector<float> { 0.0f };
    const auto preview = strokePreview (drag, 0.0f, 120.0f, 12.0f);
    layer.setPreview (preview);
    const auto image = render (layer);
    bq_ui_timeline_test::saveRender (image, "brush-layer.png");

    // The 2 s band around 5 s runs from 4 to 6 s, which is x = 240 to 360. So 300 lies inside, 100
    // outside and 240 on the left edge.
    const auto inBand = image.getPixelAt (300, 100);
    const auto outside = image.getPixelAt (100, 100);
    EXPECT_NE (inBand, outside);
    EXPECT_GT (image.getPixelAt (240, 1).getGreen(), outside.getGreen() + 40); // a dash of the left edge
    const auto box = tipBox (preview, 600.0f, 120.0f);
    EXPECT_TRUE (juce::Rectangle<float> (0, 0, 600, 120).contains (box));
    EXPECT_EQ (preview.tip, "+3.0 dB");
    EXPECT_LT (box.getBottom(), preview.tipY); // above the value
    EXPECT_EQ (layer.getPreview(), preview);
    // Both flags start as true, so the check passes only if the layer really reports false for
    // itself and its children.
    bool self = true, children = true;
    layer.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST (LoopLayerTest, bandsAndEdgesClippedToTheView)
{
    LoopLayer layer;
    layer.setBounds (0, 0, 600, 126);
    // The ruler takes the top 26 px and the lanes the 100 px below, so y = 10 samples the ruler
    // and y = 60 the lanes.
    layer.setAreas ({ 0, 0, 600, 26 }, { 0, 26, 600, 100 });
    layer.setLoop (LoopRegion { { 2.0, 4.0 }, true }, tenSeconds);
    auto image = render (layer);
    bq_ui_timeline_test::saveRender (image, "loop-layer.png");
    const auto background = juce::Colour (0xff181817);
    // The loop from 2 to 4 s covers x = 120 to 240: 180 is its middle and 300 lies outside.
    EXPECT_GT (image.getPixelAt (180, 10).getRed(), image.getPixelAt (180, 60).getRed()); // ruler band stronger
    EXPECT_NE (image.getPixelAt (180, 60), background);
    EXPECT_EQ (image.getPixelAt (300, 60), background);
    EXPECT_GT (image.getPixelAt (120, 60).getGreen(), 150); // the start edge

    // a region reaching out of the view: clipped bands, only the inner edge
    layer.setLoop (LoopRegion { { -2.0, 1.0 }, false }, tenSeconds);
    image = render (layer);
    // The region runs from x = -120 to 60, so its band fills the view from 0 and stops before 61.
    EXPECT_NE (image.getPixelAt (0, 10), background);
    EXPECT_EQ (image.getPixelAt (61, 10), background);
    EXPECT_GT (image.getPixelAt (60, 60).getRed(), 60);

    // An empty region, one that ends before the view and one that starts after it must all leave
    // the ruler untouched. The scan reads every third pixel, so a wide band anywhere would be
    // found.
    for (auto region : { LoopRegion { { 3.0, 3.0 }, true }, LoopRegion { { -5.0, -1.0 }, true }, LoopRegion { { 11.0, 12.0 }, true } })
    {
        layer.setLoop (region, tenSeconds);
        EXPECT_TRUE (bq_ui_timeline_test::brightness (render (layer).getPixelAt (300, 10)) < 30.0f);
        int ink = 0;
        const auto empty = render (layer);
        for (int x = 0; x < 600; x += 3)
            ink += empty.getPixelAt (x, 10) != background ? 1 : 0;
        EXPECT_EQ (ink, 0);
    }

    // less than a pixel wide still shows a 1-pixel band
    layer.setLoop (LoopRegion { { 5.0, 5.001 }, true }, tenSeconds);
    // 0.001 s is only 0.06 px wide.
    EXPECT_NE (render (layer).getPixelAt (300, 10), background);
}

TEST (RulerDragTest, clickOrDrag)
{
    RulerDrag drag;
    drag.begin (5.0, 300.0f);
    // 5 px away is still a click, and coming back does not change that; the 6 px below turn it
    // into a drag.
    drag.update (5.05, 305.0f);
    drag.update (5.0, 300.0f);
    EXPECT_FALSE (drag.moved);
    drag.update (4.0, 294.0f);
    EXPECT_TRUE (drag.moved);
    // The pointer went left of the press at 5 s, so the range has to put the earlier time first.
    EXPECT_EQ (drag.range(), juce::Range<double> (4.0, 5.0));
    // Once moved is set it stays set, so returning to the press point gives a drag with an empty
    // range and not a click.
    drag.update (5.0, 300.0f);
    EXPECT_TRUE (drag.moved);
    EXPECT_TRUE (drag.range().isEmpty());
}
