/*
 * Checks what survives when an analysis is written to its protobuf message and read back. A test
 * builds an analysed file, writes it with saved(), usually alters a copy of the message, and hands
 * that to Analysable::createFromState. It then looks at the lanes, the cache folder, the number of
 * queued chunks and the log. The restores share the fixture's controller, analysis manager and
 * temporary home, so chunks queued by one are taken off before the next, and log text adds up
 * within a test.
 */
#include "PersistenceTestSupport.h"

#include <Brisquel/analysis/model/RegionLaneEdits.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <proto/brisquel_state.pb.h>

using namespace analysis_test;

namespace
{
// Takes a non-const analysis because writing also marks it as saved. That mark is what keeps the
// cache folder on disk once the analysis is released, and later restores rely on it when their
// source is already gone.
brisquel::AnalysableState saved (Analysable& analysable)
{
    brisquel::AnalysableState state;
    analysable.toProto (state);
    return state;
}

// Stands in for a tree written before the given parameters existed. Properties are removed from
// the root node alone, and an id that is not there is passed over without an error.
juce::String xmlWithout (const brisquel::AnalysableState& state, std::initializer_list<const char*> ids)
{
    auto tree = juce::ValueTree::fromXml (juce::String (state.parameter_tree_xml()));
    for (const auto* id : ids)
        tree.removeProperty (id, nullptr);
    return tree.toXmlString();
}
} // namespace

TEST_F (PersistenceTest, anAnalysedFileRoundTripsWithoutRepeatingWork)
{
    const auto dry = dryFile (65.0);
    auto original = makeAnalysed (dry);
    // The numbers of queued chunks expected in these tests rest on this: 65 seconds make three
    // chunks, so a full new analysis shows up as 3.
    ASSERT_EQ (original->getChunks().size(), 3);
    const auto state = saved (*original);
    EXPECT_TRUE (original->isSaved());

    // Writing leaves out field 9 only when the plosive lane is empty; 12 is always there.
    EXPECT_TRUE (state.has_spot_regions());
    EXPECT_TRUE (state.has_edited_spot_regions());
    EXPECT_TRUE (state.has_lufs_info());

    // While the source lives, the restore works in a copy of its folder.
    auto restored = Analysable::createFromState ("b", &controller, dry, state, {}, false);
    EXPECT_TRUE (restored->isRestoredFromState());
    EXPECT_NE (restored->getCacheFolder(), original->getCacheFolder());
    expectSameAnalysis (*restored, *original);
    EXPECT_EQ (countQueued (manager(), *restored), 0) << "valid results must not be analysed again";

    // Saving the restored analysis gives the same message, byte for byte, but for the folder
    // it names (a name of the same length).
    auto expected = state.SerializeAsString();
    // Protobuf writes a string's length in front of its bytes. Swapping one path for another
    // inside the serialized message therefore gives a valid, comparable message only while both
    // paths have the same length, which is asserted before the loop.
    const auto from = original->getCacheFolder().getFullPathName().toStdString();
    const auto to = restored->getCacheFolder().getFullPathName().toStdString();
    ASSERT_EQ (from.size(), to.size());
    // The search goes on behind the inserted path, so the loop ends even if the new path were to
    // contain the old one.
    for (auto at = expected.find (from); at != std::string::npos; at = expected.find (from, at + to.size()))
        expected.replace (at, from.size(), to);
    EXPECT_EQ (saved (*restored).SerializeAsString(), expected);

    // The source is saved, so its folder outlives it.
    const auto folder = original->getCacheFolder();
    // Gives up the test's reference to the source, so the check that follows sees the folder as it
    // is after the source's own cleanup.
    original = nullptr;
    EXPECT_TRUE (folder.getChildFile ("processed_audio.wav").existsAsFile());
}

// Each block copies the current message, takes out what an older state would lack, and checks what
// the restore puts in its place. The blocks are independent of each other because `current` is
// never changed.
TEST_F (PersistenceTest, statesOfOlderVersionsAreRepairedOnRestore)
{
    const auto dry = dryFile (65.0);
    auto original = makeAnalysed (dry);
    const auto current = saved (*original);

    auto restore = [&] (const brisquel::AnalysableState& state)
    {
        auto analysable = Analysable::createFromState ("old", &controller, dry, state, {}, false);
        return analysable;
    };

    {
        SCOPED_TRACE ("without detected lanes, they follow from the edited ones");
        // Clearing the two edited_ fields is what leaves the restore without detected lanes,
        // whatever their names suggest. The restore then has to derive them from the edited lane,
        // with the same result as withoutUserEdits gives here.
        auto state = current;
        state.clear_edited_section_regions();
        state.clear_edited_spot_regions();
        auto analysable = restore (state);
        // Reaches far beyond the 65 seconds of the file, so the comparison takes in the whole
        // lane.
        const juce::Range<double> all (0.0, 1.0e6);
        const auto expected = withoutUserEdits (original->getEditedRegions (SectionRegionLane::Main), SectionRegionLane::Main);
        EXPECT_TRUE (analysable->getDetectedRegions (SectionRegionLane::Main).equalsInRange (expected, all));
        // The source's edited lane has a user-added region at 20.1 s. Stripping the user edits
        // removes it, so the detected lane must show Dynamics at that time.
        const auto* atSibilant = analysable->getDetectedRegions (SectionRegionLane::Main).find (20.1);
        ASSERT_NE (atSibilant, nullptr);
        EXPECT_EQ (atSibilant->value.section, &bq_sections::dynamics) << "a user-added region is no detection";
    }
    {
        SCOPED_TRACE ("without covered ranges, a detected plosive covers the whole file");
        auto state = current;
        // Makes sure there is a covered range to take away; otherwise the block would pass without
        // testing the repair.
        ASSERT_EQ (state.detected_ranges_size(), 1);
        state.clear_detected_ranges();
        auto analysable = restore (state);
        ASSERT_EQ (analysable->getPlosiveCoveredRanges().size(), 1);
        EXPECT_EQ (analysable->getPlosiveCoveredRanges()[0], juce::Range<double> (0.0, 65.0));
    }
    {
        SCOPED_TRACE ("an empty plosive lane leaves out field 9 and reads back empty");
        auto state = current;
        // The two calls differ: clear_spot_regions() makes the field absent, while Clear() on the
        // mutable message leaves the field present but empty. This is the shape the writer itself
        // gives an empty lane, as the two has_ checks at the end of the block confirm.
        state.clear_spot_regions();
        state.mutable_edited_spot_regions()->Clear();
        auto analysable = restore (state);
        EXPECT_TRUE (analysable->getEditedRegions (SectionRegionLane::Plosive).isEmpty());
        EXPECT_TRUE (analysable->getDetectedRegions (SectionRegionLane::Plosive).isEmpty());
        const auto again = saved (*analysable);
        EXPECT_FALSE (again.has_spot_regions());
        EXPECT_TRUE (again.has_edited_spot_regions());
    }
    {
        SCOPED_TRACE ("a missing highs recovery amount reads as 0");
        auto state = current;
        // The missing value must read as 0 and must not count as a changed setting: no chunk may
        // be queued because of it.
        state.set_parameter_tree_xml (xmlWithout (current, { "RecoverHighsAmount" }).toStdString());
        auto analysable = restore (state);
        EXPECT_EQ (static_cast<double> (analysable->getParameterValue (bq_params::recoverHighsAmount)), 0.0);
        EXPECT_EQ (countQueued (manager(), *analysable), 0);
    }
    {
        SCOPED_TRACE ("mouth noise of a state without its method is processed again, once");
        auto state = current;
        state.set_parameter_tree_xml (xmlWithout (current, { "MouthNoiseMethod" }).toStdString());
        auto analysable = restore (state);
        // Without the stored method all three chunks are queued, although their results are
        // otherwise valid.
        EXPECT_EQ (countQueued (manager(), *analysable), 3);
        dequeue (*analysable);

        // The chunks were taken off the queue, not processed. If the second restore queues
        // nothing, that is because the method is now written in the tree, not because there are
        // fresh results.
        const auto migrated = saved (*analysable);
        EXPECT_TRUE (juce::String (migrated.parameter_tree_xml()).contains ("MouthNoiseMethod"));
        analysable = nullptr;
        auto second = restore (migrated);
        EXPECT_EQ (countQueued (manager(), *second), 0);
    }
}

// A message can name any path as its cache folder. The restore may adopt, move or copy from it
// only below the cache roots; in the other cases the analysis gets a folder of its own and the
// named path stays as it was.
TEST_F (PersistenceTest, storedPathsAreUsedOnlyInsideTheCacheRoots)
{
    const auto dry = dryFile (35.0);
    auto original = makeAnalysed (dry);
    const auto state = saved (*original);

    const auto outsideFolder = home().getChildFile ("Documents").getChildFile ("project");
    outsideFolder.createDirectory();
    const auto outsideFile = outsideFolder.getChildFile ("thesis.wav");
    // Known contents, so that a move, an overwrite or a deletion shows up when the text is read
    // again after each case.
    outsideFile.replaceWithText ("precious");
    const auto insideFile = qv_util::folders::getAnalysableCacheFolder().getChildFile ("older").getChildFile ("processed.wav");
    insideFile.getParentDirectory().createDirectory();
    insideFile.replaceWithText ("old processed audio");
    const auto missingFolder = qv_util::folders::getAnalysableCacheFolder().getChildFile ("gone");

    struct Case
    {
        const char* name;
        juce::String stored;
        // Passed on as the last argument of createFromState. When true, the restore would copy
        // from the stored folder instead of adopting it, which is why the same outside folder is
        // expected to log a different message.
        bool fromOther;
        bool adopted; // the stored folder becomes the cache folder
        // Null means that no message about a stored cache folder may appear.
        const char* logged;
    };
    // The root is refused although it is not outside itself: it is the parent of the folders of
    // other analyses, so one analysis must not own it. A missing folder below the root is fine and
    // is created at the stored path.
    const Case cases[] = {
        { "an existing file outside the roots is not moved", outsideFile.getFullPathName(), false, false,
          "Not moving a stored file outside the cache folders" },
        { "a folder outside the roots is not adopted", outsideFolder.getFullPathName(), false, false,
          "Refusing a stored cache folder outside the cache roots" },
        { "a folder outside the roots is not copied from", outsideFolder.getFullPathName(), true, false,
          "Not copying a stored cache folder outside the cache roots" },
        { "a relative path is ignored", "relative/folder", false, false, "not a full path" },
        { "the cache root itself is not adopted", qv_util::folders::getAnalysableCacheFolder().getFullPathName(), false, false,
          "Refusing a stored cache folder outside the cache roots" },
        { "a missing folder inside the roots is made again", missingFolder.getFullPathName(), false, true, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto message = state;
        message.set_cache_folder (c.stored.toStdString());
        // Two cases expect the same message. Looking only at the text added after this point keeps
        // an earlier case from satisfying a later one.
        const auto before = logText();

        auto analysable = Analysable::createFromState ("s", &controller, dry, message, {}, c.fromOther);
        const auto ownFolder = analysable->getCacheFolder();
        EXPECT_EQ (ownFolder == juce::File (c.stored), c.adopted);
        // Holds for every case, adopted or not: the analysis ends up with an acceptable folder,
        // and its analysis folder exists.
        EXPECT_TRUE (Analysable::isAcceptableCacheFolder (ownFolder));
        EXPECT_TRUE (analysable->getAnalysisFolder().isDirectory());
        const auto logged = logText().substring (before.length());
        if (c.logged != nullptr)
            EXPECT_TRUE (logged.contains (c.logged)) << logged;
        else
            EXPECT_FALSE (logged.contains ("stored cache folder")) << logged;

        EXPECT_EQ (outsideFile.loadFileAsString(), "precious");
        EXPECT_TRUE (outsideFolder.isDirectory());
        // Would fail if the contents of the outside folder had been copied, which leaves the
        // original intact and so escapes the two checks before it.
        EXPECT_FALSE (ownFolder.getChildFile ("thesis.wav").exists());
    }

    {
        SCOPED_TRACE ("an older processed file inside the roots is moved into the cache folder");
        auto message = state;
        // Here the field names a file, not a folder. Because it lies below the cache root, it is
        // moved: gone from its old place, with its text now in the processed file.
        message.set_cache_folder (insideFile.getFullPathName().toStdString());
        auto analysable = Analysable::createFromState ("p", &controller, dry, message, {}, false);
        EXPECT_FALSE (insideFile.exists());
        EXPECT_EQ (analysable->getProcessedFile().loadFileAsString(), "old processed audio");
    }
}

// A clone must not depend on its source: it has its own id and folder, equal results and nothing
// queued.
TEST_F (PersistenceTest, aCloneCopiesTheResultsIntoItsOwnFolder)
{
    auto original = makeAnalysed (dryFile (65.0));
    auto copy = original->clone();

    EXPECT_TRUE (copy->getId().startsWith ("a_cloned_"));
    // The prefix has 9 characters, so the whole id has 9 + 32 = 41.
    EXPECT_EQ (copy->getId().length(), juce::String ("a_cloned_").length() + 32);
    EXPECT_NE (copy->getCacheFolder(), original->getCacheFolder());
    // The test never saves the source itself; cloning does, and that is why the source folder is
    // still there after the release at the end.
    EXPECT_TRUE (original->isSaved());
    expectSameAnalysis (*copy, *original);
    EXPECT_EQ (countQueued (manager(), *copy), 0);
    EXPECT_TRUE (copy->getProcessedFile().existsAsFile());

    // Equal results are not enough. A tail file still pointing into the source's folder would tie
    // the copy to files it does not own.
    for (auto& chunk : copy->getChunks())
        EXPECT_TRUE (qv_util::folders::isInside (chunk->getAnalysisCache().tailOverlap.file, copy->getAnalysisFolder()));

    const auto sourceFolder = original->getCacheFolder();
    original = nullptr;
    EXPECT_TRUE (sourceFolder.getChildFile ("processed_audio.wav").existsAsFile()) << "the source folder stays in place";
}

// Each case damages one part of a good message and states how much is lost. The rest must still be
// restored, and the log must name the problem.
TEST_F (PersistenceTest, damagedStatesRestoreWhatTheyCanAndSaySo)
{
    const auto dry = dryFile (65.0);
    auto original = makeAnalysed (dry);
    const auto state = saved (*original);

    struct Case
    {
        const char* name;
        std::function<void (brisquel::AnalysableState&)> damage;
        const char* logged;
        int chunks;
        int queued;
        bool parametersRestored;
    };
    // The loss grows with the damage. Bad parameters cost no chunk, and one bad chunk queues just
    // that chunk. A wrong number of entries queues all three, since the two that remain are not
    // used either. An implausible format leaves no chunks and so nothing to queue, while the
    // parameters still come back.
    const Case cases[] = {
        { "unparsable parameters", [] (auto& s) { s.set_parameter_tree_xml ("PlosiveAmount=1.25"); },
          "stored parameter tree could not be read", 3, 0, false },
        { "a chunk with a malformed label lane",
          [] (auto& s) { s.mutable_chunks (1)->mutable_analysis_cache()->set_inference_label_lane_json ("{\"labels\": 5"); },
          "Chunk 1 could not be restored", 3, 1, true },
        { "too few chunk entries", [] (auto& s) { s.mutable_chunks()->RemoveLast(); },
          "Analysable::fromProto: Chunk count mismatch. Expected 3, got 2", 3, 3, true },
        { "an absurd length", [] (auto& s) { s.set_length_in_samples (std::numeric_limits<juce::int64>::max()); },
          "Ignoring an implausible stored format", 0, 0, true },
        { "a sample rate that is not a number", [] (auto& s) { s.set_sample_rate (std::nan ("")); },
          "Ignoring an implausible stored format", 0, 0, true },
        // Any length in seconds from such a rate overflows a 64-bit sample count.
        { "a subnormal sample rate", [] (auto& s) { s.set_sample_rate (std::numeric_limits<double>::denorm_min()); },
          "Ignoring an implausible stored format", 0, 0, true },
        { "a sample rate below one hertz", [] (auto& s) { s.set_sample_rate (0.5); },
          "Ignoring an implausible stored format", 0, 0, true },
        { "no rate for a stored length", [] (auto& s) { s.set_sample_rate (0.0); },
          "Ignoring an implausible stored format", 0, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto message = state;
        c.damage (message);
        auto analysable = Analysable::createFromState ("d", &controller, dry, message, {}, false);
        EXPECT_TRUE (logText().contains (c.logged));
        EXPECT_EQ (analysable->getChunks().size(), c.chunks);
        EXPECT_EQ (countQueued (manager(), *analysable), c.queued);
        // The source's plosive amount is 1.25, which a float holds exactly, so comparing with ==
        // is sound. For the unparsable tree the result must be some other value.
        EXPECT_EQ (static_cast<float> (analysable->getParameterValue (bq_params::plosiveAmount)) == 1.25f, c.parametersRestored);
        dequeue (*analysable);
    }

    // Bytes that are no message at all give an empty restore.
    juce::Random random (42);
    // The fixed seed gives the same byte strings on every run, from 0 to 399 bytes long. Only
    // those that happen to parse reach the restore, which must then return an analysis without
    // crashing.
    for (int i = 0; i < 20; ++i)
    {
        std::string bytes (static_cast<size_t> (random.nextInt (400)), '\0');
        for (auto& b : bytes)
            b = static_cast<char> (random.nextInt (256));
        brisquel::AnalysableState garbage;
        if (garbage.ParseFromString (bytes))
            dequeue (*Analysable::createFromState ("g", &controller, dry, garbage, {}, false));
    }
}

//==============================================================================
// Sibilants of the current method were once stored without a strength, like those of earlier
// methods: the tree's detection method tells them apart. Only the earlier ones are rebuilt.
TEST_F (PersistenceTest, storedSibilantsAreRebuiltOnlyWhenAnEarlierMethodFoundThem)
{
    const auto dry = dryFile (65.0);
    auto original = makeAnalysed (dry);
    auto withSibilant = saved (*original);
    // The same sibilant goes into both stored lists, so the edited and the detected lane can be
    // checked alike. It gets a gain of -6 dB but no strength.
    for (auto* list : { withSibilant.mutable_section_regions(), withSibilant.mutable_edited_section_regions() })
    {
        SectionRegionList regions;
        regions.fromProto (*list);
        SectionRegion sibilant (&bq_sections::sibilance);
        sibilant.analysisGainDb = -6.0f;
        regions.insert (SectionRegionList::makeNode (sibilant, { 40.0, 40.2 }));
        regions.toProto (*list);
    }
    // The source was saved, so its folder stays. With the source gone, the restores need not work
    // in a copy of it.
    original = nullptr;

    struct Case
    {
        const char* stored;
        juce::var method; // void: the tree has none
        bool rebuilt;
    };
    const Case cases[] = {
        { "the current method, by this version before sibilants got a strength", 3, false },
        { "an earlier method", 2, true },
        { "no method: older than the method's record", {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        auto state = withSibilant;
        auto tree = juce::ValueTree::fromXml (juce::String (state.parameter_tree_xml()));
        // A void value stands for a tree without the property. Setting it would still leave the
        // name in the tree, so it is removed instead.
        if (c.method.isVoid())
            tree.removeProperty ("SibilanceDetectionMethod", nullptr);
        else
            tree.setProperty ("SibilanceDetectionMethod", c.method, nullptr);
        state.set_parameter_tree_xml (tree.toXmlString().toStdString());

        auto restored = Analysable::createFromState ("a", &controller, dry, state, {}, false);
        // A rebuild queues the whole analysis; only the chunk under the sibilant rebuilds it.
        EXPECT_EQ (countQueued (manager(), *restored), c.rebuilt ? restored->getChunks().size() : 0);
        for (const auto& chunk : restored->getChunks())
            EXPECT_EQ (chunk->getAnalysisCache().sibilanceRebuildRequested, c.rebuilt && chunk->getTimeRange (true).contains (40.1));

        const auto* edited = restored->getEditedRegions (SectionRegionLane::Main).find (40.1);
        const auto* detected = restored->getDetectedRegions (SectionRegionLane::Main).find (40.1);
        ASSERT_NE (edited, nullptr);
        ASSERT_NE (detected, nullptr);
        // The region counts as an unedited detection in exactly the cases that are rebuilt. Its
        // gain stays at -6 dB in all of them, so the sound does not change before a rebuild has
        // run.
        EXPECT_EQ (edited->value.isUneditedDetectedSibilance(), c.rebuilt);
        EXPECT_EQ (detected->value.isUneditedDetectedSibilance(), c.rebuilt);
        EXPECT_FLOAT_EQ (edited->value.getEffectiveGainDb(), -6.0f) << "what plays stays";

        // Saved again, a state of the current method restores with nothing to rebuild.
        if (! c.rebuilt)
        {
            const auto again = saved (*restored);
            // Released first, so that the next restore does not meet a living analysis with the
            // same id and stored folder.
            restored = nullptr;
            EXPECT_EQ (countQueued (manager(), *Analysable::createFromState ("a", &controller, dry, again, {}, false)), 0);
        }
        else
        {
            dequeue (*restored);
        }
    }
}
