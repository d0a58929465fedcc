/*
 * Stores ARA documents through an in-process test host and restores them into fresh ones, checking
 * what comes back and what is refused. Typically an AnalysedDocument gets a source with sample
 * access, a parameter of its analysis is edited, storeObjects fills a memory block, and
 * restoreObjects reads that block into another document whose modification has the matching id. A
 * restore that takes effect puts a different analysable behind the same modification, so the
 * analysable is fetched again afterwards. Damaged input is made by cutting the bytes, by changing
 * the parsed message and writing it again, or by building the older layout by hand.
 */
#include "AraInProcessFixture.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/ara/LyrAudioModification.h>
#include <Brisquel/ara/LyrAudioSource.h>
#include <Brisquel/ara/LyrDocument.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <proto/StateFraming.h>
#include <qv_sedtools/lanes/LabelLane.h>
#include <support/TestEnvironment.h>

using namespace bq_ara_test;

namespace
{
/** A document with one analysed source whose modification is "<id>-modification". */
struct AnalysedDocument
{
    // Adds half a second of a 440 Hz sine at 48 kHz, grants access to its samples and waits for
    // the modification to have an analysable. A failed lookup leaves modification null, which is
    // why the tests assert on it before they use it.
    explicit AnalysedDocument (const std::string& id)
    {
        auto& source = doc.addSource (qv_test::audio::sine (48000.0, 0.5, 440.0, 0.5f, 1), 48000.0, id);
        doc.host->enableSamplesAccess (source, true);
        modification = doc.pluginModification (id + "-modification");
        if (modification != nullptr)
            qv_test::waitFor ([this] { return modification->getAnalysable() != nullptr; });
    }

    // Goes through the modification on each call, so after a restore it reads the analysable that
    // is current then. The modification and its analysable must both be non-null.
    juce::String selectedSection() const
    {
        return modification->getAnalysable()->getParameterValue (bq_params::selectedSectionName).toString();
    }

    InProcessDocument doc;
    // A plain pointer looked up in doc, which nothing here deletes. It stays null when doc has no
    // modification of that id.
    LyrAudioModification* modification = nullptr;
};

// Builds the older layout: version, count, then for each record its id followed directly by the
// modification's own serialised state, with no length in between. The count is written as given,
// not taken from records, so a caller can claim more records than it passes. A null modification
// writes the id alone.
juce::MemoryBlock legacyArchive (int version, int count, const std::vector<std::pair<std::string, LyrAudioModification*>>& records)
{
    juce::MemoryOutputStream out;
    out.writeInt (version);
    out.writeInt (count);
    for (const auto& [id, modification] : records)
    {
        // The extra byte is the terminating zero, which marks where the id ends in the stream:
        // "a-modification" takes 15 bytes.
        out.write (id.c_str(), id.size() + 1);
        if (modification != nullptr)
            modification->serialise (out);
    }
    return out.getMemoryBlock();
}
} // namespace

// On the pass with "a" the stored id fits as it is and no filter is given. On the pass with "b"
// the filter maps "a-modification" to "b-modification", and the same edit has to arrive there.
TEST (LyrAraArchive, restoresTheEditsIntoAFreshDocumentWithOrWithoutARemapping)
{
    AnalysedDocument stored ("a");
    ASSERT_NE (stored.modification, nullptr);
    ASSERT_NE (stored.modification->getAnalysable(), nullptr);
    stored.modification->getAnalysable()->setParameterValue (bq_params::selectedSectionName, "Mouth Noise", ParameterChangeSource::user);

    juce::MemoryBlock archive;
    ASSERT_TRUE (stored.doc.host->storeObjects (archive));
    // The next check reads four bytes, so the size has to be asserted first.
    ASSERT_GE (archive.getSize(), 4u);
    // The stream opens with its version as a little-endian int. legacyArchive writes 3 or 2 in the
    // same place.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (archive.getData()), 4);

    // the same ids, and a host that opened the document under new ids with a filter
    for (const auto& id : { std::string ("a"), std::string ("b") })
    {
        SCOPED_TRACE (id);
        AnalysedDocument fresh (id);
        ASSERT_NE (fresh.modification, nullptr);
        const auto before = fresh.modification->getAnalysable();
        // If the fresh document already showed the edited value, the check after the restore would
        // pass without anything being restored.
        EXPECT_NE (fresh.selectedSection(), "Mouth Noise");

        // The filter keeps only a pointer to these characters, so the string needs a name and has
        // to live until restoreObjects has returned.
        const auto currentId = id + "-modification";
        const ARA::ARAPersistentID archivedIds[] = { "a-modification" };
        const ARA::ARAPersistentID currentIds[] = { currentId.c_str() };
        ARA::ARARestoreObjectsFilter filter {};
        // ARA structs state their own size, which tells the receiving side which fields it may
        // read.
        filter.structSize = ARA::kARARestoreObjectsFilterMinSize;
        filter.documentData = ARA::kARATrue;
        // The two id arrays run in parallel: the archived id at index 0 becomes the current id at
        // index 0, and the one count covers both.
        filter.audioModificationIDsCount = 1;
        filter.audioModificationArchiveIDs = archivedIds;
        filter.audioModificationCurrentIDs = currentIds;

        ASSERT_TRUE (fresh.doc.host->restoreObjects (archive, id == "a" ? nullptr : &filter));
        EXPECT_NE (fresh.modification->getAnalysable(), before);
        EXPECT_EQ (fresh.selectedSection(), "Mouth Noise");
        // The analysable takes the id of the modification it was restored into, not the one in the
        // archive: "b-modification" on the second pass.
        EXPECT_EQ (fresh.modification->getAnalysable()->getId(), juce::String (currentId));
    }
}

// An entry made for other audio than its modification's recording holds (a week stored for
// half a second) is passed over: its chunks would read past the recording's end.
TEST (LyrAraArchive, anEntryMadeForOtherAudioThanItsRecordingIsPassedOver)
{
    AnalysedDocument stored ("a");
    ASSERT_NE (stored.modification, nullptr);
    juce::MemoryBlock good;
    ASSERT_TRUE (stored.doc.host->storeObjects (good));
    // With false the stream reads the block in place without a copy, so the block has to outlive
    // the stream.
    juce::MemoryInputStream in (good, false);
    auto archive = brisquel::readAraArchiveStream (in).archive;
    ASSERT_EQ (archive.entries_size(), 1);
    // A week is 48000 * 3600 * 24 * 7 = 29,030,400,000 samples against the recording's 24,000.
    // That is beyond 32 bits, so the first factor is a long long and the whole product is computed
    // as one.
    archive.mutable_entries (0)->mutable_analysable_state()->set_length_in_samples (48000LL * 3600 * 24 * 7);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (brisquel::writeAraArchiveStream (archive, out));

    AnalysedDocument fresh ("a");
    ASSERT_NE (fresh.modification, nullptr);
    const auto before = fresh.modification->getAnalysable();
    // An entry passed over does not fail the restore as a whole: the call returns true, and only
    // the unchanged analysable shows that the entry was not applied.
    EXPECT_TRUE (fresh.doc.host->restoreObjects (out.getMemoryBlock()));
    EXPECT_EQ (fresh.modification->getAnalysable(), before);
}

// The host's own store writes version 4, so the version 3 archive is put together from the live
// modification by legacyArchive. It has to bring back the same edit.
TEST (LyrAraArchive, anOlderArchiveRestoresToo)
{
    AnalysedDocument stored ("a");
    ASSERT_NE (stored.modification, nullptr);
    stored.modification->getAnalysable()->setParameterValue (bq_params::selectedSectionName, "Mouth Noise", ParameterChangeSource::user);

    AnalysedDocument fresh ("a");
    ASSERT_NE (fresh.modification, nullptr);
    ASSERT_TRUE (fresh.doc.host->restoreObjects (legacyArchive (3, 1, { { "a-modification", stored.modification } })));
    EXPECT_EQ (fresh.selectedSection(), "Mouth Noise");
}

TEST (LyrAraArchive, aStoreTheHostCannotWriteIsReportedAsFailed)
{
    AnalysedDocument stored ("a");
    ASSERT_NE (stored.modification, nullptr);
    // Set before the store, so that the host's refusal has to travel back through the plug-in and
    // come out of storeObjects as false.
    stored.doc.host->archiving.failWritesFrom = 0;
    juce::MemoryBlock archive;
    EXPECT_FALSE (stored.doc.host->storeObjects (archive));
}

// Each case has to return false and leave the analysable as it was. This includes archives with an
// entry that would restore by itself, so a fault found late must not leave an earlier entry
// applied. One fresh document can serve all the cases because none of them may change it.
TEST (LyrAraArchive, aShortOrCorruptArchiveRestoresNothingAndReportsFailure)
{
    AnalysedDocument stored ("a");
    ASSERT_NE (stored.modification, nullptr);
    stored.modification->getAnalysable()->setParameterValue (bq_params::selectedSectionName, "Mouth Noise", ParameterChangeSource::user);
    // Gives the archive a second entry, which the cut at an entry boundary needs. This source gets
    // no sample access, so its entry is a small one.
    stored.doc.addSource (qv_test::audio::sine (48000.0, 0.5, 220.0), 48000.0, "b");
    juce::MemoryBlock good;
    ASSERT_TRUE (stored.doc.host->storeObjects (good));

    // Three bytes less ends the data inside the last entry, which is longer than that by its id
    // alone.
    juce::MemoryBlock truncated (good.getData(), good.getSize() - 3);
    // Cut where the last entry begins: what is left parses as a whole message of one entry.
    brisquel::AraArchive lastEntryOnly;
    {
        juce::MemoryInputStream in (good, false);
        const auto content = brisquel::readAraArchiveStream (in);
        ASSERT_EQ (content.archive.entries_size(), 2);
        *lastEntryOnly.add_entries() = content.archive.entries (1);
    }
    // A message holding just the last entry is as large as the space that entry takes in the full
    // archive, its tag and length prefix included. Subtracting it therefore lands exactly where
    // the entry begins.
    juce::MemoryBlock cutAtEntry (good.getData(), good.getSize() - lastEntryOnly.ByteSizeLong());
    // The first four bytes are kept so that the version still selects the current format. What
    // follows them is not a message, so it is the parsing that has to fail.
    juce::MemoryBlock garbage (good.getData(), 4);
    garbage.append ("\xff\xff\xff\xff\x0f", 5);

    // The archive as stored with an entry changed: more chunks than half a second makes, or
    // a string that is not UTF-8 in its last entry.
    const auto changed = [&good] (const std::function<void (brisquel::AraArchive&)>& change)
    {
        // The stored bytes are parsed anew on each call, so a change made for one case does not
        // carry over into the next.
        juce::MemoryInputStream in (good, false);
        auto archive = brisquel::readAraArchiveStream (in).archive;
        // The count read back belongs to the entries as they were stored. Some changes add an
        // entry, and an outdated count must not be the reason such an archive is refused.
        archive.clear_entry_count();
        change (archive);
        juce::MemoryOutputStream out;
        brisquel::writeAraArchiveStream (archive, out);
        return out.getMemoryBlock();
    };
    const auto withChunks = [] (brisquel::AraModificationEntry& entry)
    {
        // These come on top of the chunks the entry already has. An entry made from nothing ends
        // up with exactly ten.
        for (int i = 0; i < 10; ++i)
            entry.mutable_analysable_state()->add_chunks();
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock archive;
    };
    // The leading version picks the layout: 4 is the message, 3 and 2 are the older records.
    // Blocks made from literals state their length because the bytes contain zeros, at which a C
    // string would end. The case with 0x7fffffff claims 2,147,483,647 records but supplies the id
    // of just one.
    const Case cases[] = {
        { "empty", {} },
        { "shorter than its version", juce::MemoryBlock ("\x04\x00", 2) },
        { "current format cut short", truncated },
        { "current format cut at an entry boundary", cutAtEntry },
        { "current format not a message", garbage },
        { "an entry with more chunks than its recording makes", changed ([&] (auto& a) { withChunks (*a.mutable_entries (0)); }) },
        { "an entry of no modification with more chunks than any recording makes", changed ([&] (auto& a)
          {
              // The fresh document has no modification of this id, so there is no recording to
              // measure the ten chunks against. The entry still has to get the whole archive
              // refused.
              auto& nobody = *a.add_entries();
              nobody.set_persistent_id ("nobody");
              withChunks (nobody);
          }) },
        { "an entry whose text is not UTF-8 after one that restores",
          changed ([] (auto& a) { a.add_entries()->set_persistent_id ("\xff\xfe"); }) },
        { "older format without its count", juce::MemoryBlock ("\x03\x00\x00\x00", 4) },
        { "older format counting more records than it holds", legacyArchive (3, 0x7fffffff, { { "a-modification", nullptr } }) },
        { "older format with an unknown id", legacyArchive (3, 1, { { "nobody", stored.modification } }) },
        { "older format with an unterminated id", legacyArchive (2, 1, {}) },
    };

    AnalysedDocument fresh ("a");
    ASSERT_NE (fresh.modification, nullptr);
    const auto before = fresh.modification->getAnalysable();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A copy, because the table is const and one case still has to grow.
        auto archive = c.archive;
        // legacyArchive terminates each id it writes, so it cannot make this case. It wrote a
        // count of 1 and no record, and the seven bytes added here end the stream in the middle of
        // an id.
        if (juce::String (c.name) == "older format with an unterminated id")
            archive.append ("a-modif", 7);
        EXPECT_FALSE (fresh.doc.host->restoreObjects (archive));
        EXPECT_EQ (fresh.modification->getAnalysable(), before);
    }
}

// The first half looks into the stored message, the second restores one. A modification without an
// analysis still gets an entry, with its id and an empty state, so the entries follow what the
// filter names and not what has been analysed.
TEST (LyrAraArchive, storesWhatTheHostsFilterNamesAndRestoresEachEntryOnItsOwn)
{
    AnalysedDocument stored ("a");
    ASSERT_NE (stored.modification, nullptr);
    stored.doc.addSource (qv_test::audio::sine (48000.0, 0.5, 220.0), 48000.0, "b"); // never analysed

    struct Case
    {
        const char* name;
        std::vector<std::string> modifications; // empty: no filter
        std::vector<std::pair<std::string, bool>> expected; // id, has a state
    };
    const Case cases[] = {
        { "no filter", {}, { { "a-modification", true }, { "b-modification", false } } },
        { "the unanalysed one only", { "b-modification" }, { { "b-modification", false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The filter names modifications by the plug-in's refs and not by persistent id, so each
        // id is looked up first. The filter holds only a pointer to this vector's data, so the
        // vector has to stay alive and unchanged until the store is done.
        std::vector<ARA::ARAAudioModificationRef> refs;
        for (const auto& id : c.modifications)
            refs.push_back (stored.doc.host->findModification (id)->getPluginRef());
        ARA::ARAStoreObjectsFilter filter {};
        filter.structSize = ARA::kARAStoreObjectsFilterMinSize;
        filter.documentData = ARA::kARAFalse;
        filter.audioModificationRefsCount = refs.size();
        filter.audioModificationRefs = refs.data();

        juce::MemoryBlock archive;
        // No filter and an empty filter differ: a null pointer stores everything, while a filter
        // counting zero refs would name no modification at all.
        ASSERT_TRUE (stored.doc.host->storeObjects (archive, c.modifications.empty() ? nullptr : &filter));
        juce::MemoryInputStream in (archive, false);
        const auto content = brisquel::readAraArchiveStream (in);
        ASSERT_EQ (content.kind, brisquel::AraArchiveStreamContent::Kind::message);
        ASSERT_EQ ((size_t) content.archive.entries_size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto& entry = content.archive.entries ((int) i);
            EXPECT_EQ (entry.persistent_id(), c.expected[i].first);
            // A state in which nothing was set serialises to zero bytes, which is how an entry
            // without an analysis is recognised.
            EXPECT_EQ (entry.analysable_state().ByteSizeLong() > 0, c.expected[i].second);
        }
    }

    // entries are independent: the empty state of the unanalysed one is skipped, the rest restores
    stored.modification->getAnalysable()->setParameterValue (bq_params::selectedSectionName, "Mouth Noise", ParameterChangeSource::user);
    juce::MemoryBlock archive;
    ASSERT_TRUE (stored.doc.host->storeObjects (archive));
    AnalysedDocument fresh ("a");
    ASSERT_NE (fresh.modification, nullptr);
    // This document has no "b-modification" at all, yet the restore succeeds. In the older layout
    // an unknown id makes it fail.
    EXPECT_TRUE (fresh.doc.host->restoreObjects (archive));
    EXPECT_EQ (fresh.selectedSection(), "Mouth Noise");
}

// The user opens one saved project twice (or a copy of it): both documents restore the same
// archive, which names one cache folder. The second gets a copy of it, so the first one's
// edits and processing never reach the second one's files, and closing one keeps the other's.
TEST (LyrAraArchive, twoDocumentsRestoredFromOneArchiveKeepFoldersOfTheirOwn)
{
    // Both are filled inside the block below and used after its document is gone, as a saved
    // project is used after its session.
    juce::MemoryBlock archive;
    juce::File storedFolder;
    {
        AnalysedDocument stored ("a");
        ASSERT_NE (stored.modification, nullptr);
        stored.modification->getAnalysable()->setParameterValue (bq_params::selectedSectionName, "Mouth Noise",
                                                                   ParameterChangeSource::user);
        ASSERT_TRUE (stored.doc.host->storeObjects (archive));
        storedFolder = stored.modification->getAnalysable()->getCacheFolder();
    }
    ASSERT_TRUE (storedFolder.isDirectory()); // the saved project's cache outlives its session

    // Held by pointer so that it can be closed in the middle of the test while the second document
    // stays open.
    auto first = std::make_unique<AnalysedDocument> ("a");
    AnalysedDocument second ("a");
    ASSERT_NE (first->modification, nullptr);
    ASSERT_NE (second.modification, nullptr);
    // The order decides who gets what: the first restore takes over the archive's own folder, and
    // the second finds it in use and gets the copy.
    ASSERT_TRUE (first->doc.host->restoreObjects (archive));
    ASSERT_TRUE (second.doc.host->restoreObjects (archive));

    const auto firstAnalysis = first->modification->getAnalysable();
    const auto secondAnalysis = second.modification->getAnalysable();
    EXPECT_EQ (firstAnalysis->getCacheFolder(), storedFolder);
    EXPECT_NE (secondAnalysis->getCacheFolder(), storedFolder);
    EXPECT_EQ (second.selectedSection(), "Mouth Noise");
    // The processed file may still be on its way when the restore returns. Its place and contents
    // are checked only after the flag has cleared.
    ASSERT_TRUE (qv_test::waitFor ([&] { return ! secondAnalysis->processedFileCopyPending.load(); }));
    EXPECT_TRUE (secondAnalysis->getProcessedFile().isAChildOf (secondAnalysis->getCacheFolder()));
    ASSERT_TRUE (secondAnalysis->getProcessedFile().existsAsFile());

    // what the first one writes stays in its folder; its end leaves the second one's audio
    juce::MemoryBlock secondAudio, after;
    // Read before the first document writes or closes, as the reference for the comparison at the
    // end.
    ASSERT_TRUE (secondAnalysis->getProcessedFile().loadFileAsData (secondAudio));
    {
        // The lock is part of the first document's analysable, so the block has to end and release
        // it before that document is destroyed.
        const juce::ScopedLock sl (firstAnalysis->processedFileLock);
        ASSERT_TRUE (qv_test::audio::writeWav (firstAnalysis->getProcessedFile(), qv_test::audio::sine (48000.0, 0.1, 100.0), 48000.0, 24));
    }
    // Closes the first document while the second is open, so a cleanup reaching beyond its own
    // folder would show in the second one's file.
    first.reset();
    ASSERT_TRUE (secondAnalysis->getProcessedFile().loadFileAsData (after));
    EXPECT_TRUE (after == secondAudio);
}

// This machine has no device for the bandwidth step: the worker answered every chunk without
// it. That is no reason to analyse a reopened project again, whose results all stand.
TEST (LyrAraArchive, aReopenedDocumentWhoseBandwidthStepCouldNotRunNeedsNoInference)
{
    AnalysedDocument stored ("a");
    ASSERT_NE (stored.modification, nullptr);
    const auto analysable = stored.modification->getAnalysable();
    // A non-zero amount calls for the bandwidth step, so its missing result has something to
    // matter for.
    analysable->setParameterValue (bq_params::recoverHighsAmount, 50.0f, ParameterChangeSource::user);
    auto* manager = analysable->getAnalysisManager();
    ASSERT_NE (manager, nullptr);
    // Out of the queue, so that no real analysis competes with the answers written by hand below.
    analysable->removeFromAnalysisQueue();

    // the worker's answers, as the chunk processor keeps them
    const auto folder = analysable->getAnalysisFolder();
    ASSERT_TRUE (folder.isDirectory());
    for (const auto& chunk : analysable->getChunks())
    {
        // Kept for the whole loop body, so the fields change together under one lock.
        auto cache = chunk->lockAnalysisCache();
        // The chunk's start is part of the name, which keeps the chunks' files apart in their
        // common folder.
        cache->cleanedVoiceFile = folder.getChildFile ("iso_" + juce::String (chunk->getSampleRange (false).getStart()) + ".wav");
        ASSERT_TRUE (qv_test::audio::writeWav (cache->cleanedVoiceFile, qv_test::audio::sine (48000.0, 0.1, 440.0), 48000.0));
        cache->inferenceLabels = qv_sedtools::LabelLane::create ("Detection");
        cache->pitchValues = { 100.0f };
        // Marks an answer that came without the bandwidth step, as opposed to a step that has not
        // been run yet.
        cache->bandwidthExtensionMissing = true;
    }
    // Nothing is required before the store. A step required after the restore can then only come
    // from something the archive or the restore lost.
    for (const auto& chunk : analysable->getChunks())
        ASSERT_TRUE (manager->getRequiredInferenceSteps (chunk).isEmpty());

    juce::MemoryBlock archive;
    ASSERT_TRUE (stored.doc.host->storeObjects (archive));
    AnalysedDocument reopened ("a");
    ASSERT_NE (reopened.modification, nullptr);
    ASSERT_TRUE (reopened.doc.host->restoreObjects (archive));
    const auto restored = reopened.modification->getAnalysable();
    // Without chunks the loop below would check nothing and pass.
    ASSERT_FALSE (restored->getChunks().isEmpty());
    for (const auto& chunk : restored->getChunks())
    {
        EXPECT_TRUE (chunk->getAnalysisCache().cleanedVoiceFile.existsAsFile());
        EXPECT_TRUE (manager->getRequiredInferenceSteps (chunk).isEmpty()) << chunk->getSampleRange (false).getStart();
    }
}

// A store writes only what changed since the last one, yet holds the document as it is: an
// unchanged document gives the same bytes again, a chunk's label lane and the parameters are
// stored as they write themselves, and an edit made after a store, or its undo, is in the next.
TEST (LyrAraArchive, aStoreHoldsWhatChangedSinceTheLastOne)
{
    AnalysedDocument stored ("a");
    ASSERT_NE (stored.modification, nullptr);
    const auto analysable = stored.modification->getAnalysable();
    // An analysis finishing between two stores would change the bytes without any edit.
    analysable->removeFromAnalysisQueue();
    const auto chunks = analysable->getChunks();
    ASSERT_FALSE (chunks.isEmpty());
    // Each chunk gets a lane of its own with the same two labels. The long fraction makes a
    // difference in how numbers are written show up in the text comparison.
    for (const auto& chunk : chunks)
        chunk->lockAnalysisCache()->inferenceLabels = qv_sedtools::LabelLane::fromJsonString (
            R"({"name":"Detection","labels":[{"name":"Voice","start_sec":0,"confidence":0.1},{"name":"Breath","start_sec":0.123456789}]})", {});
    const auto undo = analysable->getUndoManager();
    ASSERT_NE (undo, nullptr);

    // Uses EXPECT because ASSERT returns from the function without a value, which a lambda
    // returning a block cannot do.
    const auto storeNow = [&]
    {
        juce::MemoryBlock archive;
        EXPECT_TRUE (stored.doc.host->storeObjects (archive));
        return archive;
    };
    // What the archive holds of the lanes and parameters, and what the document holds now.
    const auto storedText = [] (const juce::MemoryBlock& archive)
    {
        juce::MemoryInputStream in (archive, false);
        const auto content = brisquel::readAraArchiveStream (in);
        // With any other number of entries the list stays empty. That can never equal textNow,
        // which holds at least the parameters.
        std::vector<std::string> text;
        if (content.archive.entries_size() != 1)
            return text;
        const auto& state = content.archive.entries (0).analysable_state();
        text.push_back (state.parameter_tree_xml());
        for (const auto& chunk : state.chunks())
            text.push_back (chunk.analysis_cache().inference_label_lane_json());
        return text;
    };
    const auto textNow = [&]
    {
        // Same order as in storedText, parameters first and then one lane for each chunk, so the
        // two lists can be compared whole.
        std::vector<std::string> text { analysable->getParameterState().toXmlString().toStdString() };
        for (const auto& chunk : chunks)
            text.push_back (chunk->getAnalysisCache().inferenceLabels->toJson (true).toStdString());
        return text;
    };

    const auto first = storeNow();
    EXPECT_EQ (storedText (first), textNow());
    EXPECT_TRUE (storeNow() == first) << "an unchanged document stores the same bytes";

    using qv_sedtools::Label;
    // Each edit uses the locked cache as a temporary, so the lock ends with that statement and is
    // not held when the store reads the chunk.
    const auto firstCache = [&] { return chunks.getFirst()->lockAnalysisCache(); };
    // The cases build on one another and cannot be reordered: the label is moved in the lane the
    // case before added to, and the undo and redo act on the parameter set just before them.
    struct Case
    {
        const char* name;
        std::function<void()> edit;
    } const cases[] = {
        { "a label added to a stored lane", [&] { firstCache()->inferenceLabels->addLabel (Label ("Gate", 0.25)); } },
        { "a label of it moved", [&] { firstCache()->inferenceLabels->moveLabelBy (1, 0.01); } },
        { "the lane given another's labels", [&] { *firstCache()->inferenceLabels = *qv_sedtools::LabelLane::create ("Other"); } },
        { "new results", [&] { firstCache()->inferenceLabels = qv_sedtools::LabelLane::create ("Detection"); } },
        { "a parameter the user set",
          [&] { analysable->setParameterValue (bq_params::selectedSectionName, "Mouth Noise", ParameterChangeSource::user); } },
        { "its undo", [&] { EXPECT_TRUE (undo->undo()); } },
        { "its redo", [&] { EXPECT_TRUE (undo->redo()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Stored right before the edit, so everything earlier is already written and the
        // difference comes from this edit alone.
        const auto before = storeNow();
        // Puts each edit into a transaction of its own, so the undo takes back the parameter and
        // nothing before it. For the undo and redo cases it adds no step, since nothing is
        // performed in between.
        undo->beginNewTransaction();
        c.edit();
        const auto after = storeNow();
        // Different bytes show that the edit was noticed, and equal text shows that it was stored
        // completely with nothing outdated kept.
        EXPECT_FALSE (after == before);
        EXPECT_EQ (storedText (after), textNow());
    }
}
