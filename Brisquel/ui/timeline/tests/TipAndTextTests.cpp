/*
 * Checks the small text-bearing parts of the timeline: which tip a lane gets and how its card is
 * dismissed, the wording and place of the overall level badge, the even spacing of digits, and the
 * sentences given to screen readers. Most checks fill plain model structs by hand; the level ones
 * go through a built recording, because the badge depends on its switches and gain. Drawing is
 * tested by rendering into an image in memory. The screen reader hooks are shared beyond a single
 * test, so the test that replaces them also puts them back.
 */
#include "BuiltViewModel.h"
#include "SpectrumFixtures.h"

#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/timeline/layers/AccessibleTexts.h>
#include <Brisquel/ui/timeline/layers/LevelReadout.h>
#include <Brisquel/ui/timeline/layers/TipCard.h>
#include <qv_gui/accessibility/ScreenReader.h>

using namespace bq_ui;
using namespace bq_ui::timeline;
using bq_ui_timeline_test::BuiltRecording;

namespace
{
// Goes through fromUTF8 because the sign lies outside ASCII, which a plain char literal in a
// juce::String must not.
const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92");

/** A 10 s recording as the editor builds its view model: the level fix on or off, the
    processing bypassed or not, and the gain its levelling applies overall. */
TimelineModel levelModel (float gainDb, bool bypassed = false, bool laneOn = true)
{
    BuiltRecording recording (10.0);
    recording.set (getFixKindSwitch (FixKind::level), laneOn).set (bq_params::bypass, bypassed);
    recording.overallGainDb = gainDb;
    // Built last, so that the switches and the gain set above are in the view model.
    const auto vm = recording.build();
    TimelineModel model;
    model.clips.push_back ({ 0.0, 10.0, 0.0, vm });
    return model;
}
} // namespace

TEST (TipCardTest, showsOnceAndReportsTheDismissedKind)
{
    ViewSettings settings;
    const std::vector<int> all { 0, 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_EQ (tipKindForLane (3, 1, all, settings), 3);
    // On lane 4 the spot kind decides: Pop has no tip, Breath has tip 4.
    EXPECT_EQ (tipKindForLane (4, (int) SpotKind::Pop, all, settings), std::nullopt);
    EXPECT_EQ (tipKindForLane (4, (int) SpotKind::Breath, all, settings), 4);
    EXPECT_EQ (tipKindForLane (5, 1, all, settings), 7);
    EXPECT_EQ (tipKindForLane (0, 1, all, settings), std::nullopt);
    // Lane 3 would give tip 3, but the list passed in holds only 0 and 1.
    EXPECT_EQ (tipKindForLane (3, 1, { 0, 1 }, settings), std::nullopt);
    EXPECT_EQ (tipKindForLane (std::nullopt, 1, all, settings), std::nullopt);

    TipCard card;
    std::optional<int> dismissed;
    // Marking the kind as seen here is what makes the same lookup, which gave 3 above, come back
    // empty after the dismissal.
    card.onDismiss = [&] (int kind)
    {
        dismissed = kind;
        settings.markTipSeen ((FixKind) kind);
    };
    card.setTipKind (3);
    // The kind must be set first, since the preferred height depends on its text.
    card.setBounds (0, 0, TipCard::preferredWidth(), card.preferredHeight());
    EXPECT_TRUE (card.isVisible());
    EXPECT_TRUE (card.getText().startsWith ("Drag up or down on the voice"));
    EXPECT_EQ (card.getDescription(), card.getText());
    EXPECT_EQ (card.getTitle(), "Tip");

    juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
    {
        // The inner scope ends the Graphics before the image is saved, as a context may hold back
        // drawing until it is destroyed.
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff181817));
        card.paintEntireComponent (g, true);
    }
    bq_ui_timeline_test::saveRender (image, "tip-card.png");
    // the button sits inside the visible card, the text above it
    EXPECT_TRUE (card.visibleCard().contains (card.getGotItButton().getBounds()));
    EXPECT_FALSE (card.hitTest (10, 10)); // the shadow margin lets clicks through
    EXPECT_TRUE (card.hitTest (40, 40));

    card.getGotItButton().click();
    EXPECT_EQ (dismissed, 3);
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (tipKindForLane (3, 1, all, settings), std::nullopt);
    // Cleared so that a second report would show: dismissing a card that is already hidden must
    // not call onDismiss again.
    dismissed.reset();
    card.dismiss();
    EXPECT_FALSE (dismissed.has_value());
}

TEST (TipCardTest, preferredHeightFollowsTheText)
{
    TipCard shortTip, longTip;
    shortTip.setTipKind (5);
    longTip.setTipKind (7);
    EXPECT_GT (longTip.preferredHeight(), shortTip.preferredHeight());
    EXPECT_GT (shortTip.preferredHeight(), 89 + 12);
}

TEST (LevelReadoutTest, badgeTexts)
{
    ViewState state;
    state.selectLane (LaneId::level);
    struct Case
    {
        float gain;
        bool bypassed, laneOn;
        juce::String text;
    };
    // The text has one decimal, so 0.04 would read as zero and gives no badge, while -3.24 becomes
    // 3.2 with a minus sign. At -60 no number is written. The last two cases have an audible 3 dB
    // gain, yet bypass or a disabled lane hides the text.
    for (const auto& c : { Case { 0.04f, false, true, "" }, Case { 0.5f, false, true, "+0.5 dB overall" },
                           Case { -3.24f, false, true, minus + "3.2 dB overall" },
                           Case { -60.0f, false, true, minus + juce::String::fromUTF8 ("\xe2\x88\x9e") + " dB overall" },
                           Case { 3.0f, true, true, "" }, Case { 3.0f, false, false, "" } })
    {
        SCOPED_TRACE (c.gain);
        const auto model = levelModel (c.gain, c.bypassed, c.laneOn);
        EXPECT_EQ (levelOverallText (model, state), c.text);
        const auto box = levelBadgeBounds (model, { 100, 50, 400, 200 }, state);
        EXPECT_EQ (box.isEmpty(), c.text.isEmpty());
        if (! box.isEmpty())
        {
            // The badge sits 10 pixels in from the top left of the area: 100 + 10 and 50 + 10.
            EXPECT_EQ (box.getPosition(), juce::Point<float> (110.0f, 60.0f));
            EXPECT_EQ (box.getHeight(), 16.0f);
        }
    }
    // The same 3 dB model that qualifies for a badge shows none once another lane is selected;
    // levelValueText takes no state and still gives the value.
    state.selectLane (LaneId::tone);
    EXPECT_TRUE (levelOverallText (levelModel (3.0f), state).isEmpty());
    EXPECT_EQ (levelValueText (*levelModel (3.0f).clips[0].viewModel), "+3.0 dB");
}

TEST (LevelReadoutTest, tabularDigitsKeepTheirPlaces)
{
    const auto font = bq2::theme::font (12.0f, 400);
    EXPECT_FLOAT_EQ (textWidthSimple (font, "12:05"), textWidthSimple (font, "10:00"));
    // Even the narrow 1 takes a cell as wide as the widest digit, so a running time does not
    // jitter.
    EXPECT_FLOAT_EQ (textWidthSimple (font, "11"), 2.0f * maxDigitWidth (font));
    EXPECT_GT (textWidthSimple (font, "mm"), 0.0f);

    const auto render = [&] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 80, 20, true);
        juce::Graphics g (image);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        drawTabularText (g, text, { 0, 0, 80, 20 });
        return image;
    };
    // the colon's cell lies at the same place in both, so its pixels are the same
    const auto a = render ("12:05"), b = render ("10:00");
    const auto digit = maxDigitWidth (font);
    // The text is centred in 80 pixels and two digit cells precede the colon. With digits 7 wide
    // and a colon 3 wide, the text is 31 wide and starts at 24.5, so the colon spans 38.5 to 41.5.
    const auto x0 = (80.0f - textWidthSimple (font, "12:05")) * 0.5f + 2.0f * digit;
    const auto x1 = x0 + textWidthSimple (font, ":");
    int ink = 0;
    // Rounding inwards keeps only columns wholly inside the cell, 39 and 40 in that example, so
    // the edges of the differing digits beside it stay out.
    for (auto x = (int) std::ceil (x0); x < (int) x1; ++x)
        for (int y = 0; y < 20; ++y)
        {
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << " " << y;
            ink += a.getPixelAt (x, y).getAlpha();
        }
    // Without this, two blank renders or an empty column range would pass.
    EXPECT_GT (ink, 0);
}

TEST (AccessibleTextTest, lanesSpotsAndSelections)
{
    LaneModel lane;
    lane.id = 4;
    lane.enabled = true;
    EXPECT_EQ (laneAccessibleText (lane), "");
    lane.valueText = "3";
    lane.edited = true;
    EXPECT_EQ (laneAccessibleText (lane), "3, Edited by hand");

    SpotModel pause;
    pause.ref = { SpotKind::Pause, 1.5 };
    pause.start = 1.5;
    pause.end = 2.25;
    pause.valueDb = -20.0f;
    // A pause is worded by the level it is brought down to, with its sign; a breath below by the
    // amount taken off, without one.
    EXPECT_EQ (spotAccessibleName (pause), "Pause, 0:01.50 to 0:02.25, turned down to " + minus + "20 dB");
    SpotModel breath = pause;
    breath.ref = { SpotKind::Breath, 4.0 };
    breath.start = 4.0;
    breath.end = 4.2;
    breath.valueDb = -6.0f;
    EXPECT_EQ (spotAccessibleName (breath), "Breath, 0:04.00 to 0:04.20, turned down by 6 dB");
    auto second = breath;
    // The ref moves along with the start, as selection works by ref and two breaths with equal
    // refs could not be told apart.
    second.ref.start = second.start = 7.0;
    second.end = 7.1;
    lane.spots = { breath, second };

    ViewState state;
    state.selectLane (LaneId::spots);
    state.setSelectedSpots ({ breath.ref }, "clip");
    EXPECT_EQ (selectionSummaryText (lane, state), spotAccessibleName (breath));
    state.setSelectedSpots ({ breath.ref, second.ref }, "clip");
    EXPECT_EQ (selectionSummaryText (lane, state), "2 spots selected");
    EXPECT_EQ (selectedSpotsText (lane, state), spotAccessibleName (breath) + "; " + spotAccessibleName (second));
    EXPECT_TRUE (isItemSelected (lane, second, state));

    state.selectLane (LaneId::pauses);
    EXPECT_EQ (selectionSummaryText (lane, state), "");
    EXPECT_FALSE (isItemSelected (lane, second, state));
}

TEST (AccessibleTextTest, announcementsReachTheSink)
{
    std::vector<juce::String> heard;
    // Detection is reset after each change of detector, so an earlier result does not linger. The
    // sink holds a reference to the local list and must be removed before the test ends.
    qv_gui::setScreenReaderDetector ([] { return true; });
    qv_gui::resetScreenReaderDetection();
    qv_gui::setAnnouncementSink ([&heard] (const juce::String& text, auto) { heard.push_back (text); });
    // Empty text must not reach the sink; the list ends up with one entry from two calls.
    announce ("");
    announce ("2 spots selected");
    qv_gui::setAnnouncementSink (nullptr);
    qv_gui::setScreenReaderDetector (nullptr);
    qv_gui::resetScreenReaderDetection();
    EXPECT_EQ (heard, std::vector<juce::String> { "2 spots selected" });

    juce::Label label; // no handler without a peer on this platform: nothing happens
    notifyValueChanged (label);
}
