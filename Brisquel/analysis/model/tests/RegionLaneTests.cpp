/*
 * Tests how edits and detections change the Main and the Plosive lane, which each have an edited
 * and a detected list. Some tests edit a 100-second analysis without audio and read the reported
 * ranges from the controller's regionChanges; others call the free functions mergeLane,
 * withoutUserEdits and restoreDetectedSections on hand-made lists. Names of regions in lane order
 * serve as a short form of a lane's contents.
 */
#include "AnalysisTestSupport.h"

#include <Brisquel/analysis/model/RegionLaneEdits.h>
#include <Brisquel/analysis/model/SectionRegionChangeAction.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

using namespace analysis_test;

namespace
{
// Regions are appended as given, and equal neighbours are not joined, which the merging test
// needs. Callers list them in ascending order, each starting where the one before ends.
SectionRegionList lane (std::initializer_list<std::tuple<const ParameterSection*, double, double>> regions)
{
    SectionRegionList list;
    for (const auto& [section, start, end] : regions)
        list.appendUnchecked (SectionRegionList::makeNode (SectionRegion (section), { start, end }));
    return list;
}

// A plosive is a region of the lowend section. The user-added mark is left out altogether, not set
// to false, for a detected one.
SectionRegion makePlosive (bool userAdded = false)
{
    SectionRegion region (&bq_sections::lowend);
    if (userAdded)
        region.setDataProperty ("PlosiveUserAdded", true);
    return region;
}

// Equal neighbours appear twice, so the result also tells whether regions were joined.
juce::StringArray names (const SectionRegionList& list)
{
    juce::StringArray result;
    list.forEachNode ([&] (const SectionRegionList::Node& node) { result.add (node.value.getName()); });
    return result;
}
} // namespace

class RegionLaneTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        controller = std::make_unique<TestController>();
        analysable = make (100.0);
    }
    // Goes backwards through SetUp: the analysis was given a plain pointer to the controller and
    // must go first, and the temporary home goes last.
    void TearDown() override
    {
        analysable = nullptr;
        controller = nullptr;
        qv_test::TempHomeTest::TearDown();
    }
    // The named file does not exist, so the format is set by hand: 100 seconds at 48000 Hz are
    // 4800000 samples. It has to be set before the chunks and regions are made from it.
    std::shared_ptr<Analysable> make (double seconds)
    {
        auto a = Analysable::create ("r", controller.get(), home().getChildFile ("none.wav"), nullptr, {});
        a->setFormat (static_cast<juce::int64> (48000.0 * seconds), 48000.0, 1);
        a->createChunks();
        a->initialiseSectionRegions();
        // Setting up may itself record actions and report changes. Clearing both lets tests count
        // from zero, such as the single change expected after a first edit.
        controller->getUndoManager()->clearUndoHistory();
        controller->regionChanges.clear();
        return a;
    }
    juce::UndoManager& undo() { return *controller->getUndoManager(); }

    std::unique_ptr<TestController> controller;
    std::shared_ptr<Analysable> analysable;
};

TEST_F (RegionLaneTest, editsReportTheRangeTheyTouch)
{
    // An equal list changes nothing and records nothing.
    EXPECT_FALSE (analysable->setEditedSectionRegions (analysable->getEditedRegions (SectionRegionLane::Main), SectionRegionLane::Main));
    EXPECT_FALSE (undo().canUndo());

    // A breath inside a long Dynamics region reports that region's whole span.
    analysable->setSectionRegion (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 40.0, 41.0 }), SectionRegionLane::Main);
    ASSERT_EQ (controller->regionChanges.size(), 1);
    EXPECT_EQ (controller->regionChanges[0], juce::Range<double> (0.0, 100.0));
    EXPECT_EQ (names (analysable->getEditedRegions (SectionRegionLane::Main)), juce::StringArray ("Dynamics", "Breath", "Dynamics"));

    // On the plosive lane, a plosive reports its span widened by 50 ms; the filler reports nothing.
    analysable->setSectionRegion (SectionRegionList::makeNode (makePlosive (true), { 12.30, 12.42 }), SectionRegionLane::Plosive);
    // 12.30 - 0.05 = 12.25 and 12.42 + 0.05 = 12.47. These decimals have no exact binary form,
    // hence the tolerance.
    EXPECT_NEAR (controller->regionChanges.getLast().getStart(), 12.25, 1.0e-9);
    EXPECT_NEAR (controller->regionChanges.getLast().getEnd(), 12.47, 1.0e-9);

    auto filler = analysable->getEditedRegions (SectionRegionLane::Plosive);
    filler.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 50.0, 60.0 }));
    // The gain makes the list differ from the current one, so the call returns true and a change
    // is reported. Its range is empty, because a Dynamics region on this lane is mere filler.
    filler.getLast()->value.setUserGainDb (-3.0f);
    EXPECT_TRUE (analysable->setEditedSectionRegions (std::move (filler), SectionRegionLane::Plosive));
    EXPECT_EQ (controller->regionChanges.getLast(), juce::Range<double>());
}

TEST_F (RegionLaneTest, theFirstPlosiveOfAVeryShortFileStartsTheLaneAtTenMilliseconds)
{
    // The file lasts 5 ms, or 240 samples, but the lane made for its first plosive ends at 10 ms.
    // The plosive from 1 to 2 ms therefore still has filler on both sides.
    auto tiny = make (0.005);
    tiny->setSectionRegion (SectionRegionList::makeNode (makePlosive (true), { 0.001, 0.002 }), SectionRegionLane::Plosive);
    const auto& lane = tiny->getEditedRegions (SectionRegionLane::Plosive);
    ASSERT_NE (lane.getLast(), nullptr);
    EXPECT_DOUBLE_EQ (lane.getLast()->getEnd(), 0.01);
    EXPECT_EQ (names (lane), juce::StringArray ("Dynamics", "Lowend", "Dynamics"));
}

TEST_F (RegionLaneTest, laneMergingKeepsPlosivesApartAndJoinsFiller)
{
    // Five regions become four. The Dynamics regions 0-1 and 1-2 are joined, while the two
    // plosives that touch at 3 stay separate, since each is an event of its own.
    auto list = lane ({ { &bq_sections::dynamics, 0, 1 }, { &bq_sections::dynamics, 1, 2 }, { &bq_sections::lowend, 2, 3 },
                        { &bq_sections::lowend, 3, 4 }, { &bq_sections::dynamics, 4, 5 } });
    mergeLane (list, SectionRegionLane::Plosive);
    EXPECT_EQ (names (list), juce::StringArray ("Dynamics", "Lowend", "Lowend", "Dynamics"));
}

// The detected lane is what the analysis found, so a region the user added is dropped, and a found
// region stays but loses the user's changes to it.
TEST_F (RegionLaneTest, userEditsAreStrippedForTheDetectedLane)
{
    SectionRegion addedSibilant (&bq_sections::sibilance);
    addedSibilant.setDataProperty ("SibilanceUserAdded", true);
    SectionRegion detectedSibilant (&bq_sections::sibilance);
    detectedSibilant.setSibilanceStrength (0.3f);
    SectionRegion breath (&bq_sections::breath);
    breath.setUserGainDb (-6.0f);
    breath.setLeftAlone (true);

    SectionRegionList list;
    list.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0, 1 }));
    list.appendUnchecked (SectionRegionList::makeNode (addedSibilant, { 1, 2 }));
    list.appendUnchecked (SectionRegionList::makeNode (detectedSibilant, { 2, 3 }));
    list.appendUnchecked (SectionRegionList::makeNode (breath, { 3, 4 }));

    const auto stripped = withoutUserEdits (list, SectionRegionLane::Main);
    EXPECT_EQ (names (stripped), juce::StringArray ("Dynamics", "Sibilance", "Breath"));
    // The strength goes from 0.3 back to 1, and the breath's gain from -6 dB to 0. The sibilant
    // still starts at 2, so it does not spread into the stretch from 1 to 2 that the removed
    // region leaves.
    EXPECT_FLOAT_EQ (stripped.getNode (1)->value.getSibilanceStrength(), 1.0f);
    EXPECT_FALSE (stripped.getNode (1)->value.isSibilanceUserAdded());
    EXPECT_DOUBLE_EQ (stripped.getNode (1)->getStart(), 2.0);
    EXPECT_FLOAT_EQ (stripped.getNode (2)->value.getUserGainDb(), 0.0f);
    EXPECT_FALSE (stripped.getNode (2)->value.isLeftAlone());
}

// Only the sibilance section is restored. The detected span is 10-12, but the breath the user
// added at 11.5-12 wins, so sibilance comes back for 10-11.5.
TEST_F (RegionLaneTest, restoringSibilanceBringsBackTheDetectedSpanButNotOverAnAddedBreath)
{
    const auto detected = lane ({ { &bq_sections::dynamics, 0, 10 }, { &bq_sections::sibilance, 10, 12 }, { &bq_sections::dynamics, 12, 20 } });
    // The user shortened the sibilant and added a breath where its end used to be.
    const auto edited = lane ({ { &bq_sections::dynamics, 0, 10 }, { &bq_sections::sibilance, 10, 11 }, { &bq_sections::dynamics, 11, 11.5 },
                                { &bq_sections::breath, 11.5, 12 }, { &bq_sections::dynamics, 12, 20 } });

    const auto restored = restoreDetectedSections (edited, detected, { &bq_sections::sibilance }, { 0.0, 20.0 }, SectionRegionLane::Main);
    // Starting values that any sibilance in the range replaces. If none is found they stay as they
    // are, and the checks fail.
    double sibilanceStart = 100.0, sibilanceEnd = 0.0;
    restored.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (node.value.isSibilance())
        {
            // Takes the outer bounds of all sibilance, so the test does not depend on whether the
            // restored part from 11 to 11.5 is joined to the shortened region or stands beside it.
            sibilanceStart = juce::jmin (sibilanceStart, node.getStart());
            sibilanceEnd = juce::jmax (sibilanceEnd, node.getEnd());
        }
    });
    EXPECT_DOUBLE_EQ (sibilanceStart, 10.0);
    EXPECT_DOUBLE_EQ (sibilanceEnd, 11.5);
    const auto* breath = restored.find (11.75);
    ASSERT_NE (breath, nullptr);
    EXPECT_EQ (breath->value.getName(), "Breath");
    EXPECT_DOUBLE_EQ (breath->getStart(), 11.5);
}

TEST_F (RegionLaneTest, aProcessingResultForAStretchTheUserEditedMeanwhileIsRefused)
{
    // The lane as the processing saw it when it began. The breath that follows makes this copy out
    // of date.
    const auto before = analysable->getEditedRegions (SectionRegionLane::Main);
    analysable->setSectionRegion (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 5.0, 6.0 }), SectionRegionLane::Main);
    const auto editedNow = analysable->getEditedRegions (SectionRegionLane::Main);
    const auto detectedNow = analysable->getDetectedRegions (SectionRegionLane::Main);

    auto result = before;
    result.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::gate), { 20.0, 22.0 }));
    // The breath at 5-6 lies within the range 0-31 of the result, and the lane there no longer
    // equals `before`. Taking the result would wipe out the breath, so the call returns false and
    // must leave both lists untouched.
    EXPECT_FALSE (analysable->updateDetectedSections (before, result, { 0.0, 31.0 }, 1));
    EXPECT_TRUE (analysable->getEditedRegions (SectionRegionLane::Main).equalsInRange (editedNow, { 0.0, 100.0 }));
    EXPECT_TRUE (analysable->getDetectedRegions (SectionRegionLane::Main).equalsInRange (detectedNow, { 0.0, 100.0 }));

    // The same result against the current lane is taken into both lists.
    auto current = analysable->getEditedRegions (SectionRegionLane::Main);
    auto fresh = current;
    fresh.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::gate), { 20.0, 22.0 }));
    EXPECT_TRUE (analysable->updateDetectedSections (current, fresh, { 0.0, 31.0 }, 1));
    EXPECT_TRUE (names (analysable->getDetectedRegions (SectionRegionLane::Main)).contains ("Gate"));
}

// A range that has been searched counts as covered, and a later result for it is ignored.
TEST_F (RegionLaneTest, mergingPlosivesTwiceForOneRangeChangesNothing)
{
    auto found = lane ({ { &bq_sections::dynamics, 0, 12.3 }, { &bq_sections::lowend, 12.3, 12.4 }, { &bq_sections::dynamics, 12.4, 100 } });
    analysable->mergeDetectedPlosives (found, { 0.0, 30.0 });
    const auto once = analysable->getEditedRegions (SectionRegionLane::Plosive);
    EXPECT_EQ (names (once), juce::StringArray ("Dynamics", "Lowend", "Dynamics"));
    EXPECT_EQ (names (analysable->getDetectedRegions (SectionRegionLane::Plosive)), names (once));

    // Without the check for covered ranges this would add a second plosive at 20.0, inside the
    // 0-30 already merged.
    auto other = lane ({ { &bq_sections::lowend, 20.0, 20.1 } });
    analysable->mergeDetectedPlosives (other, { 0.0, 30.0 });
    EXPECT_TRUE (analysable->getEditedRegions (SectionRegionLane::Plosive).equalsInRange (once, { 0.0, 100.0 }));
}

TEST_F (RegionLaneTest, laneEditsInOneTransactionCoalesceOverTheUnionOfTheirRanges)
{
    const auto original = analysable->getEditedRegions (SectionRegionLane::Main);
    // The undo manager can only join actions of the same transaction, so both commits must fall
    // into this one.
    undo().beginNewTransaction();
    analysable->commitEditedSectionRegions (lane ({ { &bq_sections::dynamics, 0, 1 }, { &bq_sections::breath, 1, 2 }, { &bq_sections::dynamics, 2, 100 } }),
                                            { 1.0, 2.0 }, SectionRegionLane::Main);
    // The second list replaces the whole lane and no longer has the breath at 1-2. An undo thus
    // changes both places, and the joined action must report 1-6, not just its own 5-6.
    analysable->commitEditedSectionRegions (lane ({ { &bq_sections::dynamics, 0, 5 }, { &bq_sections::gate, 5, 6 }, { &bq_sections::dynamics, 6, 100 } }),
                                            { 5.0, 6.0 }, SectionRegionLane::Main);
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 1);

    // Drops the ranges the commits reported, so the last entry can only come from the undo.
    controller->regionChanges.clear();
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (controller->regionChanges.getLast(), juce::Range<double> (1.0, 6.0));
    EXPECT_TRUE (analysable->getEditedRegions (SectionRegionLane::Main).equalsInRange (original, { 0.0, 100.0 }));
}
