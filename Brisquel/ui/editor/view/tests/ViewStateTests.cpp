/*
 * Drives a ViewState through its public calls and checks both the resulting state and how often
 * listeners are told. The fixture registers a counting listener, and tests compare its count
 * before and after a call, since an operation that changes nothing has to stay silent. The tests
 * cover selecting and toggling spots, choosing a neighbour after a removal, the voice display and
 * hear choices, and the zoom arithmetic. Steps within a test build on one another, so reordering
 * them changes the expected values.
 */
#include <Brisquel/ui/editor/view/ViewState.h>

#include <gtest/gtest.h>

using namespace bq_ui;

namespace
{
struct Counter : ViewState::Listener
{
    int calls = 0;
    void viewStateChanged (const ViewState&) override { ++calls; }
};

struct ViewStateTest : ::testing::Test
{
    ViewState state;
    Counter counter;
    void SetUp() override { state.addListener (&counter); }
    // Removed before the members are destroyed, so the state does not keep a pointer to a counter
    // that no longer exists.
    void TearDown() override { state.removeListener (&counter); }
};

SpotRef breath (double t) { return { SpotKind::Breath, t }; }
SpotRef pop (double t) { return { SpotKind::Pop, t }; }
SpotRef pause (double t) { return { SpotKind::Pause, t }; }
} // namespace

TEST_F (ViewStateTest, spotRefsWithinAMicrosecondAreOneSpotAndSortByKind)
{
    // The two breaths lie 0.5 microseconds apart, inside the 1e-6 s tolerance, and merge into one.
    // The other spots share the start 1.0, so kind decides the order and the sibilant moves ahead
    // of the pop.
    EXPECT_TRUE (state.setSelectedSpots ({ breath (1.0), breath (1.0000005), pop (1.0), { SpotKind::Sibilant, 1.0 } }, "c"));
    ASSERT_EQ (state.getSelectedSpots().size(), 3u);
    EXPECT_EQ (state.getSelectedSpots()[0].kind, SpotKind::Breath);
    EXPECT_EQ (state.getSelectedSpots()[1].kind, SpotKind::Sibilant);
    EXPECT_EQ (state.getSelectedSpots()[2].kind, SpotKind::Pop);

    EXPECT_FALSE (state.setSelectedSpots ({ breath (1.0), pause (2.0) }, "c")); // two lanes
    EXPECT_EQ (state.getSelectedSpots().size(), 3u);
}

TEST_F (ViewStateTest, toggleSpotExtendsAndShrinksWithinOneClip)
{
    state.selectSpot (breath (1.0), "a");
    state.toggleSpot (pop (2.0), "a");
    EXPECT_EQ (state.getSelectedSpots().size(), 2u);
    // With two kinds selected the lane's kind stays as it was; it follows the selection again once
    // a single spot is left.
    EXPECT_EQ (state.getSpotKind(), SpotKind::Breath);

    state.toggleSpot (breath (1.0), "a");
    ASSERT_EQ (state.getSelectedSpots().size(), 1u);
    EXPECT_EQ (state.getSpotKind(), SpotKind::Pop); // one left in the spots lane
    state.toggleSpot (pop (2.0), "a");
    // Removing the last spot empties the selection but leaves the lane open.
    EXPECT_TRUE (state.getSelectedSpots().empty());
    EXPECT_EQ (state.getSelectedLane(), LaneId::spots);

    state.toggleSpot (pop (2.0), "a");
    state.toggleSpot (pop (3.0), "b"); // other clip: plain selection
    ASSERT_EQ (state.getSelectedSpots().size(), 1u);
    EXPECT_EQ (state.getClipId(), "b");
    state.toggleSpot (pause (3.0), "b"); // other lane: plain selection
    EXPECT_EQ (state.getSelectedLane(), LaneId::pauses);
    EXPECT_EQ (state.getSelectedSpots().size(), 1u);
}

TEST_F (ViewStateTest, selectAfterRemovalPrefersTheSpotBefore)
{
    const std::vector<SpotRef> visible { pause (1), pause (2), pause (3), pause (4), pause (5) };
    state.setSelectedSpots ({ pause (2), pause (3) }, "c");
    // Spots 2 and 3 go, so 1 is the nearest one left before them. When 1 goes in the next step
    // nothing lies before it, and the nearest one after it, 2, is chosen.
    state.selectAfterRemoval ({ pause (2), pause (3) }, visible);
    EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { pause (1) });
    EXPECT_EQ (state.getClipId(), "c");

    state.selectAfterRemoval ({ pause (1) }, visible);
    EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { pause (2) });

    // The only visible spot is the one being removed, so there is no neighbour to move to and the
    // selection is cleared.
    state.selectAfterRemoval ({ pause (1) }, { pause (1) });
    EXPECT_TRUE (state.getSelectedSpots().empty());
    const auto calls = counter.calls;
    state.selectAfterRemoval ({}, visible);
    EXPECT_EQ (counter.calls, calls);
}

TEST_F (ViewStateTest, keepSpotsAndSetSpotKind)
{
    state.setSelectedSpots ({ breath (1), breath (2) }, "c");
    auto calls = counter.calls;
    // The list may hold more spots than are selected. Nothing is dropped here, so no listener is
    // called.
    state.keepSpots ({ breath (1), breath (2), breath (3) });
    EXPECT_EQ (counter.calls, calls);
    state.keepSpots ({ breath (2) });
    EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { breath (2) });
    EXPECT_EQ (counter.calls, calls + 1);

    calls = counter.calls;
    state.setSpotKind (SpotKind::Pause); // not a spots-lane kind
    state.setSpotKind (SpotKind::Breath); // already and nothing else selected
    EXPECT_EQ (counter.calls, calls);
    // Switching to another kind also drops the selected breath, which the lane would no longer
    // show.
    state.setSpotKind (SpotKind::Pop);
    EXPECT_EQ (state.getSpotKind(), SpotKind::Pop);
    EXPECT_TRUE (state.getSelectedSpots().empty());
}

TEST_F (ViewStateTest, voiceViewsHearOnlyAndSpotsHearKind)
{
    state.showOutputView (2);
    EXPECT_EQ (state.getShowOutput(), 1);
    EXPECT_EQ (state.getVoiceDetail(), 2);
    state.showInputView (false); // spectral detail falls back to the waveform
    EXPECT_EQ (state.getShowOutput(), 0);
    EXPECT_EQ (state.getVoiceDetail(), 0);
    auto calls = counter.calls;
    state.showInputView (false);
    EXPECT_EQ (counter.calls, calls);
    state.showInputView (true);
    EXPECT_EQ (state.getVoiceDetail(), 2);
    state.setShowOutput (1);
    EXPECT_EQ (state.getShowOutput(), 1);

    calls = counter.calls;
    state.setHearOnly (HearTarget { LaneId::tone, FixKind::pops }); // pops is no tone fix
    state.setSpotsHearKind (FixKind::level);
    EXPECT_EQ (counter.calls, calls);
    state.setHearOnly (HearTarget { LaneId::spots, FixKind::pops });
    state.setHearOnly (HearTarget { LaneId::spots, FixKind::pops });
    state.setSpotsHearKind (FixKind::sibilants);
    // Two notifications for three calls: the repeated hear target changes nothing, while the
    // target and the spots kind count once each.
    EXPECT_EQ (counter.calls, calls + 2);
    EXPECT_EQ (state.getHearOnly()->kind, FixKind::pops);
    state.setHearOnly (std::nullopt);
    EXPECT_FALSE (state.getHearOnly().has_value());
}

TEST_F (ViewStateTest, zoomKeepsItsWindowInsideTheTimeline)
{
    const juce::Range<double> total (0.0, 100.0);
    EXPECT_EQ (state.zoomedRange (total), total);
    state.scrollBy (5.0, total); // nothing without a window
    EXPECT_FALSE (state.getZoom().has_value());

    state.setZoom (juce::Range<double> (5.0, 5.0));
    EXPECT_FALSE (state.getZoom().has_value());

    // The window is stored as given, since setZoom does not know the timeline. zoomedRange slides
    // it back at its full length of 10 s, giving 90 to 100.
    state.setZoom (juce::Range<double> (95.0, 105.0));
    EXPECT_EQ (state.zoomedRange (total), juce::Range<double> (90.0, 100.0));
    // A 10 ms window is widened to the 50 ms minimum and moved to the start of the timeline.
    state.setZoom (juce::Range<double> (-3.0, -2.99));
    EXPECT_EQ (state.zoomedRange (total), juce::Range<double> (0.0, 0.05));

    state.setZoom (juce::Range<double> (20.0, 30.0));
    // Scrolling past the start stops at 0 and keeps the length of 10 s instead of cutting the
    // window short.
    state.scrollBy (-50.0, total);
    EXPECT_EQ (*state.getZoom(), juce::Range<double> (0.0, 10.0));

    // The anchor keeps its relative place: 25 s sits at a quarter of [20, 40].
    state.setZoom (juce::Range<double> (20.0, 40.0));
    // Factor 2 halves the length from 20 to 10 s. The anchor stays a quarter of the way in, so the
    // start is 25 - 0.25 * 10 = 22.5.
    state.zoomBy (2.0, 25.0, total);
    EXPECT_NEAR (state.getZoom()->getStart(), 22.5, 1e-9);
    EXPECT_NEAR (state.getZoom()->getLength(), 10.0, 1e-9);

    state.zoomBy (1e9, 25.0, total);
    EXPECT_NEAR (state.getZoom()->getLength(), 0.05, 1e-12);
    state.zoomBy (0.0, 25.0, total); // ignored
    EXPECT_NEAR (state.getZoom()->getLength(), 0.05, 1e-12);
    // Dividing 0.05 s by 1e-9 gives far more than the 100 s timeline, so the window is dropped
    // instead of being stored at full length.
    state.zoomBy (1e-9, 25.0, total);
    EXPECT_FALSE (state.getZoom().has_value()); // back to the whole timeline

    // A timeline shorter than 50 ms zooms no further than itself.
    const juce::Range<double> tiny (0.0, 0.02);
    state.setZoom (juce::Range<double> (0.0, 0.001));
    EXPECT_EQ (state.zoomedRange (tiny), tiny);
}
