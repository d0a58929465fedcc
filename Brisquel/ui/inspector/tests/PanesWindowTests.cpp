/*
 * Checks the two inspector panes on their own and then the panel that switches between them, all
 * against one view state, a fake that records intents and a sample clip. A pane under test is
 * handed the clip's address through setFix or setSpot, so a change to the clip is followed by
 * another such call before the getters are read. The panel tests call neither: they give it a base
 * view model, change the selection in the view state and expect the panel to follow. Time is moved
 * by hand, through the stage's clock or a replaced now function, so nothing waits.
 */
#include "InspectorStage.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/inspector/panes/InspectorPanel.h>

#include <gmock/gmock.h>

using namespace bq_ui;
using namespace bq_ui::inspector;
using namespace inspector_test;

namespace
{
// The timeline panels' tests write to the same folder, so a name must be unique across both, or
// one picture takes the other's path.
juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_ui_inspector").getChildFile (name + ".png");
}

// GoogleTest builds a new fixture for each test, so edits to the clip or the selection never reach
// the next one. Panes are locals of the test body and are destroyed before these members, which
// they refer to.
struct PaneFixture : ::testing::Test
{
    ViewState state;
    FakeIntents intents;
    ClipView clip = fullClip();
};
} // namespace

// One pane serves all the lanes in turn, so this also covers changing from each lane to the next,
// not just a first fill.
TEST_F (PaneFixture, everyFixPaneInAWindow)
{
    // The order of these three matters: locals are destroyed in reverse, so the window goes first,
    // then the stage, and the pane they show goes last.
    FixPane pane (state, intents);
    Stage stage (pane, 320, 640);
    qv_test::GuiTestWindow window (stage, 320, 640);
    for (auto lane : getShownLanes())
    {
        // Adds the lane's key to a failure message, which would otherwise not tell which turn of
        // the loop failed.
        SCOPED_TRACE (getLaneInfo (lane).key);
        state.selectLane (lane);
        pane.setFix (&clip, lane, lane == LaneId::tone);
        EXPECT_FALSE (pane.getRows().empty());
        window.snapshot (screenshot ("fix_pane_" + getLaneInfo (lane).key));
    }
}

TEST_F (PaneFixture, theSpotsLaneShowsItsKindsAsTabsAndDimsASwitchedOffKind)
{
    FixPane pane (state, intents);
    Stage stage (pane, 320, 640);
    qv_test::GuiTestWindow window (stage, 320, 640);
    // Chosen before setFix, so the pane opens on the second tab: breaths are 0, sibilants 1 and
    // pops 2.
    state.setSpotKind (SpotKind::Sibilant);
    state.selectLane (LaneId::spots);
    pane.setFix (&clip, LaneId::spots, false);

    auto* tabs = pane.getKindTabs();
    ASSERT_NE (tabs, nullptr);
    ASSERT_EQ (tabs->getItems().size(), 3u);
    // The badges count the spots of each kind: 2 + 1 + 1 gives the 4 spots the footer reports for
    // the whole lane.
    EXPECT_EQ (tabs->getItems()[0].badge, "2");
    EXPECT_EQ (tabs->getItems()[1].badge, "1");
    EXPECT_EQ (tabs->getItems()[2].badge, "1");
    EXPECT_EQ (tabs->getSelectedIndex(), 1);
    EXPECT_EQ (pane.getCurrentKind(), FixKind::sibilants);

    ASSERT_NE (pane.getKindSwitchRow(), nullptr);
    // The switch acts on the shown kind alone, which is why the transaction bears its name and
    // only its tab loses the filled marker. The tabs pointer is read again after the click, so
    // switching must not rebuild the tabs.
    window.click (pane.getKindSwitchRow()->getSwitch());
    EXPECT_EQ (intents.transactions.joinIntoString ("|"), "Switch Sibilants Off");
    EXPECT_FALSE (tabs->getItems()[1].markerFilled);
    // The rows of a switched-off kind stay in the list and are only faded, to 0.45 within 0.01.
    for (const auto& row : pane.getRows())
        EXPECT_NEAR (row->getAlpha(), 0.45f, 0.01f);

    // The same lane again keeps its rows.
    const auto* firstRow = pane.getRows().front().get();
    pane.setFix (&clip, LaneId::spots, false);
    EXPECT_EQ (pane.getRows().front().get(), firstRow);

    // The next kind rebuilds the rows for it.
    pane.selectKindAt (2);
    EXPECT_EQ (pane.getCurrentKind(), FixKind::pops);
    // Choosing a tab also writes the kind to the shared view state, so others reading it agree
    // with the pane.
    EXPECT_EQ (state.getSpotKind(), SpotKind::Pop);
    EXPECT_NE (pane.findRow ("pops.amount"), nullptr);
}

// Lane and kind stay the same here and only the clip's method changes, so setFix can't decide by
// the lane alone whether the old rows still fit.
TEST_F (PaneFixture, theSibilanceMethodDecidesWhichRowsAreOffered)
{
    FixPane pane (state, intents);
    pane.setSize (320, 640);
    state.setSpotKind (SpotKind::Sibilant);
    // Method 3 leaves out the sharpOnly row and has sensitivity enabled; method 1 below does the
    // reverse. A row that does not apply is thus either absent, where findRow gives null, or
    // present but disabled.
    clip.sibilanceDetectionMethod = 3;
    pane.setFix (&clip, LaneId::spots, false);
    EXPECT_EQ (pane.findRow ("sibilants.sharpOnly"), nullptr);
    EXPECT_TRUE (pane.findRow ("sibilants.sensitivity")->isEnabled());

    clip.sibilanceDetectionMethod = 1;
    pane.setFix (&clip, LaneId::spots, false);
    EXPECT_NE (pane.findRow ("sibilants.sharpOnly"), nullptr);
    EXPECT_FALSE (pane.findRow ("sibilants.sensitivity")->isEnabled());
}

// Three presses tell a hold from a click. Listening starts on the press, before its length is
// known, and the release decides whether it stays.
TEST_F (PaneFixture, holdingHearListensOnlyWhileHeldAndAClickToggles)
{
    FixPane pane (state, intents);
    Stage stage (pane, 320, 640);
    qv_test::GuiTestWindow window (stage, 320, 640);
    state.selectLane (LaneId::pauses);
    pane.setFix (&clip, LaneId::pauses, false);
    auto* hear = pane.getHearButton();
    ASSERT_NE (hear, nullptr);
    double now = 1000.0;
    // The lambda captures now by reference, so adding to the variable moves the button's time on
    // without a real delay.
    hear->now = [&] { return now; };
    // Asks the fake for the parameter on each call, so every check sees the value as it is at that
    // moment.
    const auto listening = [&] { return intents.getValue (bq_params::listenModeActiveSection).toString(); };

    window.pressMouse (*hear, { 5, 5 });
    EXPECT_EQ (listening(), "Gate");
    EXPECT_TRUE (hear->isSelected());
    // A press of 500 counts as a hold and one of 100 as a click, so the limit has to lie between
    // these two for the test to pass.
    now += 500.0;
    window.releaseMouse (*hear, { 5, 5 });
    EXPECT_EQ (listening(), "") << "held: heard only while pressed";

    window.pressMouse (*hear, { 5, 5 });
    now += 100.0;
    window.releaseMouse (*hear, { 5, 5 });
    EXPECT_EQ (listening(), "Gate") << "a quick click leaves it on";
    // The parameter is only half of it: the view state also records which lane is heard alone.
    ASSERT_TRUE (state.getHearOnly().has_value());
    EXPECT_EQ (state.getHearOnly()->lane, LaneId::pauses);

    // This press begins while listening is already on, so the same short click now has to end it.
    // The release must therefore take into account how things stood before the press.
    window.pressMouse (*hear, { 5, 5 });
    now += 100.0;
    window.releaseMouse (*hear, { 5, 5 });
    EXPECT_EQ (listening(), "") << "a second quick click turns it off";
    EXPECT_TRUE (intents.transactions.contains ("Hear Only"));
}

TEST_F (PaneFixture, theFooterTellsWhatWasFound)
{
    FixPane pane (state, intents);
    pane.setSize (320, 640);

    pane.setFix (&clip, LaneId::spots, false);
    EXPECT_EQ (pane.getFoundText(), "4 spots");
    EXPECT_EQ (pane.getChangedText(), "none changed yet");
    EXPECT_NE (pane.getStepThroughButton(), nullptr);
    // With a count and the step-through button the footer is 85 high; the lanes below have neither
    // and get 60.
    EXPECT_EQ (pane.getFooterHeight(), 85);

    // Two flags are set: one on the pause, matching the \"1 changed\" text, and one on the lane as
    // a whole. The clip is changed in place, so only the setFix that follows makes the pane show
    // it.
    clip.lanes[(size_t) LaneId::pauses].items[1].edited = true;
    clip.lanes[(size_t) LaneId::pauses].edited = true;
    pane.setFix (&clip, LaneId::pauses, false);
    EXPECT_EQ (pane.getFoundText(), "3 pauses");
    EXPECT_EQ (pane.getChangedText(), "1 changed by you");
    EXPECT_TRUE (pane.getClearButton().isEnabled());

    // These lanes report no count, so there is nothing to step through either. Coming straight
    // from pauses, the pane must also drop the button it had.
    for (auto lane : { LaneId::noiseRoom, LaneId::tone, LaneId::mouthClicks })
    {
        pane.setFix (&clip, lane, false);
        EXPECT_EQ (pane.getFoundText(), "") << getLaneInfo (lane).key;
        EXPECT_EQ (pane.getFooterHeight(), 60);
        EXPECT_EQ (pane.getStepThroughButton(), nullptr);
    }
    // The level lane tells its gain in the place where other lanes tell their count.
    pane.setFix (&clip, LaneId::level, false);
    EXPECT_EQ (pane.getFoundText(), juce::String::fromUTF8 ("+2.5 dB"));

    pane.getClearButton().click();
    EXPECT_TRUE (intents.clearedLanes.empty()) << "Clear is disabled without edits";
    // Only the lane's own flag is set here and no item is touched, yet that is enough to enable
    // Clear.
    clip.lanes[(size_t) LaneId::level].edited = true;
    pane.setFix (&clip, LaneId::level, false);
    pane.getClearButton().click();
    // Comparing the whole list shows that just the second click got through: the first would have
    // left an extra entry.
    EXPECT_EQ (intents.clearedLanes, std::vector<int> { (int) LaneId::level });
}

TEST_F (PaneFixture, aSingleLaneHasNeitherCloseNorHear)
{
    FixPane pane (state, intents);
    pane.setSize (320, 640);
    pane.setFix (&clip, LaneId::level, false);
    EXPECT_NE (pane.getCloseButton(), nullptr);
    EXPECT_NE (pane.getHearButton(), nullptr);

    // The lane is the same as before, so the header buttons have to be reconsidered on each
    // setFix. Their getters return null once the buttons are gone.
    clip.singleLane = true;
    pane.setFix (&clip, LaneId::level, false);
    EXPECT_EQ (pane.getCloseButton(), nullptr);
    EXPECT_EQ (pane.getHearButton(), nullptr);
}

TEST_F (PaneFixture, removingSelectedSpotsNeedsSpotEdits)
{
    FixPane pane (state, intents);
    pane.setSize (320, 640);
    const auto& pauses = clip.lanes[(size_t) LaneId::pauses].items;
    // Two of the three pauses are selected, which leaves exactly one to move to after a removal.
    state.setSelectedSpots ({ pauses[0].ref, pauses[1].ref }, "clip");
    pane.setFix (&clip, LaneId::pauses, false);
    EXPECT_TRUE (pane.getSelectionBox().isVisible());

    pane.removeSelected();
    EXPECT_EQ (state.getSelectedSpots().size(), 2u) << "without spot edits the selection stays where it was";

    // The recorder only notes the request and the clip keeps all three pauses. The new selection
    // is therefore worked out by the pane itself, from the items that were not selected.
    RecordingSpotEdits edits;
    pane.setSpotIntents (&edits);
    pane.removeSelected();
    EXPECT_EQ (edits.calls, juce::StringArray ("remove 2"));
    ASSERT_EQ (state.getSelectedSpots().size(), 1u);
    EXPECT_EQ (state.getSelectedSpots().front(), pauses[2].ref);
}

TEST_F (PaneFixture, theSpotPaneShowsOneSpot)
{
    SpotPane pane (state);
    Stage stage (pane, 320, 640);
    qv_test::GuiTestWindow window (stage, 320, 640);
    const auto& pauses = clip.lanes[(size_t) LaneId::pauses].items;

    state.selectLane (LaneId::pauses);
    state.selectSpot (pauses[0].ref, "clip");
    // The title counts from one in the lane's order, so item 0 reads \"1 of 3\" and has no spot
    // before it.
    pane.setSpot (&clip, LaneId::pauses, pauses[0].ref);
    EXPECT_EQ (pane.getTitleText(), "Pause 1 of 3");
    EXPECT_FALSE (pane.getPreviousButton().isEnabled());
    EXPECT_TRUE (pane.getNextButton().isEnabled());
    EXPECT_EQ (pane.getValueLabel(), "Turned down to");
    // The slider's range depends on the spot: a pause is turned down to a level as low as -60,
    // while the sibilant below is cut by at most 24.
    EXPECT_DOUBLE_EQ (pane.getSlider().getRange().start, -60.0);
    window.snapshot (screenshot ("spot_pane_pause"));
    // Position of the button row while no note is shown. With the note it has to sit more than 14
    // lower, which proves that the note was given room and not drawn over something.
    const int iconRowWithoutNote = pane.getLeaveButton().getY();

    // A pause that is too short is left alone, with its note under the suggestion line.
    state.selectSpot (pauses[2].ref, "clip");
    pane.setSpot (&clip, LaneId::pauses, pauses[2].ref);
    EXPECT_EQ (pane.getValueText(), "Left alone");
    EXPECT_TRUE (pane.getNote().isNotEmpty());
    EXPECT_FALSE (pane.getSlider().isEnabled());
    // A disabled slider still needs a defined position; for this pause it rests at -30.
    EXPECT_DOUBLE_EQ (pane.getSlider().getValue(), -30.0);
    EXPECT_GT (pane.getLeaveButton().getY(), iconRowWithoutNote + 14);
    EXPECT_FALSE (pane.getNextButton().isEnabled());
    window.snapshot (screenshot ("spot_pane_too_short"));

    // A spot of the spots lane: its kind's dot and the lane-wide count.
    auto added = clip.lanes[(size_t) LaneId::spots].items[1];
    clip.lanes[(size_t) LaneId::spots].items[1].addedByUser = true;
    clip.lanes[(size_t) LaneId::spots].items[1].gainDb = -3.0f;
    state.selectLane (LaneId::spots);
    state.selectSpot (added.ref, "clip");
    pane.setSpot (&clip, LaneId::spots, added.ref);
    // This is the only sibilant, but it counts as 2 of 4 because the position runs over all kinds
    // in the lane.
    EXPECT_EQ (pane.getTitleText(), "Spot 2 of 4");
    EXPECT_DOUBLE_EQ (pane.getSlider().getRange().start, -24.0) << "a sibilant's floor";
    EXPECT_EQ (pane.getValueLabel(), "Cut");
    EXPECT_TRUE (pane.getRangeText().endsWith ("added by you"));
    EXPECT_TRUE (pane.isSuggestionShown());
    window.snapshot (screenshot ("spot_pane_sibilant"));

    // At -5.8 the suggestion must lie between -6.05 and -5.55 to be within 0.25 dB. The earlier
    // -3.0 was at least 2.55 dB away from it, so the suggestion was offered there.
    clip.lanes[(size_t) LaneId::spots].items[1].gainDb = -5.8f;
    pane.setSpot (&clip, LaneId::spots, added.ref);
    EXPECT_FALSE (pane.isSuggestionShown()) << "within 0.25 dB of the suggestion";
    // The first flag is cleared before the other is set, so this does not settle which text would
    // win if both were set.
    clip.lanes[(size_t) LaneId::spots].items[1].addedByUser = false;
    clip.lanes[(size_t) LaneId::spots].items[1].moved = true;
    pane.setSpot (&clip, LaneId::spots, added.ref);
    EXPECT_TRUE (pane.getRangeText().endsWith ("moved"));

    pane.setSize (36, 640);
    pane.resized(); // too narrow: nothing is laid out, nothing breaks
}

TEST_F (PaneFixture, removingFromTheSpotPaneMovesTheSelectionOnlyWhenTheSpotGoes)
{
    SpotPane pane (state);
    pane.setSize (320, 640);
    const auto& pauses = clip.lanes[(size_t) LaneId::pauses].items;
    state.selectLane (LaneId::pauses);
    state.selectSpot (pauses[0].ref, "clip");
    pane.setSpot (&clip, LaneId::pauses, pauses[0].ref);

    // No spot edits are set yet, so the request goes nowhere and the pane must not move on as if
    // it had succeeded.
    pane.removeSpot();
    ASSERT_EQ (state.getSelectedSpots().size(), 1u);
    EXPECT_EQ (state.getSelectedSpots().front(), pauses[0].ref) << "nothing was removed, so nothing moves";

    RecordingSpotEdits edits;
    pane.spotIntents = &edits;
    pane.removeSpot();
    EXPECT_EQ (edits.calls, juce::StringArray ("remove 1"));
    ASSERT_EQ (state.getSelectedSpots().size(), 1u);
    EXPECT_EQ (state.getSelectedSpots().front(), pauses[1].ref) << "the first spot's neighbour after it";

    // The list is shortened in a copy, because resizing the clip's own list would leave pauses[1],
    // used further down, without an element.
    ClipView lonely = clip;
    lonely.lanes[(size_t) LaneId::pauses].items.resize (1);
    state.selectSpot (pauses[0].ref, "clip");
    pane.setSpot (&lonely, LaneId::pauses, pauses[0].ref);
    EXPECT_FALSE (pane.getPreviousButton().isEnabled());
    EXPECT_FALSE (pane.getNextButton().isEnabled());
    // The only pause has no neighbour on either side, so removing it leaves nothing selected
    // instead of an outdated ref.
    pane.removeSpot();
    EXPECT_TRUE (state.getSelectedSpots().empty());

    edits.calls.clear();
    state.selectSpot (pauses[1].ref, "clip");
    pane.setSpot (&clip, LaneId::pauses, pauses[1].ref);
    // Calls the slider's callbacks in the order a drag would: start, change, end. The edits must
    // receive the value between begin and end.
    pane.getSlider().onGestureStart();
    pane.getSlider().onChange (-20.0);
    pane.getSlider().onGestureEnd();
    // This spot is not left alone yet, so the toggle sends \"leave\"; for one that already is, it
    // sends \"use\".
    pane.toggleLeftAlone();
    EXPECT_EQ (edits.calls, juce::StringArray ({ "begin", "value -20", "end", "leave" }));
}

TEST_F (PaneFixture, thePanelSlidesBetweenItsPanes)
{
    InspectorPanel panel (state, intents);
    Stage stage (panel, 320, 640);
    qv_test::GuiTestWindow window (stage, 320, 640);
    EXPECT_EQ (panel.currentPane(), nullptr) << "nothing before the first view model";

    // A selection alone is not enough: the panel shows a pane once it has both a view model and a
    // selected lane.
    panel.setBaseViewModel (clip);
    state.selectLane (LaneId::pauses);
    EXPECT_EQ (panel.currentPane(), &panel.getFixPane());

    const auto& pauses = clip.lanes[(size_t) LaneId::pauses].items;
    state.selectSpot (pauses[0].ref, "clip");
    EXPECT_EQ (panel.currentPane(), &panel.getSpotPane());
    // The transition numbers go with directions: 1 brings the spot pane in from x = 28, 2 brings
    // the fix pane back from x = -28, and 3 is a change of lane, where the fix pane rises from y =
    // 4.
    EXPECT_EQ (panel.getTransition(), 1);
    EXPECT_EQ (panel.getSpotPane().getX(), 28) << "slides in from the right";
    EXPECT_FLOAT_EQ (panel.getSpotPane().getAlpha(), 0.0f);
    // The stage's clock moves only here. After 0.12 the pane must be strictly between 28 and 0,
    // and after another 0.2, so 0.32 in total, it must have arrived.
    stage.clock.advanceClock (0.12);
    EXPECT_GT (panel.getSpotPane().getX(), 0);
    EXPECT_LT (panel.getSpotPane().getX(), 28);
    stage.clock.advanceClock (0.2);
    EXPECT_EQ (panel.getSpotPane().getX(), 0);
    EXPECT_FLOAT_EQ (panel.getSpotPane().getAlpha(), 1.0f);
    window.snapshot (screenshot ("inspector_spot"));

    state.clearSpots();
    EXPECT_EQ (panel.currentPane(), &panel.getFixPane());
    EXPECT_EQ (panel.getTransition(), 2);
    EXPECT_EQ (panel.getFixPane().getX(), -28);
    // Lets the slide finish, so that the next change starts from a pane at rest and its start
    // position can be checked exactly.
    stage.clock.advanceClock (0.5);

    state.selectLane (LaneId::tone);
    EXPECT_EQ (panel.getTransition(), 3);
    EXPECT_EQ (panel.getFixPane().getY(), 4);
    stage.clock.advanceClock (0.5);
    EXPECT_EQ (panel.getFixPane().getY(), 0);

    state.selectLane (LaneId::pauses);
    stage.clock.advanceClock (0.5);
    state.setSelectedSpots ({ pauses[0].ref, pauses[1].ref }, "clip");
    EXPECT_EQ (panel.currentPane(), &panel.getFixPane()) << "several spots show the fix pane";
    stage.clock.advanceClock (0.5);
    window.snapshot (screenshot ("inspector_several_spots"));

    // With reduced motion the pane must be in place and opaque at once; the clock is deliberately
    // not advanced before the checks.
    stage.clock.forceReducedMotion (true);
    state.selectSpot (pauses[1].ref, "clip");
    EXPECT_EQ (panel.getSpotPane().getX(), 0);
    EXPECT_FLOAT_EQ (panel.getSpotPane().getAlpha(), 1.0f);
}

TEST_F (PaneFixture, leavingAHeardLaneStopsHearingItAlone)
{
    InspectorPanel panel (state, intents);
    panel.setSize (320, 640);
    panel.setBaseViewModel (clip);
    state.selectLane (LaneId::pauses);
    panel.getFixPane().toggleHear();
    EXPECT_EQ (intents.getValue (bq_params::listenModeActiveSection).toString(), "Gate");

    // Drops the entry made by switching hearing on, so the list below holds only what leaving the
    // lane caused: a single transaction.
    intents.transactions.clear();
    state.selectLane (LaneId::tone);
    EXPECT_EQ (intents.getValue (bq_params::listenModeActiveSection).toString(), "");
    EXPECT_EQ (intents.transactions, juce::StringArray ("Hear Only"));
    EXPECT_FALSE (state.getHearOnly().has_value());
}

TEST_F (PaneFixture, thePanelsKeys)
{
    InspectorPanel panel (state, intents);
    panel.setSize (320, 640);
    panel.setBaseViewModel (clip);
    const auto& pauses = clip.lanes[(size_t) LaneId::pauses].items;
    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);
    // Passes the key straight to the panel, so no window or keyboard focus is needed. The result
    // tells whether the panel used the key.
    const auto press = [&panel] (const juce::KeyPress& key) { return panel.handleKey (*bq2::shortcuts::keyFromKeyPress (key), {}); };

    EXPECT_FALSE (press (escape)) << "nothing selected: the key is not used";
    state.selectLane (LaneId::pauses);
    state.selectSpot (pauses[0].ref, "clip");
    EXPECT_TRUE (press (escape));
    EXPECT_TRUE (state.getSelectedSpots().empty());

    // The arrow keys step through the order given by these navigators; from the first pause the
    // right key leads to the second.
    SpotSummary summary;
    summary.lane = LaneId::pauses;
    summary.spots = clip.lanes[(size_t) LaneId::pauses].refs();
    summary.total = 3;
    panel.setSpotNavigators ({ summary });
    state.selectSpot (pauses[0].ref, "clip");
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (state.getSelectedSpots().front(), pauses[1].ref);

    // Clears the spots but not the lane, so H now reaches the fix pane, still on pauses.
    state.clearSpots();
    EXPECT_TRUE (press (juce::KeyPress ('h', {}, 'h')));
    EXPECT_EQ (intents.getValue (bq_params::listenModeActiveSection).toString(), "Gate");

    // In the spots lane its digit steps to the next kind and E switches the shown kind.
    state.setSpotKind (SpotKind::Breath);
    state.selectLane (LaneId::spots);
    EXPECT_TRUE (press (juce::KeyPress ('5', {}, '5')));
    EXPECT_EQ (panel.getFixPane().getCurrentKind(), FixKind::sibilants);
    intents.transactions.clear();
    EXPECT_TRUE (press (juce::KeyPress ('e', {}, 'e')));
    EXPECT_EQ (intents.transactions.joinIntoString ("|"), "Switch Sibilants Off");

    // Suspending hides the pane and lets keys pass, but keeps the selection: once resumed, the fix
    // pane is back without selecting a lane again.
    panel.setSuspended (true);
    EXPECT_EQ (panel.currentPane(), nullptr);
    EXPECT_FALSE (press (escape));
    panel.setSuspended (false);
    EXPECT_EQ (panel.currentPane(), &panel.getFixPane());
}

TEST_F (PaneFixture, aBaseModelWithoutTheOpenLaneClosesIt)
{
    InspectorPanel panel (state, intents);
    panel.setSize (320, 640);
    panel.setBaseViewModel (clip);
    state.selectLane (LaneId::mouthClicks);
    auto fewer = clip;
    // Only the list of available fixes shrinks and the lane's own data stays in the copy, so it is
    // this list that decides whether a lane may remain open.
    fewer.availableFixes.erase (std::remove (fewer.availableFixes.begin(), fewer.availableFixes.end(), FixKind::mouthClicks),
                                fewer.availableFixes.end());
    panel.setBaseViewModel (fewer);
    EXPECT_FALSE (state.getSelectedLane().has_value());
    EXPECT_EQ (panel.currentPane(), nullptr);
}

TEST_F (PaneFixture, theHeaderPinsTheDescriptionAndSwitchesTheWholeLane)
{
    FixPane pane (state, intents);
    Stage stage (pane, 320, 640);
    qv_test::GuiTestWindow window (stage, 320, 640);
    std::vector<bool> pinned;
    // Pinning is reported twice, to this callback and to the intents, and both are checked.
    pane.onPinnedChanged = [&] (bool p) { pinned.push_back (p); };
    state.selectLane (LaneId::spots);
    pane.setFix (&clip, LaneId::spots, false);
    // The top of the list without a pinned description. It must lie lower once the description
    // takes up room above it.
    const int listTop = pane.getScrollArea().getY();
    EXPECT_EQ (listTop, 48);

    window.click (pane.getTitleButton());
    EXPECT_EQ (pinned, std::vector<bool> { true });
    EXPECT_EQ (intents.pinnedCalls, std::vector<bool> { true });
    EXPECT_GT (pane.getScrollArea().getY(), 56) << "the pinned description pushes the list down";
    EXPECT_EQ (pane.getTitleButton().getTooltip(), "");

    // With breaths on, the click has to switch the lane off. It does so in one transaction named
    // after the lane, not one for each kind.
    intents.set (getFixKindSwitch (FixKind::breaths), true);
    window.click (pane.getFixSwitch());
    EXPECT_EQ (intents.transactions.joinIntoString ("|"), "Switch Breaths, S & Pops Off");

    ASSERT_NE (pane.getCloseButton(), nullptr);
    EXPECT_TRUE (pane.getCloseButton()->getTooltip().startsWith ("Close Breaths, S & Pops and see the whole timeline"));
    window.click (*pane.getCloseButton());
    EXPECT_FALSE (state.getSelectedLane().has_value());
}

TEST_F (PaneFixture, stepThroughWalksTheLaneInTimeOrder)
{
    FixPane pane (state, intents);
    pane.setSize (320, 640);
    const auto refs = clip.lanes[(size_t) LaneId::pauses].refs();
    state.selectLane (LaneId::pauses);
    pane.setFix (&clip, LaneId::pauses, false);

    // Each step starts from the selection in the view state, which the step before has just moved.
    pane.stepThrough();
    ASSERT_EQ (state.getSelectedSpots().size(), 1u);
    EXPECT_EQ (state.getSelectedSpots().front(), refs[0]) << "nothing selected: the first spot";
    pane.stepThrough();
    EXPECT_EQ (state.getSelectedSpots().front(), refs[1]);

    // With the timeline's summary, its order decides and the last spot stays.
    SpotSummary summary;
    summary.lane = LaneId::pauses;
    // The order is reversed on purpose: from refs[1] the clip's own order would lead to refs[2],
    // this one to refs[0].
    summary.spots = { refs[2], refs[1], refs[0] };
    summary.total = 3;
    pane.setSpotSummary (summary);
    pane.stepThrough();
    EXPECT_EQ (state.getSelectedSpots().front(), refs[0]);
    pane.stepThrough();
    EXPECT_EQ (state.getSelectedSpots().front(), refs[0]) << "nothing after the last one";
}

TEST_F (PaneFixture, theSpotPanesButtonsAskTheSpotEdits)
{
    SpotPane pane (state);
    pane.setSize (320, 640);
    RecordingSpotEdits edits;
    const auto& pauses = clip.lanes[(size_t) LaneId::pauses].items;
    state.selectLane (LaneId::pauses);
    state.selectSpot (pauses[1].ref, "clip");
    // State 1 marks the pause as left alone. It is set before setSpot, which is when the pane
    // takes it up.
    clip.lanes[(size_t) LaneId::pauses].items[1].state = 1;
    pane.setSpot (&clip, LaneId::pauses, pauses[1].ref);
    EXPECT_EQ (pane.getValueText(), "Untouched");
    EXPECT_TRUE (pane.getLeaveButton().isSelected());

    pane.toggleLeftAlone();
    pane.useSuggested();
    EXPECT_TRUE (edits.calls.isEmpty()) << "nothing is sent before the workspace sets the spot edits";
    pane.spotIntents = &edits;
    pane.toggleLeftAlone();
    pane.useSuggested();
    // The spot is already left alone, so the toggle asks to use it again instead of sending
    // \"leave\".
    EXPECT_EQ (edits.calls, juce::StringArray ({ "use", "suggested 1" }));

    int played = 0;
    pane.onPlayAround = [&] { ++played; };
    EXPECT_FALSE (pane.getPlayAroundButton().isVisible());
    pane.setPlayAroundAvailable (true);
    EXPECT_TRUE (pane.getPlayAroundButton().isVisible());
    pane.getPlayAroundButton().click();
    EXPECT_EQ (played, 1);

    SpotSummary summary;
    summary.lane = LaneId::pauses;
    // Reversed again: one step on from pauses[1] gives pauses[0], where the clip's order would
    // give pauses[2].
    summary.spots = { pauses[2].ref, pauses[1].ref, pauses[0].ref };
    pane.setSpotNavigator (summary);
    pane.setSpot (&clip, LaneId::pauses, pauses[1].ref);
    pane.stepSpot (1);
    EXPECT_EQ (state.getSelectedSpots().front(), pauses[0].ref) << "the navigator's order";

    // Back and close undo different levels: back drops only the spot and returns to its lane,
    // close drops the lane too.
    pane.back();
    EXPECT_TRUE (state.getSelectedSpots().empty());
    EXPECT_TRUE (state.getSelectedLane().has_value());
    pane.close();
    EXPECT_FALSE (state.getSelectedLane().has_value());
}

TEST_F (PaneFixture, whenTheFixesChangeThePanelBringsTheViewStateInLineWithThem)
{
    InspectorPanel panel (state, intents);
    panel.setSize (320, 640);
    panel.setBaseViewModel (clip);
    const auto& spots = clip.lanes[(size_t) LaneId::spots].items;
    // Looks the pop up by its kind, so the test does not depend on where the sample clip keeps it.
    const auto popSpot = std::find_if (spots.begin(), spots.end(), [] (const SpotItem& s) { return s.ref.kind == SpotKind::Pop; });
    ASSERT_NE (popSpot, spots.end());
    state.selectSpot (popSpot->ref, "clip");
    state.setHearOnly (HearTarget { LaneId::spots, FixKind::pops });
    state.setSpotsHearKind (FixKind::pops);
    // Nobody set the kind: selecting a pop brought the view state's kind along. The checks after
    // the change rely on this start.
    ASSERT_EQ (state.getSpotKind(), SpotKind::Pop);

    // The same fixes again: nothing is touched.
    panel.setBaseViewModel (clip);
    EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { popSpot->ref });
    EXPECT_EQ (state.getSpotsHearKind(), std::optional<FixKind> (FixKind::pops));

    // Without pops the lane stays, but its kind, the pop selected, what is heard alone and the
    // lane's hear choice give way.
    auto noPops = clip;
    // The pop itself is still among the lane's items; only its fix is gone. That alone must make
    // every choice that refers to pops give way.
    noPops.availableFixes.erase (std::remove (noPops.availableFixes.begin(), noPops.availableFixes.end(), FixKind::pops),
                                 noPops.availableFixes.end());
    panel.setBaseViewModel (noPops);
    EXPECT_EQ (state.getSelectedLane(), std::optional<LaneId> (LaneId::spots));
    // The kind falls back to breaths, which are still available, so the open lane keeps a kind it
    // can show.
    EXPECT_EQ (state.getSpotKind(), SpotKind::Breath);
    EXPECT_TRUE (state.getSelectedSpots().empty());
    EXPECT_FALSE (state.getHearOnly().has_value());
    EXPECT_FALSE (state.getSpotsHearKind().has_value());
    EXPECT_EQ (panel.currentPane(), &panel.getFixPane());

    // Without any fix of the lane it closes.
    auto noSpots = noPops;
    for (const auto kind : { FixKind::breaths, FixKind::sibilants })
        noSpots.availableFixes.erase (std::remove (noSpots.availableFixes.begin(), noSpots.availableFixes.end(), kind),
                                      noSpots.availableFixes.end());
    panel.setBaseViewModel (noSpots);
    EXPECT_FALSE (state.getSelectedLane().has_value());
    EXPECT_EQ (panel.currentPane(), nullptr);
}
