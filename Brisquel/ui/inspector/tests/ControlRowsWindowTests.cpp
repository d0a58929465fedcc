/*
 * Drives the inspector's rows against recording intents and checks both what they write and what
 * they show. Mouse drags, keys and glides run in a test window around a stage whose clock the test
 * can move by hand; the other tests call the slider callbacks or the row directly, without a
 * window. The intents are declared before the rows that refer to them, because a row destroyed in
 * mid-gesture still writes to them.
 */
#include "InspectorStage.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/inspector/rows/ControlRows.h>

#include <gmock/gmock.h>

using namespace bq_ui;
using namespace bq_ui::inspector;
using namespace inspector_test;

namespace
{
// A point on the slider's track at a fraction of its length, 0 at the left end and 1 at the right,
// halfway down. On a track 200 wide from x = 50, 0.3 gives 50 + 60 = 110.
juce::Point<int> trackAt (bq2::widgets::Slider& slider, float proportion)
{
    const auto t = slider.trackArea();
    return { t.getX() + juce::roundToInt (proportion * (float) t.getWidth()), t.getCentreY() };
}
} // namespace

TEST (ControlRowsWindow, aSliderDragIsOneNamedStepAndAKeyStepIsAnother)
{
    FakeIntents intents;
    SliderRow row (*findControl ("noiseRoom.keep"), intents, juce::Colours::white);
    int changes = 0;
    row.onChange = [&] { ++changes; };
    Stage stage (row, 300, 38);
    qv_test::GuiTestWindow window (stage, 300, 38);

    auto& slider = row.getSlider();
    window.pressMouse (slider, trackAt (slider, 0.3f));
    window.dragMouse (slider, trackAt (slider, 0.5f));
    intents.set (bq_params::noiseReverbGain, -55.0); // the model's echo must not move the hand
    row.refresh (true);
    window.dragMouse (slider, trackAt (slider, 0.7f));
    window.releaseMouse (slider, trackAt (slider, 0.7f));

    EXPECT_EQ (intents.transactions, juce::StringArray ("Change Keep noise & reverb at"));
    ASSERT_GE (intents.writes.size(), 2u);
    for (size_t i = 0; i + 1 < intents.writes.size(); ++i)
        EXPECT_FALSE (intents.writes[i].final);
    EXPECT_TRUE (intents.writes.back().final);
    EXPECT_NEAR ((double) intents.writes.back().value, slider.getValue(), 1.0e-4);
    EXPECT_GT (slider.getValue(), -30.0) << "the drag went on from where the hand was";
    EXPECT_GT (changes, 0);

    intents.forget();
    ASSERT_TRUE (window.focus (slider));
    window.pressKey (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (intents.transactions.size(), 1);
    ASSERT_FALSE (intents.writes.empty());
    EXPECT_TRUE (intents.writes.back().final);
}

TEST (ControlRowsWindow, typedWordsReachTheEndsOfTheirSliders)
{
    FakeIntents intents;
    SliderRow breaths (*findControl ("breaths.below"), intents, juce::Colours::white);
    breaths.setSize (300, 38);
    EXPECT_TRUE (breaths.getSlider().commitTypedText ("  Removed "));
    // The word is trimmed and turned into the value at that end of the slider, 49, which in turn
    // is shown as Removed again.
    EXPECT_DOUBLE_EQ ((double) intents.getValue (bq_params::breathBelowVoice), 49.0);
    EXPECT_EQ (breaths.getSlider().getValueText(), "Removed");

    SliderWithAutoRow floor (*findControl ("level.noiseFloor"), *findControl ("level.noiseFloorMode"), intents, juce::Colours::white);
    floor.setSize (300, 38);
    intents.set (bq_params::rideNoiseFloorMode, "Custom");
    // Moves the slider off Auto first, as the row takes up a mode set directly in the model only
    // on refresh; typing Auto is then a real change.
    floor.refresh (false);
    intents.forget();
    EXPECT_TRUE (floor.getSlider().commitTypedText ("Auto"));
    EXPECT_EQ (intents.getValue (bq_params::rideNoiseFloorMode).toString(), "Auto");
    EXPECT_TRUE (intents.writesOf (bq_params::rideNoiseFloor).empty()) << "Auto leaves the floor value alone";
    // The step is named after the slider's control and not after the mode choice, whose own name
    // would be Change Noise floor.
    EXPECT_EQ (intents.transactions, juce::StringArray ("Change Exclude audio below"));
}

// The mode and the floor value of the Auto slider move together as one step, and a gesture
// that ends below the minimum leaves the stored floor as it was before the gesture.
TEST (ControlRowsWindow, theAutoSliderWritesModeAndValueAsOneWholeStep)
{
    FakeIntents intents;
    intents.set (bq_params::rideNoiseFloor, -40.0);
    SliderWithAutoRow row (*findControl ("level.noiseFloor"), *findControl ("level.noiseFloorMode"), intents, juce::Colours::white);
    row.setSize (300, 38);
    auto& slider = row.getSlider();
    EXPECT_TRUE (isAutoPosition (*findControl ("level.noiseFloor"), slider.getValue())) << "the default mode is Auto";

    // Up from Auto into a value: Custom and the value in the same step.
    slider.onGestureStart();
    slider.onChange (-35.0);
    // Calling onChange by hand informs the row but does not move the slider, so the test moves it
    // to the same value before the gesture ends.
    slider.setValueImmediately (-35.0);
    slider.onGestureEnd();
    EXPECT_EQ (intents.transactions.size(), 1);
    EXPECT_EQ (intents.getValue (bq_params::rideNoiseFloorMode).toString(), "Custom");
    EXPECT_DOUBLE_EQ ((double) intents.getValue (bq_params::rideNoiseFloor), -35.0);
    EXPECT_TRUE (intents.writesOf (bq_params::rideNoiseFloor).back().final);
    EXPECT_TRUE (intents.writesOf (bq_params::rideNoiseFloorMode).back().final);

    // Down through the values to Auto: the floor's gesture ends on its value from before.
    intents.forget();
    slider.onGestureStart();
    // The step to -50 overwrites the floor with a passing value, which gives the end of the
    // gesture something to put back.
    slider.onChange (-50.0);
    // -60.1 lies below the minimum and so means Auto.
    slider.onChange (-60.1);
    slider.setValueImmediately (-60.1);
    slider.onGestureEnd();
    EXPECT_EQ (intents.transactions.size(), 1);
    EXPECT_EQ (intents.getValue (bq_params::rideNoiseFloorMode).toString(), "Auto");
    const auto floorWrites = intents.writesOf (bq_params::rideNoiseFloor);
    ASSERT_FALSE (floorWrites.empty());
    EXPECT_TRUE (floorWrites.back().final) << "no half-written floor value";
    // -35 is what the first gesture left in the model; without the restoring write, -50 would stay
    // stored behind Auto.
    EXPECT_DOUBLE_EQ ((double) floorWrites.back().value, -35.0);
    EXPECT_TRUE (intents.writesOf (bq_params::rideNoiseFloorMode).back().final);
}

TEST (ControlRowsWindow, aGestureCutShortStillEndsBothHalves)
{
    FakeIntents intents;
    intents.set (bq_params::rideNoiseFloorMode, "Custom");
    {
        SliderWithAutoRow row (*findControl ("level.noiseFloor"), *findControl ("level.noiseFloorMode"), intents, juce::Colours::white);
        row.setSize (300, 38);
        // The gesture is opened and never ended, so the final writes checked below can only come
        // from the row's destruction.
        row.getSlider().onGestureStart();
        row.getSlider().onChange (-20.0);
        row.getSlider().setValueImmediately (-20.0);
    } // the pane rebuilt its rows under the hand
    EXPECT_TRUE (intents.writesOf (bq_params::rideNoiseFloor).back().final);
    EXPECT_TRUE (intents.writesOf (bq_params::rideNoiseFloorMode).back().final);

    intents.forget();
    {
        SliderRow row (*findControl ("level.catchPeaks"), intents, juce::Colours::white);
        row.setSize (300, 38);
        row.getSlider().onGestureStart();
        row.getSlider().onChange (0.9);
    }
    ASSERT_FALSE (intents.writes.empty());
    EXPECT_TRUE (intents.writes.back().final);
}

TEST (ControlRowsWindow, aGroupWellFoldsAHiddenMemberAwayOverItsGlide)
{
    FakeIntents intents;
    const auto tree = buildControlTree (FixKind::tone);
    // The index relies on the order in which the tone tree is built; it has to be the group with
    // the low cut choice and its frequency.
    GroupWell well (tree[3], intents, juce::Colours::white);
    Stage stage (well, 300, 200);
    qv_test::GuiTestWindow window (stage, 300, 200);
    int heightChanges = 0;
    well.onHeightChange = [&] { ++heightChanges; };

    ASSERT_EQ (well.getNumMembers(), 2);
    EXPECT_FLOAT_EQ (well.getFraction (1), 0.0f) << "the frequency shows only for the fixed low cut";
    const int folded = well.getPreferredHeight (300);

    well.refresh (true);
    EXPECT_FALSE (stage.clock.isClockRunning()) << "nothing changed its visibility";

    intents.set (bq_params::lowcutMode, "Custom");
    heightChanges = 0;
    well.refresh (true);
    // The first advance stops inside the glide and the second, at 0.34 in total, lies past its
    // end; a glide retimed beyond these bounds needs other steps here.
    stage.clock.advanceClock (0.14);
    EXPECT_GT (well.getFraction (1), 0.0f);
    EXPECT_LT (well.getFraction (1), 1.0f);
    stage.clock.advanceClock (0.2);
    EXPECT_FLOAT_EQ (well.getFraction (1), 1.0f);
    EXPECT_GE (heightChanges, 2) << "every frame lays the list out again";
    // Unfolded, the slider adds its own 38 and 10 more to the folded height.
    EXPECT_EQ (well.getPreferredHeight (300), folded + 38 + 10);

    stage.clock.forceReducedMotion (true);
    intents.set (bq_params::lowcutMode, "Off");
    well.refresh (true);
    // The clock has not been advanced since the refresh, so the fold cannot have come from a
    // glide.
    EXPECT_FLOAT_EQ (well.getFraction (1), 0.0f) << "reduced motion folds at once";
}

TEST (ControlRowsWindow, choiceRowsAndTheHeaderSwitch)
{
    FakeIntents intents;
    ChoiceRow labelled (*findControl ("level.measure"), intents, juce::Colours::white, true, true);
    ChoiceRow select (*findControl ("pauses.mode"), intents, juce::Colours::white, true, true);
    // Both rows ask for a label, but pauses.mode has none to show: 28 is the bare dropdown, and 49
    // - 28 = 21 is the label band.
    EXPECT_EQ (select.getPreferredHeight (200), 28) << "no label band without a label";
    EXPECT_EQ (labelled.getPreferredHeight (200), 49);

    ChoiceRow strip (*findControl ("pauses.mode"), intents, juce::Colours::white, false, true);
    strip.getSegmented()->setSelectedIndex (1);
    EXPECT_EQ (intents.transactions, juce::StringArray ("Change Finding pauses"));
    EXPECT_EQ ((int) intents.getValue (bq_params::gateMode), 1);
    intents.set (bq_params::gateMode, 0);
    strip.refresh (false);
    EXPECT_EQ (strip.getSegmented()->getSelectedIndex(), 0) << "the model's choice comes back on refresh";

    const auto level = buildControlTree (FixKind::level);
    intents.forget();
    // Set before the well is built, as its header is checked without a refresh in between.
    intents.set (bq_params::rideTargetLoudnessMode, 1);
    GroupWell target (level[4], intents, juce::Colours::white);
    ASSERT_NE (target.getHeaderButton(), nullptr);
    EXPECT_EQ (target.getHeaderButton()->getText(), "Integrated");
    EXPECT_EQ (target.getHeaderButton()->getTooltip(), "Measured as integrated. Click to switch.");
    target.getHeaderButton()->click();
    // The click goes from stored value 1 to 3, so the header's options cannot be treated as
    // consecutive numbers.
    EXPECT_EQ ((int) intents.getValue (bq_params::rideTargetLoudnessMode), 3);
    EXPECT_EQ (intents.transactions, juce::StringArray ("Change Measured as"));
    target.refresh (false);
    EXPECT_EQ (target.getHeaderButton()->getText(), "Loudest moments");
    EXPECT_EQ (target.findRow (findControl ("level.targetLoudest"))->getControl()->id, "level.targetLoudest");
    // The measure choice has no member row of its own, as the header button stands for it, so the
    // well itself is the answer.
    EXPECT_EQ (target.findRow (findControl ("level.measure")), &target);

    intents.set (bq_params::rideTargetLoudnessMode, -4);
    target.refresh (false);
    EXPECT_EQ (target.getHeaderButton()->getText(), "Integrated") << "a negative value shows the first option";
}
