/*
 * Sets parameters on an analysable of 70 seconds and observes what each change sets off: queued
 * chunks, undo steps, controller notifications, analytics events and flags in the chunk caches.
 * The source passed with a value decides much of this, since intermediate values belong to a drag,
 * a user value ends it, and loaded values come without a user edit. The fixture gives each test
 * three chunks and an empty undo history. Tests with several cases share one analysable, so they
 * reset the queue and flags between cases.
 */
#include "AnalysisTestSupport.h"

#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

using namespace analysis_test;

namespace
{
// Kept at file level because recordEvent has no object to store into. The contents outlive a test,
// so the test that uses them clears them first.
std::vector<juce::String> recordedEvents;
void recordEvent (const juce::String& name, const juce::StringPairArray& properties)
{
    recordedEvents.push_back (name + ":" + properties["id"]);
}
} // namespace

class ParameterTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        controller = std::make_unique<TestController>();
        analysable = Analysable::create ("p", controller.get(), home().getChildFile ("none.wav"), nullptr, {});
        // The test never creates none.wav, so the format is set by hand. It must come before
        // createChunks, which needs the length: 70 seconds give three chunks.
        analysable->setFormat (48000 * 70, 48000.0, 1);
        analysable->createChunks();
        // Drops whatever the set-up put in the undo history, so that canUndo in a test speaks only
        // of that test's changes.
        controller->getUndoManager()->clearUndoHistory();
        controller->getUndoManager()->beginNewTransaction();
    }
    void TearDown() override
    {
        // The analysable was given a plain pointer to the controller, so it has to go first.
        analysable = nullptr;
        controller = nullptr;
        qv_test::TempHomeTest::TearDown();
    }

    juce::UndoManager& undo() { return *controller->getUndoManager(); }
    int queued() { return countQueued (*controller->getAnalysisManager(), *analysable); }
    void unqueueAll()
    {
        for (auto& chunk : analysable->getChunks())
            controller->getAnalysisManager()->removeFromQueueOrCancelAnalysis (chunk);
    }
    float amount() { return static_cast<float> (analysable->getParameterValue (bq_params::sibilanceAmount)); }

    std::unique_ptr<TestController> controller;
    std::shared_ptr<Analysable> analysable;
};

TEST_F (ParameterTest, aDragLeavesOneUndoStepAndOneRequeue)
{
    const auto start = amount();
    // 0.3 comes twice, as a drag may report a value that has not moved.
    for (float v : { 0.2f, 0.3f, 0.3f })
        analysable->setParameterValue (bq_params::sibilanceAmount, v, ParameterChangeSource::intermediate);
    EXPECT_EQ (queued(), 0) << "intermediate values queue nothing";

    // The value equals the last intermediate one but must still count as a change, because it is
    // compared with the start of the drag. If it were dropped, the drag would queue nothing and
    // leave no undo step.
    analysable->setParameterValue (bq_params::sibilanceAmount, 0.3f, ParameterChangeSource::user);
    EXPECT_EQ (queued(), 3);
    EXPECT_FLOAT_EQ (amount(), 0.3f);
    EXPECT_TRUE (static_cast<bool> (analysable->getParameterValue (bq_params::presetWasEdited)));
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction() > 0, true);

    ASSERT_TRUE (undo().undo());
    // A single undo goes back to the value before the drag, not to 0.2 or 0.3.
    EXPECT_FLOAT_EQ (amount(), start);
    EXPECT_FALSE (undo().canUndo()) << "the whole drag is one step";
}

TEST_F (ParameterTest, changesThatChangeNothingAreDropped)
{
    const auto start = amount();

    // A user change to the current value, without a gesture.
    analysable->setParameterValue (bq_params::sibilanceAmount, start, ParameterChangeSource::user);
    EXPECT_FALSE (undo().canUndo());

    // A drag that returns to its start value and ends there.
    analysable->setParameterValue (bq_params::sibilanceAmount, 0.1f, ParameterChangeSource::intermediate);
    analysable->setParameterValue (bq_params::sibilanceAmount, start, ParameterChangeSource::intermediate);
    // Clears the queue so that the check below sees only what the final call adds.
    unqueueAll();
    analysable->setParameterValue (bq_params::sibilanceAmount, start, ParameterChangeSource::user);
    EXPECT_EQ (queued(), 0);

    // After a user change, the same loaded value goes ahead once (the source changed), not twice.
    analysable->setParameterValue (bq_params::sibilanceAmount, 0.4f, ParameterChangeSource::user);
    // Forgets the notifications of the user change, leaving only those of the two loaded calls to
    // be counted.
    controller->parameterChanges.clear();
    analysable->setParameterValue (bq_params::sibilanceAmount, 0.4f, ParameterChangeSource::loaded);
    analysable->setParameterValue (bq_params::sibilanceAmount, 0.4f, ParameterChangeSource::loaded);
    EXPECT_EQ (std::count (controller->parameterChanges.begin(), controller->parameterChanges.end(), juce::String ("SibilanceAmount")), 1);
    // The user change to 0.4 marked the preset as edited. Loading the same value must take that
    // mark away, which is why the first loaded call may not be dropped as unchanged.
    EXPECT_FALSE (static_cast<bool> (analysable->getParameterValue (bq_params::presetWasEdited)));
}

TEST_F (ParameterTest, whatAChangeSetsOffDependsOnCategoryAndSource)
{
    struct Case
    {
        const char* name;
        const AnalysableParameter* parameter;
        juce::var value;
        ParameterChangeSource source;
        int expectedQueued;
        bool expectDetection;
        int expectedAudioNotifications;
    };
    // The order matters: the first case sets the gate mode to 1, so the loaded 0 in the second is
    // a real change and its lack of effects is due to the source. The three queued chunks and
    // three audio notifications equal the number of chunks.
    const Case cases[] = {
        { "user gate mode", &bq_params::gateMode, 1, ParameterChangeSource::user, 3, true, 0 },
        { "loaded gate mode", &bq_params::gateMode, 0, ParameterChangeSource::loaded, 0, false, 0 },
        { "user bypass", &bq_params::bypass, true, ParameterChangeSource::user, 0, false, 3 },
        { "user selected section", &bq_params::selectedSectionName, "Gate", ParameterChangeSource::user, 0, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        unqueueAll();
        // The cache is locked only for this statement. The flag has to be cleared because it would
        // otherwise stay set from the user gate mode case.
        for (auto& chunk : analysable->getChunks())
            chunk->lockAnalysisCache()->needsRegionDetection = false;
        controller->audioChanges = 0;

        analysable->setParameterValue (*c.parameter, c.value, c.source);
        EXPECT_EQ (queued(), c.expectedQueued);
        EXPECT_EQ (analysable->getChunks()[1]->getAnalysisCache().needsRegionDetection, c.expectDetection);
        EXPECT_EQ (controller->audioChanges, c.expectedAudioNotifications);
    }
}

TEST_F (ParameterTest, selectingASectionTheListenTargetDoesNotCoverEndsHearOnly)
{
    struct Case
    {
        const char* target;
        const char* section;
        const char* expectedTarget;
    };
    // Whether a target covers a section does not depend on equal names: BreathsSibilantsPops stays
    // for Sibilance and Pops stays for Lowend, while Breath stays neither for Gate nor for an
    // unknown section.
    const Case cases[] = { { "Breath", "Gate", "" }, { "BreathsSibilantsPops", "Sibilance", "BreathsSibilantsPops" },
                           { "Breath", "No Such Section", "" }, { "Pops", "Lowend", "Pops" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        // The target goes in first, since the selection that follows is what may end it.
        analysable->setParameterValue (bq_params::listenModeActiveSection, c.target, ParameterChangeSource::user);
        analysable->setParameterValue (bq_params::selectedSectionName, c.section, ParameterChangeSource::user);
        EXPECT_EQ (analysable->getParameterValue (bq_params::listenModeActiveSection).toString(), juce::String (c.expectedTarget));
    }
}

TEST_F (ParameterTest, undoingAfterTheAnalysableIsGoneChangesNothing)
{
    analysable->setParameterValue (bq_params::sibilanceAmount, 0.9f, ParameterChangeSource::user);
    // This handle keeps the tree's data alive after the analysable is gone, so the value can still
    // be read at the end.
    const auto amountState = analysable->getParameterState();
    analysable = nullptr;
    undo().undo(); // the step fails, and the manager drops the history it cannot replay
    EXPECT_FALSE (undo().canUndo());
    EXPECT_FALSE (undo().canRedo());
    EXPECT_FLOAT_EQ (static_cast<float> (amountState.getProperty ("SibilanceAmount")), 0.9f);
}

TEST_F (ParameterTest, userChangesAreReportedOncePerParameterAndNeverOnRedo)
{
    qv_util::setAnalyticsEventSink (recordEvent);
    recordedEvents.clear();

    analysable->setParameterValue (bq_params::rideSpeed, 0.9f, ParameterChangeSource::user);
    // Each change gets its own transaction, so the undo and redo below replay only the last one,
    // from 0.9 to 0.8 and back.
    undo().beginNewTransaction();
    analysable->setParameterValue (bq_params::lastLoadedPresetName, "X", ParameterChangeSource::user);
    undo().beginNewTransaction();
    analysable->setParameterValue (bq_params::rideSpeed, 0.8f, ParameterChangeSource::user); // within 2000 ms
    ASSERT_TRUE (undo().undo());
    ASSERT_TRUE (undo().redo());

    // The sink is global, so it is removed before the check; otherwise later tests would go on
    // recording.
    qv_util::setAnalyticsEventSink (nullptr);
    // One entry accounts for both speed changes and the redo, and the preset name leaves none.
    EXPECT_EQ (recordedEvents, (std::vector<juce::String> { "parameter_changed:RideSpeed" }));
}

TEST_F (ParameterTest, storedSibilanceMethodsOutsideTheKnownOnesReadAsOne)
{
    struct Case
    {
        juce::var stored;
        int expected;
    };
    // 0 and 7 fall outside 1 to 3 and read as 1. The void value means that the property is left
    // out of the tree, which also reads as 1.
    const Case cases[] = { { 0, 1 }, { 7, 1 }, { 2, 2 }, { 3, 3 }, { juce::var(), 1 } };
    for (const auto& c : cases)
    {
        juce::ValueTree tree ("Analysable");
        if (! c.stored.isVoid())
            tree.setProperty ("SibilanceDetectionMethod", c.stored, nullptr);
        EXPECT_EQ (Analysable::getSibilanceDetectionMethod (tree), c.expected) << c.stored.toString();
    }
    // A newly made analysable uses method 3, unlike a tree without the property, which reads as 1.
    EXPECT_EQ (analysable->getSibilanceDetectionMethod(), 3);
}

TEST_F (ParameterTest, onlyChunksUnderOldDetectedSibilanceAreFlaggedForARebuild)
{
    // Chunks with their overlaps: [0, 31], [29, 61], [59, 70] seconds.
    struct Region
    {
        double start, end;
        bool userAdded;
    };
    struct Case
    {
        const char* name;
        std::vector<Region> regions;
        std::vector<bool> flagged;
    };
    // 30.0 to 30.5 lies in both of the first two chunks, so both are flagged. 61.0 is where the
    // second chunk ends, and touching it does not count. In the last case the second chunk, 29 to
    // 61, meets only the user's region from 6 to 64, so just its neighbours are flagged.
    const Case cases[] = {
        { "none", {}, { false, false, false } },
        { "inside the first chunk", { { 10.0, 11.0, false } }, { true, false, false } },
        { "in the shared overlap", { { 30.0, 30.5, false } }, { true, true, false } },
        { "touching a chunk's end only", { { 61.0, 62.0, false } }, { false, false, true } },
        { "added by the user", { { 40.0, 41.0, true } }, { false, false, false } },
        // Gaps between regions are filled by the region before them: the lane leaves none.
        { "old and user added", { { 5.0, 6.0, false }, { 6.0, 64.0, true }, { 64.0, 66.0, false } }, { true, false, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Flags stay in the caches from one case to the next and would make a later case look
        // flagged.
        for (auto& chunk : analysable->getChunks())
            chunk->lockAnalysisCache()->sibilanceRebuildRequested = false;

        SectionRegionList lane;
        for (const auto& r : c.regions)
        {
            SectionRegion region (&bq_sections::sibilance);
            // Only this property tells a region added by the user from a detected one; both are of
            // the sibilance section.
            if (r.userAdded)
                region.setDataProperty ("SibilanceUserAdded", true);
            lane.insert (SectionRegionList::makeNode (std::move (region), { r.start, r.end }));
        }
        analysable->setEditedSectionRegions (std::move (lane), SectionRegionLane::Main);
        analysable->initialiseSectionRegions();

        const bool anyExpected = std::find (c.flagged.begin(), c.flagged.end(), true) != c.flagged.end();
        // The return value says whether at least one chunk was flagged.
        EXPECT_EQ (analysable->flagSibilanceRegionRebuild(), anyExpected);

        const auto chunks = analysable->getChunks();
        // Stops before the loop if the counts differ, as the loop uses the chunk index to read
        // c.flagged.
        ASSERT_EQ (chunks.size(), static_cast<int> (c.flagged.size()));
        for (int i = 0; i < chunks.size(); ++i)
            EXPECT_EQ (chunks[i]->getAnalysisCache().sibilanceRebuildRequested, c.flagged[static_cast<size_t> (i)]) << "chunk " << i;
    }
}
