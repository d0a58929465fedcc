/*
 * Checks how edits to a control turn into named transactions and parameter writes, and how fixes,
 * lanes and hear keys map to each other. The fake intents record transaction names and writes;
 * forget empties that record but keeps the values, and set changes a value without recording it,
 * so a test can arrange the model and then count only what the code under test does.
 */
#include "FakeIntents.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/inspector/controls/ControlBinding.h>

#include <gmock/gmock.h>

using namespace bq_ui;
using namespace bq_ui::inspector;
using inspector_test::FakeIntents;

TEST (ControlBinding, aDragIsOneNamedStepEndingInOneFinalWrite)
{
    FakeIntents intents;
    ControlBinding binding (*findControl ("noiseRoom.keep"), intents);
    binding.beginDrag();
    binding.beginDrag(); // ignored: the transaction is not restarted
    binding.setValue (-30.0f);
    binding.setValue (-20.0f);
    binding.endDrag();
    binding.endDrag(); // ignored

    EXPECT_EQ (intents.transactions, juce::StringArray ("Change Keep noise & reverb at"));
    // Two writes come from setValue and the third from endDrag, which sends the last value, -20,
    // once more as final. The doubled begin and end add neither a transaction nor a write.
    ASSERT_EQ (intents.writes.size(), 3u);
    EXPECT_FALSE (intents.writes[0].final);
    EXPECT_FALSE (intents.writes[1].final);
    EXPECT_TRUE (intents.writes[2].final);
    EXPECT_DOUBLE_EQ ((double) intents.writes[2].value, -20.0);
}

TEST (ControlBinding, aLoneChangeIsACompleteStepAndAnEmptyDragRewritesTheValue)
{
    FakeIntents intents;
    ControlBinding lowCut (*findControl ("tone.lowCutMode"), intents);
    lowCut.setValue (1.0f); // the "Fixed" option
    EXPECT_EQ (intents.transactions, juce::StringArray ("Change Low cut"));
    ASSERT_EQ (intents.writes.size(), 1u);
    // A choice is set by option index but written as the parameter's own text, here index 1 as
    // Custom.
    EXPECT_EQ (intents.writes[0].value.toString(), "Custom");
    EXPECT_TRUE (intents.writes[0].final);
    EXPECT_FALSE (lowCut.isGestureOpen());

    intents.forget();
    intents.set (bq_params::breathBelowVoice, 20.0);
    ControlBinding below (*findControl ("breaths.below"), intents);
    below.beginDrag();
    below.endDrag();
    // Without a setValue the end still sends one final write, with the value the model already
    // holds.
    ASSERT_EQ (intents.writes.size(), 1u);
    EXPECT_TRUE (intents.writes[0].final);
    EXPECT_DOUBLE_EQ ((double) intents.writes[0].value, 20.0);
}

TEST (ControlBinding, aBindingGoneMidGestureStillEndsItsChange)
{
    FakeIntents intents;
    {
        ControlBinding binding (*findControl ("sibilants.amount"), intents);
        binding.beginDrag();
        binding.setValue (0.8f);
    }
    // The first write is the setValue and the second comes from the destructor, so an interrupted
    // drag is not left without its final write.
    ASSERT_EQ (intents.writes.size(), 2u);
    EXPECT_TRUE (intents.writes.back().final);
    EXPECT_NEAR ((double) intents.writes.back().value, 0.8, 1.0e-6);
}

TEST (ControlBinding, undoNamesComeFromTheEnglishLabels)
{
    // The name follows the control's label and not its id, so rewording a label changes the undo
    // text and has to be matched here.
    const struct
    {
        const char* id;
        const char* name;
    } cases[] = {
        { "noiseRoom.keep", "Change Keep noise & reverb at" }, { "tone.lowCutMode", "Change Low cut" },
        { "pauses.mode", "Change Finding pauses" },            { "level.targetMode", "Change Target loudness" },
        { "level.noiseFloorMode", "Change Noise floor" },      { "level.measure", "Change Measured as" },
        { "mouthClicks.sensitivity", "Change Sensitivity" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ControlBinding::changeName (*findControl (c.id)), c.name) << c.id;
}

TEST (ControlBinding, switchingFixesAndLanes)
{
    FakeIntents intents;
    switchFix (intents, FixKind::mouthClicks, true);
    EXPECT_EQ (intents.transactions, juce::StringArray ("Switch Mouth Clicks On"));
    EXPECT_TRUE ((bool) intents.getValue (getFixKindSwitch (FixKind::mouthClicks)));

    intents.forget();
    intents.set (getFixKindSwitch (FixKind::breaths), true);
    intents.set (getFixKindSwitch (FixKind::sibilants), false);
    intents.set (getFixKindSwitch (FixKind::pops), false);
    const std::vector<FixKind> all { FixKind::breaths, FixKind::sibilants, FixKind::pops, FixKind::pauses };
    toggleLane (intents, all, LaneId::spots);
    EXPECT_EQ (intents.transactions, juce::StringArray ("Switch Breaths, S & Pops Off"));
    // One switch that is on is enough for the lane to be switched off. The two that are already
    // off are written as well, and pauses is left out because it belongs to another lane.
    ASSERT_EQ (intents.writes.size(), 3u);
    for (const auto& w : intents.writes)
        EXPECT_FALSE ((bool) w.value) << w.parameter;

    intents.forget();
    // The switches are still off from the step above, so the same call now turns them on.
    toggleLane (intents, { FixKind::breaths, FixKind::sibilants }, LaneId::spots);
    EXPECT_EQ (intents.transactions, juce::StringArray ("Switch Breaths & S On"));
    EXPECT_EQ (intents.writes.size(), 2u);

    intents.forget();
    toggleLane (intents, { FixKind::breaths }, LaneId::level);
    EXPECT_TRUE (intents.transactions.isEmpty()) << "a lane without available fixes does nothing";
}

TEST (ControlBinding, hearKeysNameTheirLaneOrFix)
{
    const auto sibilance = findFixByKey ("Sibilance");
    ASSERT_TRUE (sibilance.has_value());
    EXPECT_EQ (sibilance->lane, LaneId::spots);
    EXPECT_EQ (sibilance->kind, FixKind::sibilants);
    EXPECT_TRUE (sibilance->isFixKind);

    const auto gate = findFixByKey ("Gate");
    ASSERT_TRUE (gate.has_value());
    // Gate stands for a whole lane, so it resolves without a single kind.
    EXPECT_EQ (gate->lane, LaneId::pauses);
    EXPECT_FALSE (gate->isFixKind);

    EXPECT_FALSE (findFixByKey ("").has_value());
    EXPECT_FALSE (findFixByKey ("Nothing").has_value());

    EXPECT_TRUE (laneHasHearKey (LaneId::spots, "Pops"));
    EXPECT_TRUE (laneHasHearKey (LaneId::spots, "BreathsSibilantsPops"));
    EXPECT_TRUE (laneHasHearKey (LaneId::pauses, "Gate"));
    EXPECT_FALSE (laneHasHearKey (LaneId::tone, ""));
    EXPECT_FALSE (laneHasHearKey (LaneId::tone, "Gate"));

    // The arguments are the lane being left, the lane being entered and the key being heard. The
    // answer is true only if the first lane owns the key and the second is a different one or
    // none: tone to pauses is false, as Gate belongs to pauses.
    EXPECT_TRUE (leavesHeardLane (LaneId::pauses, LaneId::tone, "Gate"));
    EXPECT_TRUE (leavesHeardLane (LaneId::pauses, std::nullopt, "Gate"));
    EXPECT_FALSE (leavesHeardLane (LaneId::pauses, LaneId::pauses, "Gate"));
    EXPECT_FALSE (leavesHeardLane (std::nullopt, LaneId::pauses, "Gate"));
    EXPECT_FALSE (leavesHeardLane (LaneId::tone, LaneId::pauses, "Gate"));
    EXPECT_FALSE (leavesHeardLane (LaneId::pauses, LaneId::tone, ""));
}
