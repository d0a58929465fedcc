/*
 * These tests paint timelines into images without a window and check chosen pixels, or call single
 * painters and compare their results. The Painted fixture builds a model from the spoken
 * recording; its tests set the view state, paint, and only then turn times and lanes into pixel
 * positions, since the layout is filled by painting. The remaining tests use small made-up models
 * for empty, broken and boundary input. Colour checks use margins rather than exact values.
 */
#include "SpectrumFixtures.h"
#include "SpokenRecording.h"
#include "TimelineComposition.h"

using namespace bq_ui;
using namespace bq_ui::timeline;
using namespace bq_ui_timeline_test;

namespace
{
// Each test gets a new fixture object, so state, layers and draw caches do not carry over from one
// test to another.
struct Painted : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so a missing synthesiser shows up
        // as this message and not as bad pixels or an index out of range.
        ASSERT_GT (speech().seconds(), 3.0) << "espeak-ng gave no speech";
        model = fixtureTimeline (speech());
        ASSERT_GT (model.clips[0].viewModel->lanes[2].spots.size(), 3u) << "no pauses found in the recording";
    }

    juce::Image paint (const char* name, int width = 1280, int height = 780)
    {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            // The inner scope ends the Graphics before the image is saved, so all drawing is
            // finished by then.
            juce::Graphics g (image);
            paintTimeline (g, image.getBounds(), model, state, picture);
        }
        saveRender (image, name);
        return image;
    }

    const LaneModel& lane (int id) const { return *model.clips[0].viewModel->findLane (id); }
    juce::Rectangle<int> track (int id) const { return picture.layout.laneTracks[(size_t) id]; }
    // Usable only after paint(), which fills layout and view. The mapping counts from the left
    // edge of the track, so the track's own x is added.
    int xOf (double t) const { return picture.layout.voiceTrack.getX() + picture.view.xForTime (t); }

    TimelineModel model;
    ViewState state;
    TimelinePicture picture;
};

bool isGrey (juce::Colour c, juce::Colour background)
{
    return c != background && std::abs (c.getRed() - c.getGreen()) < 12 && std::abs (c.getGreen() - c.getBlue()) < 12;
}
} // namespace

TEST_F (Painted, theWholeTimelineWithItsLanes)
{
    state.showOutputView (0);
    const auto image = paint ("timeline-output.png");

    // the ride curve lies above the level lane's zero line where it is positive (sin (1.7 t) > 0 at 0.5 s)
    const auto level = track (3);
    // At 0.5 s the ride is 4 * sin (0.85), about 3 dB. The recording is longer than 3 s and its
    // first 35 percent are analysed, so this point lies before the failed stretch.
    const auto x = xOf (0.5);
    const auto centre = level.getCentreY();
    int greenAbove = 0, greenBelow = 0;
    for (int y = level.getY() + 1; y < level.getBottom(); ++y)
    {
        const auto c = image.getPixelAt (x, y);
        // The margin of 30 keeps grey lines and the background out of the count.
        if (c.getGreen() > c.getRed() + 30)
            (y < centre ? greenAbove : greenBelow) += 1;
    }
    EXPECT_GT (greenAbove, 0);
    EXPECT_EQ (greenBelow, 0);

    // every pause bar lies inside the pauses lane
    const auto pauses = track (2);
    for (const auto& spot : lane (2).spots)
    {
        const auto bar = spotBarRect (spot, picture.view, (float) pauses.getHeight()).translated ((float) pauses.getX(), (float) pauses.getY());
        EXPECT_GE (bar.getY(), (float) pauses.getY()) << spot.start;
        EXPECT_LE (bar.getBottom(), (float) pauses.getBottom()) << spot.start;
        EXPECT_GE (bar.getX(), (float) pauses.getX()) << spot.start;
        // From 70 percent on, the stretches being analysed or waiting are drawn over the lanes, so
        // only earlier bars are compared with the lane's background near its corner.
        if (spot.end < speech().seconds() * 0.7)
            EXPECT_NE (image.getPixelAt ((int) bar.getCentreX(), (int) bar.getCentreY()),
                       image.getPixelAt (pauses.getX() + 1, pauses.getY() + 2));
    }

    const auto voice = picture.layout.voiceTrack;

    // the hatch covers what is not analysed yet, the wash the part being analysed
    const auto waiting = image.getPixelAt (xOf (speech().seconds() * 0.9), voice.getY() + 60);
    // The waiting pixel at 90 percent is in the queued stretch, from 80 percent to the end; this
    // one at 10 percent is in the first analysed stretch.
    const auto analysed = image.getPixelAt (xOf (speech().seconds() * 0.1), voice.getY() + 5);
    EXPECT_LT (waiting.getBrightness(), 0.2f);
    EXPECT_NE (waiting, analysed);
}

TEST_F (Painted, anOpenSpotLaneMarksItsSpotsOverTheVoice)
{
    state.selectLane (LaneId::pauses);
    // The reference points into the view model that the model keeps alive, so it stays valid
    // through the painting.
    const auto& first = lane (2).spots[1];
    // The source id must equal the one that fixtureTimeline gives its clip, as a spot is selected
    // by both.
    state.selectSpot (first.ref, "fixture");
    const auto image = paint ("timeline-pauses-open.png");
    const auto voice = picture.layout.voiceTrack;
    // the selected pause has its label and strong edges; its level line sits at its handle
    const auto x0 = xOf (first.start);
    const auto edge = image.getPixelAt (x0, voice.getY() + voice.getHeight() - 20);
    EXPECT_GT (edge.getRed(), 150);
    // The handle's y counts from the top of the voice row, so the row's own y is added when the
    // pixel is read.
    const auto handle = (int) valueHandleY (first, (float) voice.getHeight());
    const auto mid = xOf ((first.start + first.end) / 2.0);
    const auto onLine = image.getPixelAt (mid, voice.getY() + handle);
    EXPECT_GT (onLine.getRed(), onLine.getBlue() + 40);
}

TEST_F (Painted, theLevelLaneOpenShowsTheRideScaleAndTheOverallBadge)
{
    state.selectLane (LaneId::level);
    const auto image = paint ("timeline-level-open.png");
    const auto voice = picture.layout.voiceTrack;
    // The bounds are asked for in the row's coordinates, as the painter sees them, and then moved
    // into the image.
    const auto badge = levelBadgeBounds (model, voice.withZeroOrigin(), state).translated ((float) voice.getX(), (float) voice.getY());
    ASSERT_FALSE (badge.isEmpty());
    EXPECT_TRUE (voice.toFloat().contains (badge));
    // The fixture sets an overall gain of 3.24 dB, which is shown with one decimal and a sign.
    EXPECT_EQ (levelOverallText (model, state), "+3.2 dB overall");
    const auto inside = image.getPixelAt ((int) badge.getX() + 3, (int) badge.getCentreY());
    EXPECT_LT (inside.getBrightness(), 0.2f);
    const auto outline = image.getPixelAt ((int) badge.getCentreX(), (int) badge.getY());
    EXPECT_GT (outline.getGreen(), outline.getBlue());
}

TEST_F (Painted, loopBrushAndTipLayersStayInsideTheView)
{
    state.showInputView (false);
    // The loop gets its mapping before any layout exists, so a width of 1070 px is given by hand.
    picture.loop.setLoop (LoopRegion { { 1.0, 2.0 }, true }, { 0.0, speech().seconds(), 1070.0 });
    picture.tip.setTipKind (4);
    // 1280 is the default width of paint(), which leaves 8 px between the card and the right edge.
    picture.tip.setBounds (1280 - TipCard::preferredWidth() - 8, 340, TipCard::preferredWidth(), picture.tip.preferredHeight());
    BrushDragState drag;
    drag.curveKind = 0;
    drag.laneMapping = { 0.0, speech().seconds(), 1070.0 };
    drag.allowed = { 0.0, speech().seconds() };
    drag.width = 0.6;
    drag.centre = 2.5;
    // Gives the brush a size while the preview is set; painting later moves it onto the voice
    // track.
    picture.brush.setBounds (0, 0, 1070, 300);
    picture.brush.setPreview (hoverPreview (0, drag.laneMapping, drag.allowed, drag.centre, drag.width, 2.0f, 300.0f, 12.0f));
    const auto image = paint ("timeline-layers.png");

    EXPECT_TRUE (image.getBounds().contains (picture.tip.getBounds()));
    const auto ruler = picture.layout.ruler;
    // 1.5 s is the middle of the loop from 1 to 2 s, well away from its edges.
    const auto loopPixel = image.getPixelAt (ruler.getX() + picture.view.xForTime (1.5), ruler.getCentreY());
    EXPECT_GT (loopPixel.getRed(), 60);
    EXPECT_GT (loopPixel.getGreen(), 60);
    EXPECT_LT (loopPixel.getBlue(), loopPixel.getGreen());
}

TEST (PainterRobustnessTest, emptyLanesZeroLengthClipsAndBrokenCurvesDrawNothingWrong)
{
    // a chunk whose ride is not a number and then infinite, and an empty chunk being analysed
    const float broken[] = { std::numeric_limits<float>::quiet_NaN(), 1.0f, std::numeric_limits<float>::infinity() };
    BuiltRecording recording (5.0);
    // Three steps of 0.1 s pick the three broken values. Rounding t * 10 gives the right index
    // even when the sum of steps is slightly off a whole number.
    recording.chunk (0.0, 0.3, 0.1, ChunkStatus::analysed,
                     [&] (double t, auto curve) { return curve == &ChunkSource::ride ? broken[std::lround (t * 10.0)] : 0.0f; });
    recording.chunk (2.0, 2.0, 0.1, ChunkStatus::analysing, [] (double, auto) { return 0.0f; });
    const auto vm = recording.build();
    // The empty chunk adds no curve segment, while the broken values stay in the first one, so the
    // painters do meet them.
    ASSERT_EQ (vm->rideCurve.size(), 1u);
    ASSERT_EQ (vm->rideCurve[0].values.size(), 3u);
    TimelineModel model;
    model.clips.push_back ({ 0.0, 5.0, 0.0, vm });
    model.clips.push_back ({ 5.0, 5.0, 0.0, vm }); // zero length
    Clip noModel;
    noModel.start = 5.0;
    noModel.end = 6.0;
    model.clips.push_back (noModel);

    ViewState state;
    for (auto lane : { LaneId::level, LaneId::pauses, LaneId::mouthClicks, LaneId::noiseRoom })
    {
        state.selectLane (lane);
        // A new picture per lane starts with empty caches, so each open lane is drawn from the
        // model.
        TimelinePicture picture;
        juce::Image image (juce::Image::ARGB, 800, 500, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        paintTimeline (g, image.getBounds(), model, state, picture);
        // The only chunk being analysed runs from 2.0 to 2.0 s, and without length it gives no
        // extent.
        EXPECT_EQ (analysingPixelExtent (model, picture.view), (std::pair { 0, 0 }));
    }

    // a view of no width or no duration paints nothing
    juce::Image image (juce::Image::ARGB, 100, 50, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    LaneDrawCache cache;
    // The mapping covers no time here and has no width in the next call. The cache must stay
    // empty, so the lane painter has to stop before it stores anything.
    paintLaneTrack (g, model, { 0.0, 0.0, 100.0 }, { 0, 0, 100, 50 }, 3, state, false, cache, &model);
    paintWaveform (g, model, { 0.0, 5.0, 0.0 }, { 0, 0, 100, 50 }, state, {});
    EXPECT_TRUE (cache.entries.empty());
}

TEST (LevelLaneTest, theZeroLineShowsOnlyUnderAClip)
{
    // The level lane's middle line at y = 25 of a 50 px lane: the empty window carries the
    // placeholder's lanes on a zero-length clip, which must draw no line; a real clip does.
    TimelineModel empty;
    empty.clips.push_back ({ 0.0, 0.0, 0.0, makeSharedViewModel (buildPlaceholderModel()) });
    TimelineModel oneClip;
    oneClip.clips.push_back ({ 0.0, 5.0, 0.0, BuiltRecording (5.0).build() });

    for (const auto& [model, expectLine] : { std::pair<const TimelineModel*, bool> { &empty, false }, { &oneClip, true } })
    {
        juce::Image image (juce::Image::ARGB, 100, 50, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            LaneDrawCache cache;
            ViewState state;
            paintLaneTrack (g, *model, { 0.0, 5.0, 100.0 }, { 0, 0, 100, 50 }, (int) LaneId::level, state, false, cache, model);
        }
        // The pixel 5 px higher in the same column serves as background, so a difference means
        // that the middle line was drawn.
        EXPECT_EQ (image.getPixelAt (50, 25) != image.getPixelAt (50, 20), expectLine) << (expectLine ? "one clip" : "no clip");
    }
}

TEST (WaveformTest, levelLinesAndTheMorph)
{
    // One second each at 22050 Hz. The quiet level of 0.0005 is about -66 dB, just under the -60
    // dB floor used below.
    std::vector<float> loud (22050, 1.0f), quiet (22050, 0.0005f);
    const auto loudWaveform = waveformOf (loud, 22050.0), quietWaveform = waveformOf (quiet, 22050.0);
    const WaveformPeaks loudPeaks (loudWaveform), quietPeaks (quietWaveform);
    const TimeMapping m { 0.0, 1.0, 100.0 };
    EXPECT_NEAR (levelLine (&loudPeaks, m, 0, 10, -60.0f, 0.0f, 80.0f)[5], 0.0f, 1.0f); // reaches the top
    EXPECT_EQ (levelLine (&quietPeaks, m, 0, 10, -60.0f, 0.0f, 80.0f)[5], 80.0f);       // below -60 dB: no bar
    // Without peaks every column lies at the bottom, y 80, so a caller still gets a line of full
    // length.
    EXPECT_EQ (levelLine (nullptr, m, 0, 10, -60.0f, 0.0f, 80.0f), std::vector<float> (10, 80.0f));
    // A single peak of 4 between zeros comes down to 2, and the end points keep their values.
    EXPECT_EQ (smoothLevelLine ({ 0.0f, 4.0f, 0.0f }), (std::vector<float> { 0.0f, 2.0f, 0.0f }));

    // half way through the switch from input to output each column lies between the two
    TimelineModel model;
    Clip clip { 0.0, 1.0, 0.0, std::make_shared<ViewModel>() };
    // 0.1 is -20 dB against 0 dB for the input, so the output's bars are clearly lower and a blend
    // has room between them.
    std::vector<float> half (22050, 0.1f);
    clip.inputWaveform = loudWaveform;
    clip.outputWaveform = waveformOf (half, 22050.0);
    model.clips.push_back (clip);
    ViewState state;
    state.showOutputView (0);
    const auto topOfBar = [&] (const ViewSwitch& viewSwitch)
    {
        juce::Image image (juce::Image::ARGB, 100, 60, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        paintWaveform (g, model, m, image.getBounds(), state, viewSwitch);
        // Searches column 50 downwards for the first bright pixel. A smaller y means a taller bar,
        // and 60 means that none was found.
        for (int y = 1; y < 60; ++y)
            if (image.getPixelAt (50, y).getBrightness() > 0.4f)
                return y;
        return 60;
    };
    const auto output = topOfBar ({});
    const auto morph = topOfBar ({ false, 0.5f, true });
    const auto input = topOfBar ({ true, 0.5f, true }); // from the output towards the output: no morph
    // Half way from the loud input to the quieter output the bar is still taller than the final
    // one, so its top has the smaller y.
    EXPECT_LT (morph, output);
    EXPECT_EQ (input, output);
}

TEST (OverlayTest, hatchTilesAndAnalysingExtent)
{
    const auto one = hatchTile (1.0f), two = hatchTile (2.0f);
    EXPECT_EQ (one.getWidth(), 17);
    EXPECT_EQ (two.getWidth(), 34);
    // Copies of a juce::Image share their pixel data, so equal pointers show that the second
    // request did not draw a new tile.
    EXPECT_EQ (hatchTile (1.0f).getPixelData(), one.getPixelData()); // made once per scale
    // stripes: both colours occur, and the tile wraps seamlessly along the diagonal
    EXPECT_NE (one.getPixelAt (0, 0), one.getPixelAt (8, 0));

    const auto flat = [] (double, auto) { return 0.0f; };
    BuiltRecording recording (10.0);
    recording.chunk (1.0, 2.0, 0.01, ChunkStatus::analysing, flat).chunk (3.0, 4.0, 0.01, ChunkStatus::queued, flat);
    // At 100 px per second this chunk is only a tenth of a pixel wide, at 500 px.
    recording.chunk (5.0, 5.001, 0.01, ChunkStatus::analysing, flat);
    TimelineModel model;
    model.clips.push_back ({ 0.0, 10.0, 0.0, recording.build() });
    // One extent reaches from the first chunk being analysed to the last, 100 to 501, including
    // the gap between them. The short chunk is rounded out to a whole pixel and the queued one
    // does not count.
    EXPECT_EQ (analysingPixelExtent (model, { 0.0, 10.0, 1000.0 }), (std::pair { 100, 501 }));
}
