/*
 * Runs ModelIntents against real clips, an undo manager and an analysis manager, where the row and
 * pane tests use a fake. A call on the intents, or a gesture on a real row or pane, goes through
 * the controller to its active clips. The tests then look at the clips' values, the undo history
 * and the queue of chunks. The fixture starts with two clips active and an empty undo history, so
 * a test can count the steps it made itself.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/analysis/regions/SectionRegion.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>
#include <Brisquel/ui/inspector/model/ModelIntents.h>
#include <Brisquel/ui/inspector/panes/FixPane.h>
#include <Brisquel/ui/inspector/tests/ClipsUnderOneController.h>

#include <gmock/gmock.h>

using namespace bq_ui;
using namespace bq_ui::inspector;

namespace
{
/** A controller whose active analyses the test chooses, recording every parameter change. */
class ClipsController : public LyrControllerBase
{
public:
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override { return active; }
    void parameterChanged (std::shared_ptr<Analysable> a, const AnalysableParameter& p, const juce::var&,
                           ParameterChangeSource source) override
    {
        // Logs one parameter alone, so changes to others do not disturb the expected list. An
        // entry is the clip's ID and the source as a number, for example "a:2".
        if (p == bq_params::sibilanceAmount)
            changes.add (a->getId() + ":" + juce::String ((int) source));
    }

    juce::Array<std::shared_ptr<Analysable>> active;
    juce::StringArray changes;
};

class ModelIntentsTest : public bq_test::ClipsUnderOneController<ClipsController>
{
protected:
    // The base creates the controller and the clips, so it has to run first. Clearing the history
    // comes last, so that nothing done during setup can be undone by a test.
    void SetUp() override
    {
        ClipsUnderOneController::SetUp();
        controller->active = clips;
        intents = std::make_unique<ModelIntents> (controller.get());
        undo().clearUndoHistory();
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp: the intents hold a plain pointer to the controller
        // and have to go before the base tears it down. Clearing the active list releases its
        // shared references to the clips.
        intents = nullptr;
        controller->active.clear();
        ClipsUnderOneController::TearDown();
    }

    // Seventy seconds cut into chunks: the clearing tests look at the chunks.
    void prepareClip (Analysable& clip) override
    {
        clip.setFormat (48000 * 70, 48000.0, 1);
        clip.createChunks();
    }

    // Empties the queue, so that a chunk found there later was put there by the step under test.
    void unqueueAll()
    {
        for (auto& a : controller->active)
            for (auto& chunk : a->getChunks())
                controller->getAnalysisManager()->removeFromQueueOrCancelAnalysis (chunk);
    }

    std::unique_ptr<ModelIntents> intents;
};
} // namespace

TEST_F (ModelIntentsTest, aGestureChangesEveryActiveClipAsOneStep)
{
    const float before = (float) clip (0).getParameterValue (bq_params::sibilanceAmount);
    intents->beginTransaction ("Change Amount");
    intents->setValue (bq_params::sibilanceAmount, 0.2, false);
    intents->setValue (bq_params::sibilanceAmount, 0.3, true);

    // Each call visits both clips in order before the next one starts. Source 2 comes from the
    // calls that are not final, and source 1 from the final ones.
    EXPECT_EQ (controller->changes, juce::StringArray ({ "a:2", "b:2", "a:1", "b:1" }));
    for (int i : { 0, 1 })
        EXPECT_FLOAT_EQ ((float) clip (i).getParameterValue (bq_params::sibilanceAmount), 0.3f);
    EXPECT_EQ (undo().getUndoDescription(), "Change Amount");

    // One undo has to go back past both 0.3 and 0.2 to the value from before the gesture, on both
    // clips.
    ASSERT_TRUE (undo().undo());
    EXPECT_FALSE (undo().canUndo()) << "one step for the whole gesture on both clips";
    for (int i : { 0, 1 })
        EXPECT_FLOAT_EQ ((float) clip (i).getParameterValue (bq_params::sibilanceAmount), before);
}

TEST_F (ModelIntentsTest, readsComeFromTheFirstClipOrTheDefault)
{
    clip (0).setParameterValue (bq_params::plosiveAmount, 1.2, ParameterChangeSource::user);
    EXPECT_FLOAT_EQ ((float) intents->getValue (bq_params::plosiveAmount), 1.2f);

    auto keep = controller->active;
    // Reading looks at the first entry alone: the clip behind the null still holds 1.2, yet the
    // default 0.75 comes back. Writing goes through the whole list instead.
    controller->active = { nullptr, keep[0] };
    EXPECT_FLOAT_EQ ((float) intents->getValue (bq_params::plosiveAmount), 0.75f) << "a null first entry reads the default";
    intents->setValue (bq_params::plosiveAmount, 0.5, true); // the null entry is skipped
    EXPECT_FLOAT_EQ ((float) keep[0]->getParameterValue (bq_params::plosiveAmount), 0.5f);

    // With nothing active, reading gives the default and the three changing calls have no clip to
    // act on. The clip taken off the list still holds 0.5 afterwards, not 0.1.
    controller->active.clear();
    EXPECT_FLOAT_EQ ((float) intents->getValue (bq_params::plosiveAmount), 0.75f);
    intents->setValue (bq_params::plosiveAmount, 0.1, true);
    intents->setListenTarget ("Gate");
    intents->clearEdits (3, {});
    EXPECT_FLOAT_EQ ((float) keep[0]->getParameterValue (bq_params::plosiveAmount), 0.5f);
    controller->active = keep;
}

TEST_F (ModelIntentsTest, hearingOneFixAloneIsAnUndoStepOnEveryClip)
{
    // No beginTransaction is needed here, since setListenTarget names its own undo step.
    intents->setListenTarget ("Gate");
    for (int i : { 0, 1 })
        EXPECT_EQ (clip (i).getParameterValue (bq_params::listenModeActiveSection).toString(), "Gate");
    EXPECT_EQ (undo().getUndoDescription(), "Hear Only");

    intents->setListenTarget ({});
    for (int i : { 0, 1 })
        EXPECT_EQ (clip (i).getParameterValue (bq_params::listenModeActiveSection).toString(), "");
    EXPECT_EQ (undo().getUndoDescription(), "Hear Only");
}

TEST_F (ModelIntentsTest, clearingTheLevelLaneResetsEveryChunkAndQueuesItAgain)
{
    for (auto& a : controller->active)
        for (auto& chunk : a->getChunks())
            chunk->setRideUserEdits ({ 0.0f, 1.5f }, false);
    // The queue and history are emptied after the edits are in place, so what is queued and
    // undoable below comes from clearEdits.
    unqueueAll();
    undo().clearUndoHistory();

    intents->clearEdits ((int) LaneId::level, {});
    for (auto& a : controller->active)
        for (auto& chunk : a->getChunks())
        {
            EXPECT_FALSE (chunk->hasRideUserEdits());
            EXPECT_TRUE (controller->getAnalysisManager()->isQueued (chunk));
        }
    EXPECT_EQ (undo().getUndoDescription(), "Clear Edits");
    // A single undo covers the chunks of both clips; the check looks at the second clip to show
    // that it was included.
    ASSERT_TRUE (undo().undo());
    EXPECT_FALSE (undo().canUndo());
    EXPECT_TRUE (clip (1).getChunks()[0]->hasRideUserEdits());
}

TEST_F (ModelIntentsTest, clearingSpotKindsBringsBackOnlyThoseKinds)
{
    using Node = SectionRegionList;
    // Adds a breath from 5 to 6 and a pause from 20 to 22 by hand. The lookups below use 5.5 and
    // 21, the middle of each region.
    clip (0).setSectionRegion (Node::makeNode (SectionRegion (&bq_sections::breath), { 5.0, 6.0 }), SectionRegionLane::Main);
    clip (0).setSectionRegion (Node::makeNode (SectionRegion (&bq_sections::gate), { 20.0, 22.0 }), SectionRegionLane::Main);
    undo().clearUndoHistory();

    // The level fix is passed along with the spot kinds, and the call still has to clear the
    // breath and leave the pause.
    intents->clearEdits ((int) LaneId::spots, { FixKind::breaths, FixKind::sibilants, FixKind::level });
    const auto& edited = clip (0).getEditedRegions (SectionRegionLane::Main);
    ASSERT_NE (edited.find (21.0), nullptr);
    EXPECT_EQ (edited.find (21.0)->value.section, &bq_sections::gate) << "pauses were not asked for";
    const auto* at5 = edited.find (5.5);
    // Either outcome is accepted: no region at this time, or one of another section. What matters
    // is that the breath is no longer there.
    EXPECT_TRUE (at5 == nullptr || at5->value.section != &bq_sections::breath) << "the added breath is gone";
    EXPECT_EQ (undo().getUndoDescription(), "Clear Edits");

    // Without spot kinds the pauses lane has nothing to clear: the step stays empty.
    undo().clearUndoHistory();
    intents->clearEdits ((int) LaneId::pauses, {});
    EXPECT_FALSE (undo().canUndo());
    EXPECT_EQ (clip (0).getEditedRegions (SectionRegionLane::Main).find (21.0)->value.section, &bq_sections::gate);
}

TEST_F (ModelIntentsTest, thePinnedDescriptionGoesToTheCallbackWhenThereIsOne)
{
    intents->setFixDescriptionPinned (true); // nothing set: nothing happens
    std::vector<bool> calls;
    intents->onFixDescriptionPinned = [&] (bool pinned) { calls.push_back (pinned); };
    intents->setFixDescriptionPinned (true);
    intents->setFixDescriptionPinned (false);
    // Two entries, not three: the call made before the callback was set is not delivered later.
    EXPECT_EQ (calls, (std::vector<bool> { true, false }));
}

// A drag in a fix pane's row reaches every clip as one named step, and the clips are
// processed again once the drag ends.
TEST_F (ModelIntentsTest, aSliderDragInTheInspectorIsOneStepAndProcessingFollows)
{
    // Setting up the clips may have queued their chunks, which would spoil the check in the middle
    // of the drag.
    unqueueAll();
    ViewState state;
    ClipView view;
    for (const auto& info : getFixKindInfos())
        view.availableFixes.push_back (info.kind);
    state.setSpotKind (SpotKind::Sibilant);
    state.selectLane (LaneId::spots);
    FixPane pane (state, *intents);
    pane.setSize (320, 640);
    // The pane gets its clip view and lane before the row is looked up, as the rows shown depend
    // on them.
    pane.setFix (&view, LaneId::spots, false);
    auto* row = dynamic_cast<SliderRow*> (pane.findRow ("sibilants.amount"));
    ASSERT_NE (row, nullptr);
    auto& slider = row->getSlider();
    // Calls the slider's callbacks by hand in the order of a real drag: start, changes, end.
    slider.onGestureStart();
    slider.onChange (0.6);
    slider.onChange (0.7);
    for (auto& chunk : clip (0).getChunks())
        EXPECT_FALSE (controller->getAnalysisManager()->isQueued (chunk)) << "steps of the drag process nothing yet";
    // Calling onChange directly informs the row but does not move the slider itself. The slider is
    // put at the last value before the gesture ends, as it would be after a real drag.
    slider.setValueImmediately (0.7);
    slider.onGestureEnd();

    EXPECT_EQ (undo().getUndoDescription(), "Change Amount");
    for (int i : { 0, 1 })
    {
        EXPECT_NEAR ((float) clip (i).getParameterValue (bq_params::sibilanceAmount), 0.7f, 1.0e-6f);
        for (auto& chunk : clip (i).getChunks())
            EXPECT_TRUE (controller->getAnalysisManager()->isQueued (chunk));
    }
    // One undo takes both steps of the drag back to 0.5, here checked on the second clip.
    ASSERT_TRUE (undo().undo());
    EXPECT_FALSE (undo().canUndo());
    EXPECT_FLOAT_EQ ((float) clip (1).getParameterValue (bq_params::sibilanceAmount), 0.5f);
}

// The noise floor's Auto position and its value are two parameters; one drag over both is
// still one undo step, and a drag cut short leaves no half-finished change behind.
TEST_F (ModelIntentsTest, theAutoSliderIsOneUndoStepOverModeAndValue)
{
    for (auto& a : controller->active)
    {
        // Gives both clips a known start, Custom at -40, which differs from the Auto position and
        // from the values dragged to below.
        a->setParameterValue (bq_params::rideNoiseFloorMode, "Custom", ParameterChangeSource::loaded);
        a->setParameterValue (bq_params::rideNoiseFloor, -40.0, ParameterChangeSource::loaded);
    }
    undo().clearUndoHistory();
    const auto mode = [this] (int i) { return clip (i).getParameterValue (bq_params::rideNoiseFloorMode).toString(); };
    const auto floor = [this] (int i) { return (float) clip (i).getParameterValue (bq_params::rideNoiseFloor); };

    {
        // The row lives in its own block, because its destruction at the closing brace is part of
        // the test.
        SliderWithAutoRow row (*findControl ("level.noiseFloor"), *findControl ("level.noiseFloorMode"), *intents, juce::Colours::white);
        row.setSize (300, 38);
        auto& slider = row.getSlider();
        slider.onGestureStart();
        slider.onChange (-50.0);
        // -60.1 lies one step of 0.1 below the floor's minimum of -60, which is the Auto position.
        // The drag therefore crosses from a value to the mode.
        slider.onChange (-60.1);
        slider.setValueImmediately (-60.1);
        slider.onGestureEnd();
        for (int i : { 0, 1 })
        {
            EXPECT_EQ (mode (i), "Auto");
            // The drag passed -50 on its way, but ending on Auto must put the floor back to the
            // -40 it had at the start.
            EXPECT_FLOAT_EQ (floor (i), -40.0f) << "Auto leaves the stored floor as it was";
        }
        ASSERT_TRUE (undo().undo());
        EXPECT_FALSE (undo().canUndo()) << "one step for mode and value";
        for (int i : { 0, 1 })
        {
            EXPECT_EQ (mode (i), "Custom");
            EXPECT_FLOAT_EQ (floor (i), -40.0f);
        }

        // Cut short: the row goes while the hand is still on the slider.
        slider.onGestureStart();
        slider.onChange (-25.0);
        // No onGestureEnd follows. The row is destroyed here in the middle of its gesture and has
        // to finish the change itself, so -25 stays on both clips.
        slider.setValueImmediately (-25.0);
    }
    for (int i : { 0, 1 })
        EXPECT_FLOAT_EQ (floor (i), -25.0f);
    // The first drag was already undone above, so the cut-short one is the single step left.
    // Undoing it brings back Custom at -40 and leaves the history empty.
    ASSERT_TRUE (undo().undo());
    EXPECT_FALSE (undo().canUndo());
    for (int i : { 0, 1 })
    {
        EXPECT_EQ (mode (i), "Custom");
        EXPECT_FLOAT_EQ (floor (i), -40.0f) << "the cut-short drag was recorded whole and undoes whole";
    }
}
