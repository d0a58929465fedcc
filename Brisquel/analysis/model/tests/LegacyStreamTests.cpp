/*
 * Writes stored analysis records item by item into memory streams and reads them back through the
 * deserialisers of the analysable, its chunk caches and their overlaps. The items carry no tags,
 * so the helper writers must emit them in exactly the order the readers take them: head, chunk
 * count, then for each chunk a version, its cache with two overlaps, and a queued flag. A sentinel
 * integer after a record shows whether the reader consumed its bytes and no more. The tests cover
 * a full round trip, older record versions, mismatched chunk counts, the moving of cache files,
 * and cut or impossible input.
 */
#include "PersistenceTestSupport.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/state/LegacyStream.h>

#include <qv_sedtools/lanes/LabelLane.h>

using namespace analysis_test;

namespace
{
// Written straight after a record. A reader that stops a few bytes early or late picks up other
// bytes here, so one comparison checks the length of everything it read.
constexpr int sentinel = 0x5eed1234;

// Records laid out by hand, item by item, as earlier versions wrote them.
void writeOverlap (juce::OutputStream& out, juce::int64 start, juce::int64 end, const juce::String& path)
{
    // Version 2 of the overlap record ends in a file path. Version 1, written by hand in a later
    // test, has channel and sample counts followed by raw floats instead.
    out.writeInt (2);
    out.writeInt64 (start);
    out.writeInt64 (end);
    out.writeString (path);
}

// Holds the items that the cases vary; writeCache fills in the rest with fixed values. A case
// names only what it changes, so { .version = 1 } still holds a strength of 0.25, which writeCache
// then leaves out because of the version.
struct CacheItems
{
    int version = 4;
    juce::Array<float> ride { -1.0f, -2.0f };
    juce::String cleanedVoice;
    juce::String label = R"({"name":"detection","labels":[{"name":"Breath","start_sec":0.5,"confidence":0.75}]})";
    bool block = false;
    juce::int64 blockLength = 0;
    juce::Array<float> strength { 0.25f };
};

void writeCache (juce::OutputStream& out, const CacheItems& items)
{
    out.writeInt (items.version);
    legacy_stream::writeFloatArray (out, items.ride);
    // This second array, the 120.0 pitch and the 3.5 gain are the same in every record, and the
    // version test checks them after the items that vary. A reader that skips or doubles an item
    // therefore shows up in their values too.
    legacy_stream::writeFloatArray (out, { 0.5f, 0.0f });
    out.writeString (items.cleanedVoice);
    out.writeString ({});
    writeOverlap (out, 0, 0, {});
    // The end lies before the start on purpose. Read back, this must become the empty range 100 to
    // 100, not one of negative length.
    writeOverlap (out, 100, 50, {});
    legacy_stream::writeFloatArray (out, { 120.0f });
    // The flag tells the reader whether a string follows. An empty label writes false and nothing
    // more, so the next item is the gain.
    out.writeBool (items.label.isNotEmpty());
    if (items.label.isNotEmpty())
        out.writeString (items.label);
    out.writeFloat (3.5f);
    out.writeBool (false);
    if (items.version >= 2)
    {
        // Version 1 has neither this flag nor the block. From version 2 on, a set flag is followed
        // by a length and that many bytes, which the reader has to step over to reach the next
        // item.
        out.writeBool (items.block);
        if (items.block)
        {
            out.writeInt64 (items.blockLength);
            // The clamp keeps a negative length from writing bytes: -5 stores the length alone,
            // while 10 stores the length and ten bytes.
            for (juce::int64 i = 0; i < juce::jmax<juce::int64> (0, items.blockLength); ++i)
                out.writeByte (static_cast<char> (0x7f));
        }
    }
    // A version 3 record ends before this array, so the strength edits are expected to be empty
    // for it.
    if (items.version >= 4)
        legacy_stream::writeFloatArray (out, items.strength);
}

// The version here belongs to the chunk record and is independent of items.version, which belongs
// to the cache inside it. The tests pair chunk versions 1 and 2 with cache version 4.
void writeChunk (juce::OutputStream& out, int version, const CacheItems& items, bool queued)
{
    out.writeInt (version);
    writeCache (out, items);
    out.writeBool (queued);
}

// Writes everything that comes before the chunk count, so the caller must go on with the count and
// the chunks. The length is in samples at 48000 Hz: 48000 * 20 stands for 20 seconds.
void writeAnalysableHead (juce::OutputStream& out, juce::int64 length, const juce::String& folder)
{
    out.writeInt (1);
    juce::ValueTree tree ("Analysable");
    // A value that the chunk count test looks for after loading, to show that the stored
    // parameters were applied.
    tree.setProperty (bq_params::plosiveAmount.getId(), 1.1, nullptr);
    out.writeString (tree.toXmlString());
    out.writeInt64 (length);
    out.writeDouble (48000.0);
    out.writeInt (1);
    out.writeString (folder);
    SectionRegionList lane;
    // The first region spans the whole length in seconds. The breath is inserted after it, and a
    // later test expects to find the breath at 2.2 s.
    lane.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0.0, static_cast<double> (length) / 48000.0 }));
    lane.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 2.0, 2.5 }));
    legacy_stream::writeSectionRegionList (out, lane);
    out.writeBool (false);
}

// The stream reads the memory of out without copying it, as the last argument is false. So out
// must outlive the stream and must not be written to while it is read.
juce::MemoryInputStream in (const juce::MemoryOutputStream& out)
{
    return juce::MemoryInputStream (out.getData(), out.getDataSize(), false);
}
} // namespace

TEST_F (PersistenceTest, anAnalysisRoundTripsThroughTheOlderStream)
{
    const auto dry = dryFile (65.0);
    auto original = makeAnalysed (dry);
    juce::MemoryOutputStream out;
    original->serialise (out);
    out.writeInt (sentinel);
    EXPECT_TRUE (original->isSaved());

    auto stream = in (out);
    // The restored analysable gets another id but is expected to use the same cache folder as the
    // original.
    auto restored = Analysable::create ("b", &controller, dry, &stream, {});
    // This has to come after create, which reads the record from the same stream and leaves it
    // positioned at the sentinel.
    EXPECT_EQ (stream.readInt(), sentinel) << "the reader must stop right after the record";
    EXPECT_TRUE (restored->isRestoredFromState());
    EXPECT_EQ (restored->getCacheFolder(), original->getCacheFolder());
    expectSameAnalysis (*restored, *original, true);
    EXPECT_EQ (countQueued (manager(), *restored), 0) << "valid results must not be analysed again";
}

TEST_F (PersistenceTest, cacheRecordsOfEveryVersionReadTheirItems)
{
    // Strength edits are expected only for version 4, the first that writes them. The malformed
    // label is still a complete string in the stream, so the lane is lost but the items after it
    // must arrive intact.
    struct Case
    {
        const char* name;
        CacheItems items;
        juce::Array<float> expectedStrength;
    };
    const Case cases[] = {
        { "version 1: no block flag, no strength edits", { .version = 1 }, {} },
        { "version 2 with a block of 10 bytes", { .version = 2, .block = true, .blockLength = 10 }, {} },
        { "version 3 with a negative block length", { .version = 3, .block = true, .blockLength = -5 }, {} },
        { "version 4", { .version = 4 }, { 0.25f } },
        { "version 4 without a label lane", { .version = 4, .label = {} }, { 0.25f } },
        { "a malformed label lane is dropped", { .version = 4, .label = "{\"labels\": 7" }, { 0.25f } },
    };

    const auto folder = qv_util::folders::getAnalysableCacheFolder().getChildFile ("records").getChildFile ("analysis");
    folder.createDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream out;
        writeCache (out, c.items);
        out.writeInt (sentinel);

        auto stream = in (out);
        ChunkAnalysisCache cache (folder);
        cache.deserialise (stream);
        EXPECT_EQ (stream.readInt(), sentinel);
        EXPECT_EQ (cache.rideCurveDb, c.items.ride);
        EXPECT_EQ (cache.rideUserEditsDb, (juce::Array<float> { 0.5f, 0.0f }));
        EXPECT_EQ (cache.pitchValues, juce::Array<float> { 120.0f });
        EXPECT_EQ (cache.tailOverlap.getRange(), (juce::Range<juce::int64> (100, 100)));
        EXPECT_FLOAT_EQ (cache.levellingGainDb, 3.5f);
        EXPECT_EQ (cache.mouthNoiseStrengthEdits, c.expectedStrength);
        // True only for the default label. The malformed text starts with another key and the
        // empty one has no text, so both must leave the lane null.
        EXPECT_EQ (cache.inferenceLabels != nullptr, c.items.label.startsWith ("{\"name\""));
    }

    // What is written is read back the same.
    ChunkAnalysisCache written (folder);
    written.rideCurveDb = { 1.0f, 2.0f, 3.0f };
    written.mouthNoiseStrengthEdits = { 0.5f };
    // No such file is created, so the path has to survive the round trip without anything on disk.
    written.cleanedVoiceFile = folder.getChildFile ("iso_x.wav");
    written.inferenceLabels = qv_sedtools::LabelLane::fromJsonString (CacheItems().label, {});
    juce::MemoryOutputStream out;
    written.serialise (out);
    auto stream = in (out);
    ChunkAnalysisCache read (folder);
    read.deserialise (stream);
    // Takes the place of the sentinel: nothing was written after the record, so a correct read
    // ends exactly at the end of the stream.
    EXPECT_TRUE (stream.isExhausted());
    EXPECT_EQ (read.rideCurveDb, written.rideCurveDb);
    EXPECT_EQ (read.mouthNoiseStrengthEdits, written.mouthNoiseStrengthEdits);
    EXPECT_EQ (read.cleanedVoiceFile, written.cleanedVoiceFile);
    EXPECT_EQ (read.tailOverlap.file, written.tailOverlap.file);
    ASSERT_NE (read.inferenceLabels, nullptr);
    EXPECT_EQ (read.inferenceLabels->toJson (true), written.inferenceLabels->toJson (true));
}

TEST_F (PersistenceTest, overlapRecordsOfTheFirstVersionCarryTheirAudio)
{
    const auto folder = qv_util::folders::getAnalysableCacheFolder().getChildFile ("overlaps");
    folder.createDirectory();

    // samples is what the header claims and samplesPresent is what really follows, so a record can
    // promise more audio than it holds.
    const auto writeFirstVersion = [] (juce::OutputStream& out, int channels, int samples, int samplesPresent)
    {
        out.writeInt (1);
        out.writeInt64 (10);
        out.writeInt64 (110);
        out.writeInt (channels);
        out.writeInt (samples);
        // Two channels of 100 samples give 200 floats, or 800 bytes, rising from 0 to 0.199.
        for (int i = 0; i < channels * samplesPresent; ++i)
            out.writeFloat (0.001f * static_cast<float> (i));
    };

    {
        juce::MemoryOutputStream out;
        writeFirstVersion (out, 2, 100, 100);
        out.writeInt (sentinel);
        auto stream = in (out);
        AnalysisOverlapData overlap (folder);
        overlap.deserialise (stream);
        EXPECT_EQ (stream.readInt(), sentinel);
        EXPECT_EQ (overlap.getRange(), (juce::Range<juce::int64> (10, 110)));

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // createReaderFor returns null when it cannot open the file and otherwise hands over
        // ownership, hence the unique_ptr and the assertion before the reader is used.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (overlap.file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, 100);
        // The record stores no sample rate, so this is the rate the deserialiser gives the file it
        // creates.
        EXPECT_EQ (reader->sampleRate, 44100.0);
    }
    {
        SCOPED_TRACE ("a record without a file reads the audio and drops it");
        juce::MemoryOutputStream out;
        writeFirstVersion (out, 1, 50, 50);
        out.writeInt (sentinel);
        auto stream = in (out);
        // Braces are needed: with parentheses this line would declare a function instead of an
        // object.
        AnalysisOverlapData overlap { juce::File() };
        overlap.deserialise (stream);
        EXPECT_EQ (stream.readInt(), sentinel);
        EXPECT_EQ (overlap.file, juce::File());
    }
    {
        SCOPED_TRACE ("a sample count beyond the stream is refused before allocating");
        juce::MemoryOutputStream out;
        // The header claims 2 * 2^30 floats, about 8 GiB, and only 80 bytes follow. The product
        // 2^31 does not even fit a signed 32-bit int.
        writeFirstVersion (out, 2, 1 << 30, 10);
        auto stream = in (out);
        AnalysisOverlapData overlap (folder);
        overlap.deserialise (stream);
        EXPECT_FALSE (overlap.file.existsAsFile());
        EXPECT_TRUE (logText().isNotEmpty());
    }
}

TEST_F (PersistenceTest, aChunkCountThatDoesNotMatchIsLoggedAndReadPast)
{
    const auto dry = dryFile (100.0); // four chunks
    juce::MemoryOutputStream out;
    writeAnalysableHead (out, 48000 * 100, {});
    out.writeInt (3);
    // Each record holds the default ride curve of -1 and -2, so a chunk that wrongly took a stored
    // result would not have an empty curve below.
    for (int i = 0; i < 3; ++i)
        writeChunk (out, 2, { .version = 4 }, true);
    out.writeInt (sentinel);

    auto stream = in (out);
    auto analysable = Analysable::create ("m", &controller, dry, &stream, {});
    // Although no result is applied, the three chunk records must still be read to their end, or
    // whatever follows in the stream would be misread.
    EXPECT_EQ (stream.readInt(), sentinel);
    EXPECT_TRUE (logText().contains ("Analysable::deserialise: Chunk count mismatch. Expected 3, got 4"));
    ASSERT_EQ (analysable->getChunks().size(), 4);
    EXPECT_TRUE (analysable->getChunks()[0]->getAnalysisCache().rideCurveDb.isEmpty()) << "no stored result is applied";
    EXPECT_EQ (countQueued (manager(), *analysable), 4);
    EXPECT_FLOAT_EQ (static_cast<float> (analysable->getParameterValue (bq_params::plosiveAmount)), 1.1f);

    // The stored tree is brought up to date before it counts.
    const auto tree = analysable->getParameterState();
    // The stored tree has only the plosive amount, so the other properties must be added on
    // loading. The fallback of -1.0 tells a missing property from one that is present and 0.
    EXPECT_EQ (static_cast<double> (tree.getProperty (bq_params::recoverHighsAmount.getId(), -1.0)), 0.0);
    EXPECT_TRUE (tree.hasProperty (bq_params::enablePops.getId()));
    EXPECT_TRUE (tree.hasProperty ("SibilanceSensitivityScale"));
    EXPECT_TRUE (analysable->getEditedRegions (SectionRegionLane::Main).find (2.2)->value.section == &bq_sections::breath);
}

TEST_F (PersistenceTest, olderChunkRecordsMoveOnlyCacheFilesIntoTheAnalysisFolder)
{
    const auto dry = dryFile (20.0);
    // Inside the cache root, but in a folder that belongs to no analysable made here.
    const auto elsewhereInCache = qv_util::folders::getAnalysableCacheFolder().getChildFile ("earlier").getChildFile ("iso_1.wav");
    elsewhereInCache.getParentDirectory().createDirectory();
    elsewhereInCache.replaceWithText ("voice");
    const auto userFile = home().getChildFile ("Music").getChildFile ("take1.wav");
    userFile.getParentDirectory().createDirectory();
    userFile.replaceWithText ("the user's own");

    struct Case
    {
        const char* name;
        int chunkVersion;
        juce::File stored;
        bool kept;
    };
    // The order matters, because the cases share their files. The first must leave the cache file
    // where it is, as the second expects to move it; after that only the user's file is used.
    const Case cases[] = {
        { "a current record naming another analysis's file does not take it", 2, elsewhereInCache, false },
        { "a first-version record's cache file is moved in", 1, elsewhereInCache, true },
        { "a file outside the caches is never moved", 1, userFile, false },
        { "nor taken by a current record", 2, userFile, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream out;
        writeAnalysableHead (out, 48000 * 20, {});
        // One chunk, to match the 20 second file. With a mismatched count no stored result would
        // be applied and the path would never be looked at.
        out.writeInt (1);
        writeChunk (out, c.chunkVersion, { .version = 4, .cleanedVoice = c.stored.getFullPathName() }, false);

        auto stream = in (out);
        auto analysable = Analysable::create ("o", &controller, dry, &stream, {});
        const auto file = analysable->getChunks()[0]->getAnalysisCache().cleanedVoiceFile;
        if (c.kept)
        {
            EXPECT_EQ (file, analysable->getAnalysisFolder().getChildFile ("iso_1.wav"));
            EXPECT_EQ (file.loadFileAsString(), "voice");
        }
        else
        {
            EXPECT_EQ (file, juce::File());
            EXPECT_TRUE (c.stored.existsAsFile()) << "a refused file stays where it is";
        }
        EXPECT_EQ (userFile.loadFileAsString(), "the user's own");
        // Takes the chunks off the shared manager's queue before the next case creates its own
        // analysable.
        dequeue (*analysable);
    }
}

TEST_F (PersistenceTest, truncatedAndHostileStreamsNeverCrash)
{
    const auto dry = dryFile (65.0);
    auto original = makeAnalysed (dry);
    juce::MemoryOutputStream full;
    original->serialise (full);

    // Every cut of a real record: zeros and empty strings past the end, never a crash.
    for (size_t cut = 0; cut < full.getDataSize(); cut += 97)
    {
        juce::MemoryInputStream stream (full.getData(), cut, false);
        auto analysable = Analysable::create ("t", &controller, dry, &stream, {});
        dequeue (*analysable);
    }

    struct Case
    {
        const char* name;
        std::function<void (juce::OutputStream&)> write;
        const char* logged;
    };
    const Case cases[] = {
        { "a chunk count beyond the stream", [] (juce::OutputStream& out)
          {
              writeAnalysableHead (out, 48000 * 65, {});
              out.writeInt (0x7fffffff);
          }, "Analysable::deserialise - Stored count 2147483647 does not fit" },
        { "a region count beyond the stream", [] (juce::OutputStream& out)
          {
              // The head is written out here rather than by the helper, because the false count
              // has to sit inside the region list, just after that list's version.
              out.writeInt (1);
              out.writeString ("<Analysable/>");
              out.writeInt64 (48000 * 65);
              out.writeDouble (48000.0);
              out.writeInt (1);
              out.writeString ({});
              out.writeInt (1);
              out.writeInt (50000000);
          }, "SectionRegionList::deserialise - Stored count 50000000 does not fit" },
        { "a float array count beyond the stream", [] (juce::OutputStream& out)
          {
              writeAnalysableHead (out, 48000 * 20, {});
              // One chunk, chunk version 2 and cache version 4 lead up to the first float array.
              // Its count claims 268435456 floats, 1 GiB, while 100 bytes follow.
              out.writeInt (1);
              out.writeInt (2);
              out.writeInt (4);
              out.writeInt (0x10000000);
              for (int i = 0; i < 25; ++i)
                  out.writeInt (0);
          }, "ChunkAnalysisCache::deserialise - Stored count 268435456 does not fit" },
        { "a length of a million years", [] (juce::OutputStream& out)
          {
              // About 4.6e18 samples, which at 48000 Hz is roughly three million years.
              writeAnalysableHead (out, std::numeric_limits<juce::int64>::max() / 2, {});
              out.writeInt (0);
          }, "Ignoring an implausible stored format" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream out;
        c.write (out);
        auto stream = in (out);
        auto analysable = Analysable::create ("h", &controller, dry, &stream, {});
        EXPECT_TRUE (logText().contains (c.logged)) << logText().getLastCharacters (600);
        // A 65 second file makes three chunks, and no stored number may raise that.
        EXPECT_LE (analysable->getChunks().size(), 3);
        dequeue (*analysable);
    }
}
