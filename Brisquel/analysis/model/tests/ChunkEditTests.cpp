/*
 * Runs four kinds of drawn edit through their setters, undo and redo, and checks which chunks get
 * queued. A table pairs the setter and getter of a kind, so that one test body covers all four.
 * With the flag set, a setter works through the controller's undo manager inside the transaction
 * the test opened; without it, the values go straight into the chunk. Tests that look at the queue
 * call dequeue first, so that a queued chunk can be put down to the edit being tested.
 */
#include "PersistenceTestSupport.h"

#include <Brisquel/parameters/ProductParameters.h>

using namespace analysis_test;

namespace
{
using Values = juce::Array<float>;

struct Edit
{
    const char* name;
    std::function<void (AnalysableChunk&, Values, bool)> set;
    std::function<Values (AnalysableChunk&)> get;
};

// The rows are addressed by index in the reset test, so their order matters. The third and fourth
// use the same setter and differ in the curve number, 0 or 1.
const Edit edits[] = {
    { "Level", [] (AnalysableChunk& c, Values v, bool u) { c.setRideUserEdits (std::move (v), u); },
      [] (AnalysableChunk& c) { return c.getAnalysisCache().rideUserEditsDb; } },
    { "Mouth Clicks", [] (AnalysableChunk& c, Values v, bool u) { c.setStrengthUserEdits (std::move (v), u); },
      [] (AnalysableChunk& c) { return c.getAnalysisCache().mouthNoiseStrengthEdits; } },
    { "Noise & Room", [] (AnalysableChunk& c, Values v, bool u) { c.setCurveEdits (0, std::move (v), u); },
      [] (AnalysableChunk& c) { return c.getCurveEdits (0); } },
    { "Tone", [] (AnalysableChunk& c, Values v, bool u) { c.setCurveEdits (1, std::move (v), u); },
      [] (AnalysableChunk& c) { return c.getCurveEdits (1); } },
};
} // namespace

class ChunkEditTest : public PersistenceTest
{
protected:
    std::shared_ptr<Analysable> make (double seconds)
    {
        auto analysable = Analysable::create ("e", &controller, {}, nullptr, {});
        analysable->setFormat (static_cast<juce::int64> (48000.0 * seconds), 48000.0, 1);
        analysable->initialiseSectionRegions();
        analysable->createChunks();
        return analysable;
    }

    juce::UndoManager& undo() { return *controller.getUndoManager(); }
};

TEST_F (ChunkEditTest, eachCurveEditIsANamedUndoStepThatRequeuesItsChunk)
{
    auto analysable = make (65.0);
    auto chunk = analysable->getChunks()[1];

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        dequeue (*analysable);
        const auto before = edit.get (*chunk);
        const auto audioChangesBefore = controller.audioChanges;

        undo().beginNewTransaction (juce::String ("Draw ") + edit.name);
        edit.set (*chunk, { 1.0f, 2.0f }, true);
        EXPECT_EQ (edit.get (*chunk), (Values { 1.0f, 2.0f }));
        EXPECT_TRUE (manager().isQueued (chunk));
        EXPECT_GT (controller.audioChanges, audioChangesBefore);

        // A second stroke in the same transaction is its own action; undo takes back both.
        edit.set (*chunk, { 3.0f }, true);
        EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 2);
        EXPECT_EQ (undo().getUndoDescription(), juce::String ("Draw ") + edit.name);

        // Undo and redo work on the whole transaction: undo goes back past { 1, 2 } to the values
        // before both strokes, and redo runs both again and ends at { 3 }.
        ASSERT_TRUE (undo().undo());
        EXPECT_EQ (edit.get (*chunk), before);
        ASSERT_TRUE (undo().redo());
        EXPECT_EQ (edit.get (*chunk), Values { 3.0f });
    }
}

TEST_F (ChunkEditTest, withoutAnUndoManagerUndoableEditsAreDropped)
{
    auto orphan = Analysable::create ("o", nullptr, {}, nullptr, {});
    orphan->setFormat (48000 * 10, 48000.0, 1);
    orphan->createChunks();
    auto chunk = orphan->getChunks()[0];

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        // Without a controller there is no undo manager to record the edit, and an undoable edit
        // is then dropped rather than applied without a way back. Code that works on such an
        // analysable has to pass false.
        edit.set (*chunk, { 4.0f }, true);
        EXPECT_TRUE (edit.get (*chunk).isEmpty());
        edit.set (*chunk, { 4.0f }, false);
        EXPECT_EQ (edit.get (*chunk), Values { 4.0f }) << "the direct form works without a tree";
    }
}

TEST_F (ChunkEditTest, clearingRideEditsUndoesBackToThePreviousEdits)
{
    auto analysable = make (30.0);
    auto chunk = analysable->getChunks()[0];
    // Set directly, so the history holds the clearing alone and one undo has to bring these values
    // back.
    chunk->setRideUserEdits ({ 0.0f, 2.0f }, false);

    undo().beginNewTransaction ("Clear Edits");
    chunk->clearRideUserEdits();
    EXPECT_FALSE (chunk->hasRideUserEdits());
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (chunk->getAnalysisCache().rideUserEditsDb, (Values { 0.0f, 2.0f }));
}

TEST_F (ChunkEditTest, strengthEditsTakeTheLengthOfTheMouthNoiseCurve)
{
    auto analysable = make (30.0);
    auto chunk = analysable->getChunks()[0];
    Values ten;
    ten.insertMultiple (0, 0.5f, 10);

    chunk->setStrengthUserEdits (ten, false);
    EXPECT_EQ (chunk->getAnalysisCache().mouthNoiseStrengthEdits.size(), 10) << "no curve: stored unchanged";

    // From here the curve has 300 values: ten edits are filled up with zeros from index 10 to 299,
    // and 400 are cut to 300. The temporary lock ends with this statement, before the setter runs.
    chunk->lockAnalysisCache()->mouthNoiseChangeDb.insertMultiple (0, -3.0f, 300);
    chunk->setStrengthUserEdits (ten, false);
    const auto stored = chunk->getAnalysisCache().mouthNoiseStrengthEdits;
    ASSERT_EQ (stored.size(), 300);
    EXPECT_EQ (stored[9], 0.5f);
    EXPECT_EQ (stored[10], 0.0f);
    EXPECT_EQ (stored[299], 0.0f);

    Values long_;
    long_.insertMultiple (0, 0.25f, 400);
    chunk->setStrengthUserEdits (long_, false);
    EXPECT_EQ (chunk->getAnalysisCache().mouthNoiseStrengthEdits.size(), 300);
}

TEST_F (ChunkEditTest, aDirectStrengthEditQueuesEveryChunkItsRangeTouches)
{
    struct Case
    {
        const char* name;
        int chunk;
        std::vector<int> queued;
    };
    // A chunk's range reaches into its direct neighbours, so an edit on the middle one of three
    // queues all three, while one on the first stops short of the third.
    const Case cases[] = { { "the middle chunk and both neighbours", 1, { 0, 1, 2 } }, { "the first and the second", 0, { 0, 1 } } };

    auto analysable = make (90.0);
    const auto chunks = analysable->getChunks();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dequeue (*analysable);
        chunks[c.chunk]->setStrengthUserEdits ({ 0.1f }, false);
        std::vector<int> queued;
        for (int i = 0; i < chunks.size(); ++i)
            if (manager().isQueued (chunks[i]))
                queued.push_back (i);
        EXPECT_EQ (queued, c.queued);
    }
}

TEST_F (ChunkEditTest, editsCountOnlyAboveATenThousandth)
{
    struct Case
    {
        const char* name;
        Values values;
        bool edited;
    };
    // The limit itself counts: -0.0001 is an edit, 0.00009 is not. NaN counts too, so a check that
    // looks for a magnitude at or above the limit would give the wrong answer here, as such
    // comparisons with NaN are false.
    const Case cases[] = {
        { "empty", {}, false },
        { "all tiny", { 0.00009f, -0.00009f, 0.0f }, false },
        { "one at the threshold", { 0.0f, -0.0001f }, true },
        { "not a number", { std::numeric_limits<float>::quiet_NaN() }, true },
    };

    auto analysable = make (30.0);
    auto chunk = analysable->getChunks()[0];
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases follow one another on the same chunk, so a setter has to replace the old
        // values completely.
        chunk->setRideUserEdits (c.values, false);
        chunk->setStrengthUserEdits (c.values, false);
        chunk->setCurveEdits (0, c.values, false);
        chunk->setCurveEdits (7, c.values, false);
        EXPECT_EQ (chunk->hasRideUserEdits(), c.edited);
        EXPECT_EQ (chunk->hasStrengthUserEdits(), c.edited);
        EXPECT_EQ (chunk->hasCurveEdits (0), c.edited);
        EXPECT_EQ (chunk->hasCurveEdits (1), c.edited) << "any curve other than 0 is the tone curve";
    }
}

TEST_F (ChunkEditTest, undoingAfterTheTargetIsGone)
{
    auto analysable = make (30.0);
    auto chunk = analysable->getChunks()[0];

    undo().beginNewTransaction ("Draw Level");
    chunk->setRideUserEdits ({ 1.0f }, true);
    undo().beginNewTransaction ("Draw Tone");
    chunk->setCurveEdits (1, { 2.0f }, true);

    // The analysis is gone but the chunk lives on: its values come back, the tree hears nothing.
    std::weak_ptr<Analysable> weak = analysable;
    analysable = nullptr;
    // This holds only if neither the chunk nor the recorded undo steps own the analysable.
    ASSERT_TRUE (weak.expired());
    const auto notifications = controller.audioChanges;
    EXPECT_TRUE (undo().undo());
    EXPECT_TRUE (chunk->getCurveEdits (1).isEmpty());
    EXPECT_TRUE (undo().undo());
    EXPECT_TRUE (chunk->getAnalysisCache().rideUserEditsDb.isEmpty());
    EXPECT_EQ (controller.audioChanges, notifications);

    // Once the chunk is gone too, the step fails: the manager drops its history.
    chunk = nullptr;
    // After two undos there are two steps to redo. The first one finds its chunk gone and fails,
    // and juce::UndoManager answers a failed action by clearing its history, so nothing is left in
    // either direction.
    undo().redo();
    EXPECT_FALSE (undo().canUndo());
    EXPECT_FALSE (undo().canRedo());
}

TEST_F (ChunkEditTest, parameterAndLaneTransactionsKeepTheirNamesWhenTheyCoalesce)
{
    auto analysable = make (30.0);
    const juce::String name ("User Set AnalysableParameter: PlosiveAmount");

    undo().beginNewTransaction (name);
    // The three values may merge into one action, but the merged one has to keep the value from
    // before the first, 0.75, which the last check reads back.
    for (auto v : { 0.8f, 0.9f, 1.0f })
        analysable->setParameterValue (bq_params::plosiveAmount, v, ParameterChangeSource::user);
    EXPECT_EQ (undo().getUndoDescription(), name);

    undo().beginNewTransaction ("Change Pops");
    analysable->setParameterValue (bq_params::plosiveAmount, 1.1f, ParameterChangeSource::intermediate);
    const auto afterDrag = undo().getNumActionsInCurrentTransaction();
    analysable->setParameterValue (bq_params::plosiveAmount, 1.2f, ParameterChangeSource::user);
    EXPECT_GT (undo().getNumActionsInCurrentTransaction(), afterDrag) << "another source does not coalesce";

    undo().beginNewTransaction ("Move Breath");
    // Two separate regions in the same lane become one action, so a single undo removes both. The
    // times 1.5 and 5.5 below lie in the middle of each.
    analysable->setSectionRegion (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 1.0, 2.0 }), SectionRegionLane::Main);
    analysable->setSectionRegion (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 5.0, 6.0 }), SectionRegionLane::Main);
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 1);
    EXPECT_EQ (undo().getUndoDescription(), "Move Breath");

    ASSERT_TRUE (undo().undo());
    for (auto t : { 1.5, 5.5 })
    {
        const auto* node = analysable->getEditedRegions (SectionRegionLane::Main).find (t);
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->value.section, &bq_sections::dynamics) << "both edits are undone in one step";
    }
    // The first undo takes the value from 1.2 back to 1.0, the second back to 0.75.
    ASSERT_TRUE (undo().undo());
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (static_cast<float> (analysable->getParameterValue (bq_params::plosiveAmount)), 0.75f);
}

TEST_F (ChunkEditTest, resettingAKindOfEditForTheWholeFileIsOneUndoStepOverTheEditedChunks)
{
    struct Case
    {
        // This has to stay a reference: the loop below tells the other kinds apart by address, and
        // a copy would match none of the table's rows.
        const Edit& edit;
        std::function<void (Analysable&)> reset;
        std::vector<int> queued;
    };
    // Curve edits queue only their own chunk; strength edits queue every chunk their range touches.
    const Case cases[] = {
        { edits[0], [] (Analysable& a) { a.clearAllRideUserEdits(); }, { 0, 2 } },
        { edits[1], [] (Analysable& a) { a.clearAllStrengthUserEdits(); }, { 0, 1, 2 } },
        { edits[2], [] (Analysable& a) { a.clearAllCurveEdits (0); }, { 0, 2 } },
        { edits[3], [] (Analysable& a) { a.clearAllCurveEdits (1); }, { 0, 2 } },
    };

    auto analysable = make (90.0);
    const auto chunks = analysable->getChunks();
    ASSERT_EQ (chunks.size(), 3);
    // 0.00005 lies below the limit of 0.0001, so the middle chunk holds values but counts as
    // unedited.
    const Values edited { 0.0f, 1.5f }, tiny { 0.00005f };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edit.name);
        // Every kind is drawn on the first and last chunk; the middle one holds only values
        // too small to count as edits.
        for (const auto& edit : edits)
            for (int i = 0; i < chunks.size(); ++i)
                edit.set (*chunks[i], i == 1 ? tiny : edited, false);
        // Drawing has queued chunks, and earlier rounds have left undo steps. Both are cleared so
        // that the queue and the history below come from the reset alone.
        dequeue (*analysable);
        undo().clearUndoHistory();

        undo().beginNewTransaction ("Reset");
        c.reset (*analysable);
        EXPECT_TRUE (c.edit.get (*chunks[0]).isEmpty());
        EXPECT_TRUE (c.edit.get (*chunks[2]).isEmpty());
        EXPECT_EQ (c.edit.get (*chunks[1]), tiny) << "a chunk without edits gets no reset";
        for (const auto& other : edits)
            if (&other != &c.edit)
                EXPECT_EQ (other.get (*chunks[0]), edited) << other.name << " is another kind";

        std::vector<int> queued;
        for (int i = 0; i < chunks.size(); ++i)
            if (manager().isQueued (chunks[i]))
                queued.push_back (i);
        EXPECT_EQ (queued, c.queued);

        // There is one action for each of the two chunks that had edits, in one transaction, so
        // one undo brings back both and leaves nothing more to undo.
        EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 2);
        ASSERT_TRUE (undo().undo());
        EXPECT_EQ (c.edit.get (*chunks[0]), edited);
        EXPECT_EQ (c.edit.get (*chunks[2]), edited);
        EXPECT_FALSE (undo().canUndo()) << "one step for the whole file";
        ASSERT_TRUE (undo().redo());
        EXPECT_TRUE (c.edit.get (*chunks[2]).isEmpty());
    }
}
