/*
 * Runs the spot intents against real analysables and checks the resulting lanes, returned
 * references and undo descriptions. The cases cover how references are matched, that the
 * operations reach the editor, how a gesture addresses spots, and how long it keeps its clip
 * alive. Outside a gesture a spot must be named by its current start, so later calls in a test use
 * the places that earlier calls returned.
 */
#include <Brisquel/ui/editor/intents/ModelSpotIntents.h>
#include <Brisquel/ui/editor/spots/tests/SpotTestSupport.h>

using namespace spot_test;
using bq_ui::SpotKind;
using bq_ui::SpotRef;

// Two clips of ten seconds: "a" has a breath at 1.0 to 1.36 and a pause at 4.0 to 4.5, "b" a
// breath at 2.0 to 2.36.
class ModelSpotIntentsTest : public AnalysableFixture
{
protected:
    void SetUp() override
    {
        AnalysableFixture::SetUp();
        other = make ("b", 10.0);
        setLane (*analysable, SectionRegionLane::Main,
                 makeLane ({ { &bq_sections::breath, 1.0, 1.36 }, { &bq_sections::gate, 4.0, 4.5 } }, 10.0));
        setLane (*other, SectionRegionLane::Main, makeLane ({ { &bq_sections::breath, 2.0, 2.36 } }, 10.0));
    }
    void TearDown() override
    {
        // The intents go first, so a gesture left open by a failed assertion ends while the clips
        // and the base fixture still exist.
        intents = nullptr;
        other = nullptr;
        AnalysableFixture::TearDown();
    }

    std::shared_ptr<Analysable> find (const juce::String& id)
    {
        // Counted so that a test can tell a reused context from a fresh lookup.
        ++lookups;
        if (id == "a")
            return analysable;
        if (id == "b")
            return other;
        return nullptr;
    }

    std::shared_ptr<Analysable> other;
    int lookups = 0;
    // Built before SetUp runs. That works because the lambda captures this and reads the clips
    // when it is called.
    std::unique_ptr<bq2::editor::ModelSpotIntents> intents =
        std::make_unique<bq2::editor::ModelSpotIntents> ([this] (const juce::String& id) { return find (id); });
};

TEST_F (ModelSpotIntentsTest, refsMatchWithinAMicrosecondAndUnknownClipsDoNothing)
{
    // 0.5 us off still names the breath; 10 us off names nothing; the same spot twice is one.
    const auto moved = intents->moveSpots ("a", { { SpotKind::Breath, 1.0000005 }, { SpotKind::Breath, 1.0000005 } }, 1.0);
    // Both references resolve to the one breath, which moves once, from 1.0 to 2.0.
    ASSERT_EQ (moved.size(), 1u);
    EXPECT_EQ (moved[0], (SpotRef { SpotKind::Breath, 2.0 }));
    EXPECT_TRUE (intents->moveSpots ("a", { { SpotKind::Breath, 2.00001 } }, 1.0).empty());
    EXPECT_TRUE (intents->moveSpots ("a", { { SpotKind::Pause, 2.0 } }, 1.0).empty()) << "kinds must match";

    // Drops the step left by the move above, so canUndo speaks for the calls below.
    undo().clearUndoHistory();
    EXPECT_FALSE (intents->addSpot ("nobody", SpotKind::Breath, 5.0).has_value());
    // The spot at 4.0 is a pause, so a Pop reference does not match it and no undo step appears.
    intents->setValueDb ("a", { SpotKind::Pop, 4.0 }, -10.0f);
    EXPECT_FALSE (undo().canUndo());

    // An empty lookup function counts as finding no clip; calling it would throw.
    bq2::editor::ModelSpotIntents withoutLookup ({});
    EXPECT_FALSE (withoutLookup.addSpot ("a", SpotKind::Breath, 5.0).has_value());
    withoutLookup.endEdit(); // no gesture: nothing
}

TEST_F (ModelSpotIntentsTest, operationsReachTheSpotEditor)
{
    const auto added = intents->addSpot ("a", SpotKind::Pop, 6.0);
    ASSERT_TRUE (added.has_value());
    EXPECT_EQ (added->kind, SpotKind::Pop);
    // The new pop begins 0.035 s before the requested 6.0.
    EXPECT_NEAR (added->start, 5.965, 1.0e-9);
    EXPECT_EQ (undo().getUndoDescription(), "Add Pop");

    const auto ranged = intents->setSpotRange ("a", { SpotKind::Pause, 4.0 }, { 3.5, 4.5 });
    ASSERT_TRUE (ranged.has_value());
    EXPECT_DOUBLE_EQ (ranged->start, 3.5);

    const auto resized = intents->resizeSpots ("a", { { SpotKind::Breath, 1.0 } }, -0.5, 0.0);
    ASSERT_EQ (resized.size(), 1u);
    EXPECT_DOUBLE_EQ (resized[0].start, 0.5);

    intents->changeValueDb ("a", { { SpotKind::Pause, 3.5 } }, -6.0f);
    EXPECT_EQ (undo().getUndoDescription(), "Change Pause");
    intents->setLeftAlone ("a", { { SpotKind::Pause, 3.5 } }, true);
    EXPECT_EQ (undo().getUndoDescription(), "Leave Pause Alone");
    intents->useSuggestedValue ("a", { { SpotKind::Pause, 3.5 } });
    EXPECT_EQ (undo().getUndoDescription(), "Use Suggested Value");
    // The pause now starts at 3.5 and the breath at 0.5, after the range and resize calls above.
    intents->removeSpots ("a", { { SpotKind::Pause, 3.5 }, { SpotKind::Breath, 0.5 } });
    EXPECT_EQ (undo().getUndoDescription(), "Remove 2 Spots");
    EXPECT_EQ (spotsOf (mainLane()).size(), 0u);
}

TEST_F (ModelSpotIntentsTest, aGestureAddressesSpotsByTheirPlaceAtThePress)
{
    intents->beginEdit ("a");
    const std::vector<SpotRef> press { { SpotKind::Breath, 1.0 } };
    // The breath lands at 1.5, 2.0 and 2.5, yet the reference to 1.0 keeps matching because the
    // gesture's list dates from the press.
    for (const auto delta : { 0.5, 1.0, 1.5 })
        ASSERT_EQ (intents->moveSpots ("a", press, delta).size(), 1u) << delta;

    // Another clip during the gesture gets its own editor and step; the gesture goes on.
    ASSERT_EQ (intents->moveSpots ("b", { { SpotKind::Breath, 2.0 } }, 1.0).size(), 1u);
    EXPECT_EQ (undo().getUndoDescription(), "Move Breath");
    // Goes to 1.0 + 2.0 = 3.0, the place checked at the end.
    ASSERT_EQ (intents->moveSpots ("a", press, 2.0).size(), 1u);

    // A gesture on b ends a's.
    intents->beginEdit ("b");
    EXPECT_TRUE (intents->moveSpots ("a", press, 0.1).empty()) << "outside the gesture the breath is no longer at 1.0";
    intents->endEdit();
    // No gesture is left, so this second call does nothing.
    intents->endEdit();

    const auto spots = spotsOf (mainLane());
    ASSERT_EQ (spots.size(), 2u);
    EXPECT_EQ (std::get<0> (spots[0]), "Breath");
    // Adding up the four deltas would have given 6.0; 3.0 shows that the last one alone counts.
    // The length of 0.36 is kept.
    EXPECT_NEAR (std::get<1> (spots[0]), 3.0, 1.0e-9);
    EXPECT_NEAR (std::get<2> (spots[0]), 3.36, 1.0e-9);
    EXPECT_EQ (spotsOf (other->getEditedRegions (SectionRegionLane::Main)).size(), 1u);
}

TEST_F (ModelSpotIntentsTest, aGestureKeepsItsClipAliveAndLetsGoAtTheEnd)
{
    intents->beginEdit ("a");
    std::weak_ptr<Analysable> watched = analysable;
    // Leaves the gesture's context as the owner, and makes a new lookup of "a" return null.
    analysable = nullptr;
    EXPECT_FALSE (watched.expired());
    // beginEdit made a lookup of its own, which must not count below.
    lookups = 0;
    ASSERT_EQ (intents->moveSpots ("a", { { SpotKind::Breath, 1.0 } }, 0.5).size(), 1u);
    EXPECT_EQ (lookups, 0) << "the gesture's context is reused";
    intents->endEdit();
    EXPECT_TRUE (watched.expired());
}
