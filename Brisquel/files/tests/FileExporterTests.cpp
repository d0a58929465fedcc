/*
 * Exercises the export of processed audio, isolated noise and the edit curve, from the placement
 * arithmetic up to finished files. The fixture supplies a small model tree: analyse turns a buffer
 * into an Analysable with its files on disk, play puts it on the timeline, and FileExporter reads
 * both through the tree. Tests then load the written file and compare it with the input or with a
 * result worked out separately. Time positions are in samples of the tree's rate, so a test sets
 * tree->rate to match its audio before exporting. Files live under a temporary home, which also
 * holds the export cache.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/files/export/ExportRegionSources.h>
#include <Brisquel/files/export/FileExporter.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_dsp/resampling/ResamplerWrapper.h>
#include <qv_util/files/ProductFolders.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

namespace
{
/** A model-tree root that plays the analysables it is given, the way a controller would. */
class ExportTree : public PluginModelObject
{
public:
    ExportTree() : PluginModelObject (nullptr) {}

    // Built from regions on each call, so the two lists cannot drift apart; an analysable that is
    // played twice appears twice.
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override
    {
        juce::Array<std::shared_ptr<Analysable>> list;
        for (const auto& region : regions)
            list.add (region.analysable);
        return list;
    }
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override { return regions; }
    double getSampleRate() override { return rate; }
    // Null until a test creates playHead, which is how the case of a host without play-head state
    // is set up.
    qv_dsp::PlayHeadState* getPlayHeadState() override { return playHead.get(); }

    juce::Array<ActivePlaybackRegion> regions;
    std::unique_ptr<qv_dsp::PlayHeadState> playHead;
    // The timeline's rate. It is also the output rate when an export asks for a target rate of 0.
    double rate = 44100.0;
};

class FileExporterTest : public qv_test::TempHomeTest
{
protected:
    // The temporary home has to exist before anything writes to it, and the tree before the
    // exporter, which is handed a raw pointer to it.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        tree = std::make_unique<ExportTree>();
        exporter = std::make_unique<FileExporter> (tree.get());
    }

    // Undoes the setup from the users down to what they use. The exporter and the analysables were
    // given raw pointers to the tree, and regions holds shared ownership of analysables, so both
    // lists are emptied before the tree goes. The home comes last because the analysables' files
    // are in it.
    void TearDown() override
    {
        exporter.reset();
        tree->regions.clear();
        analysables.clear();
        tree.reset();
        TempHomeTest::TearDown();
    }

    // The name becomes the WAV's file name, so it must be unique within a test or the earlier
    // source is written over. The fixture keeps a reference in analysables, so the object lives
    // until TearDown even if the test drops its own.
    std::shared_ptr<Analysable> analyse (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto file = home().getChildFile (name + ".wav");
        EXPECT_TRUE (qv_test::audio::writeWav (file, audio, rate));
        auto analysable = Analysable::create (name, tree.get(), file, nullptr, juce::File());
        // The processed file is a copy of the dry audio until the analysis writes it.
        analysable->stopProcessedFileCopier();
        analysable->initProcessedFile();
        analysables.push_back (analysable);
        return analysable;
    }

    // Adds the analysable in full, one timeline sample per audio sample, which is right only while
    // tree and analysable share a rate. Repeated calls append, so regions may overlap.
    void play (const std::shared_ptr<Analysable>& analysable, juce::int64 start = 0)
    {
        ActivePlaybackRegion region;
        region.analysable = analysable;
        region.timelineStartSample = start;
        region.timelineEndSample = start + analysable->getLengthInSamples();
        tree->regions.add (region);
    }

    // rate is set to 0 first, so a failed load cannot leave an earlier file's rate in it. A
    // failure is recorded but does not stop the test; the caller then gets whatever the buffer
    // holds.
    static juce::AudioBuffer<float> read (const juce::File& file, double& rate)
    {
        juce::AudioBuffer<float> buffer;
        rate = 0.0;
        EXPECT_TRUE (qv_dsp::loadAudioFile (file, buffer, rate, false)) << file.getFullPathName();
        return buffer;
    }

    std::unique_ptr<ExportTree> tree;
    std::unique_ptr<FileExporter> exporter;
    std::vector<std::shared_ptr<Analysable>> analysables;
};

// Largest absolute sample difference over count samples, each side with its own channel and start.
// Both ranges must lie inside their buffers; a count of 0 gives 0.
float maxDifference (const juce::AudioBuffer<float>& a, int channelA, int startA, const juce::AudioBuffer<float>& b,
                     int channelB, int startB, int count)
{
    float worst = 0.0f;
    for (int i = 0; i < count; ++i)
        worst = std::max (worst, std::abs (a.getSample (channelA, startA + i) - b.getSample (channelB, startB + i)));
    return worst;
}
} // namespace

// Start and length are converted separately. In the upsampled case the region starts at 44100 /
// 44100 = 1 s, so at 48000, and its 44100 samples last another second, so it ends at 96000. An
// offset moves the start back, 100 - 300 = -200, and the length stays whole: negative positions
// are allowed and mean that the head falls before the output. A time ratio of 2 doubles the
// length.
TEST (FileExporterPlacement, outputRangesFollowTheRatesTheOffsetAndTheScale)
{
    struct Case
    {
        const char* name;
        double treeRate, targetRate, analysableRate;
        juce::int64 length, regionStart, offset;
        double scale;
        juce::Range<juce::int64> expected;
    };
    const Case cases[] = {
        { "same rates", 44100, 44100, 44100, 1000, 0, 0, 1.0, { 0, 1000 } },
        { "region later", 44100, 44100, 44100, 1000, 500, 0, 1.0, { 500, 1500 } },
        { "upsampled", 44100, 48000, 44100, 44100, 44100, 0, 1.0, { 48000, 96000 } },
        { "analysable at its own rate", 48000, 48000, 24000, 24000, 0, 0, 1.0, { 0, 48000 } },
        { "offset into the analysable", 44100, 44100, 44100, 1000, 100, 300, 1.0, { -200, 800 } },
        { "stretched", 44100, 44100, 44100, 1000, 0, 0, 2.0, { 0, 2000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ActivePlaybackRegion region;
        region.timelineStartSample = c.regionStart;
        region.analysableStartSample = c.offset;
        region.timeRatio = c.scale;
        EXPECT_EQ (FileExporter::getOutputSampleRange (c.treeRate, c.targetRate, c.analysableRate, c.length, region),
                   c.expected);
    }
}

// A mono source goes into both output channels. Where the sources overlap, each channel must hold
// 1 + 2 = 3; filling channel 1 from the already mixed channel 0 would give 1 + 3 = 4 there.
TEST (FileExporterMixing, sourcesAddUpAndExtraChannelsNeverCountAnOverlapTwice)
{
    struct Case
    {
        const char* name;
        juce::int64 secondStart;
        int outputLength;
        // expected output (channel 0 and channel 1) after a mono 1.0 source at 0 and a mono 2.0 source at secondStart
        std::vector<float> channel0, channel1;
    };
    const Case cases[] = {
        { "overlapping", 2, 6, { 1, 1, 3, 3, 2, 2 }, { 1, 1, 3, 3, 2, 2 } },
        { "cut at the end", 4, 5, { 1, 1, 1, 1, 2 }, { 1, 1, 1, 1, 2 } },
        { "starting before the output", -2, 4, { 3, 3, 1, 1 }, { 3, 3, 1, 1 } },
        { "beyond the end", 9, 4, { 1, 1, 1, 1 }, { 1, 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> output (2, c.outputLength), ones (1, 4), twos (1, 4);
        // mixInto adds to what is there and a new AudioBuffer is not zeroed, hence the clear.
        output.clear();
        for (int i = 0; i < 4; ++i)
        {
            ones.setSample (0, i, 1.0f);
            twos.setSample (0, i, 2.0f);
        }
        FileExporter::mixInto (output, ones, 0);
        // The second start covers the edges: at -2 the first two samples are dropped and the rest
        // land at 0 and 1, at 4 of 5 just one sample fits, and at 9 of 4 nothing is written.
        FileExporter::mixInto (output, twos, c.secondStart);

        for (int i = 0; i < c.outputLength; ++i)
        {
            EXPECT_FLOAT_EQ (output.getSample (0, i), c.channel0[(size_t) i]) << "sample " << i;
            EXPECT_FLOAT_EQ (output.getSample (1, i), c.channel1[(size_t) i]) << "sample " << i;
        }
    }
}

TEST_F (FileExporterTest, processedAudioIsWrittenAtTheAskedRateAndPlacedOnTheTimeline)
{
    struct Case
    {
        const char* name;
        double targetRate;
        juce::int64 regionStart;
    };
    const Case cases[] = { { "own rate", 44100.0, 0 }, { "48 kHz", 48000.0, 0 }, { "tree rate", 0.0, 4410 } };

    const auto sine = qv_test::audio::sine (44100.0, 1.0, 440.0, 0.5f);
    play (analyse ("take", sine, 44100.0));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only the start moves; timelineEndSample keeps the value from play. The expected length
        // is still start plus the full second, 4410 + 44100 = 48510 samples, so the output's end
        // follows from the analysable's length.
        tree->regions.getReference (0).timelineStartSample = c.regionStart;
        const auto target = home().getChildFile (juce::String ("out ") + c.name + ".wav");
        ASSERT_TRUE (exporter->exportProcessedAudioFileTo (target, c.targetRate, {}));

        double rate = 0.0;
        const auto written = read (target, rate);
        const double expectedRate = c.targetRate > 0.0 ? c.targetRate : 44100.0;
        EXPECT_DOUBLE_EQ (rate, expectedRate);
        EXPECT_NEAR (written.getNumSamples(), (double) c.regionStart + expectedRate, 2.0);

        // Without resampling the samples can be compared one by one, after the silence in front of
        // the region. At 48 kHz there is no sample in the input to pair with each output sample,
        // so the overall level is compared instead.
        if (juce::approximatelyEqual (expectedRate, 44100.0))
        {
            EXPECT_EQ (written.getMagnitude (0, 0, (int) c.regionStart), 0.0f);
            EXPECT_LT (maxDifference (written, 0, (int) c.regionStart, sine, 0, 0, sine.getNumSamples()), 1.0e-5f);
        }
        else
        {
            EXPECT_NEAR (written.getRMSLevel (0, 0, written.getNumSamples()), sine.getRMSLevel (0, 0, sine.getNumSamples()),
                         0.01);
        }
    }
}

TEST_F (FileExporterTest, processedAudioLongerThanAnExportBlockLandsSampleForSample)
{
    struct Case
    {
        const char* name;
        juce::int64 timelineStart;
        juce::int64 analysableStart;
    };
    // The export is written in blocks of 65536 samples; these placements cut the region at
    // other places than its own start.
    const Case cases[] = { { "at the start", 0, 0 }, { "later, off the blocks' grid", 70001, 0 }, { "head cut off", 0, 300 } };

    // 20 s at 8000 Hz are 160000 samples, which take two full blocks of 65536 and a rest of 28928.
    // The low rate keeps the files small while still crossing block borders.
    tree->rate = 8000.0;
    const auto audio = qv_test::audio::noise (8000.0, 20.0, 0.5f, 2, 7);
    play (analyse ("long take", audio, 8000.0));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& region = tree->regions.getReference (0);
        region.timelineStartSample = c.timelineStart;
        region.analysableStartSample = c.analysableStart;

        const auto target = home().getChildFile (juce::String ("out ") + c.name + ".wav");
        ASSERT_TRUE (exporter->exportProcessedAudioFileTo (target, 8000.0, {}));
        double rate = 0.0;
        const auto written = read (target, rate);
        ASSERT_EQ (written.getNumChannels(), 2);

        // Output position of the analysable's first sample. With an offset of 300 it is -300: the
        // file is 159700 samples long and starts with input sample 300, so skip is 300 and at is
        // 0. With a start of 70001 nothing is skipped and the audio begins inside the second
        // block.
        const auto first = c.timelineStart - c.analysableStart;
        ASSERT_EQ ((juce::int64) written.getNumSamples(), first + audio.getNumSamples());
        const int skip = (int) juce::jmax ((juce::int64) 0, -first);
        const int at = (int) juce::jmax ((juce::int64) 0, first);
        // With two arguments getMagnitude covers all channels, so both must be silent before the
        // region.
        EXPECT_EQ (written.getMagnitude (0, at), 0.0f);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (maxDifference (written, ch, at, audio, ch, skip, audio.getNumSamples() - skip), 1.0e-5f) << ch;
    }
}

// A file at another rate is resampled as the output reaches it; block by block, the output is
// the whole-buffer resampling of the file, placed where the region starts.
TEST_F (FileExporterTest, resampledProcessedAudioStreamsTheWholeBufferResult)
{
    struct Case
    {
        const char* name;
        double fileRate, targetRate;
        int channels, length;
        juce::int64 timelineStart, analysableStart;
        std::vector<int> blocks; // cycled
    };
    const Case cases[] = {
        { "44k1 to 48k, stereo, export blocks", 44100.0, 48000.0, 2, 150001, 0, 0, { 65536 } },
        { "48k to 44k1, mono, starting later", 48000.0, 44100.0, 1, 70001, 30011, 0, { 65536 } },
        { "96k to 48k, stereo, changing blocks", 96000.0, 48000.0, 2, 150000, 777, 0, { 1000, 65536, 17, 40000 } },
        { "head cut off", 44100.0, 48000.0, 1, 50000, 0, 3001, { 4096 } },
        { "shorter than the filter's latency", 44100.0, 48000.0, 2, 40, 5, 0, { 16 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The tree runs at the file's rate, so timelineStart counts in file samples. The regions
        // are cleared because play appends and getFirst must return this case's region.
        tree->rate = c.fileRate;
        tree->regions.clear();
        const auto audio = qv_test::audio::noise (c.fileRate, c.length / c.fileRate, 0.5f, c.channels, 11);
        // The length goes through seconds and back; this catches a rounding that would shift the
        // figures below.
        ASSERT_EQ (audio.getNumSamples(), c.length);
        const auto analysable = analyse ("take " + juce::String ((int) analysables.size()), audio, c.fileRate);
        play (analysable, c.timelineStart);
        // A copy: the offset set on it reaches the source made below but not the tree.
        auto region = tree->regions.getFirst();
        region.analysableStartSample = c.analysableStart;

        juce::AudioBuffer<float> whole;
        double fileRate = 0.0;
        // The reference is read from the same file that the source will play, not from the
        // generated buffer, so any rounding from storing the audio is in both results.
        ASSERT_TRUE (qv_dsp::loadAudioFile (analysable->getPlaybackFile(), whole, fileRate, false));
        ASSERT_EQ (fileRate, c.fileRate);
        qv_dsp::ResamplerWrapper::resampleBuffer (whole, fileRate, c.targetRate, std::nullopt);
        ASSERT_GT (whole.getNumSamples(), 0);

        // Negative when the head is cut off: 3001 samples at 44.1 kHz are about 3266 at 48 kHz,
        // and mixInto drops that part of the reference.
        const auto start = FileExporter::getOutputSampleRange (c.fileRate, c.targetRate, c.fileRate, c.length, region).getStart();
        // The 100 extra samples must stay silent, which shows that the source adds nothing past
        // its end. The lower bound of 1 keeps the buffer from being empty.
        const auto outputLength = (int) juce::jmax ((juce::int64) 1, start + whole.getNumSamples() + 100);
        juce::AudioBuffer<float> expected (c.channels, outputLength);
        expected.clear();
        FileExporter::mixInto (expected, whole, start);

        const auto source = makeProcessedAudioSource (region, c.fileRate, c.targetRate, outputLength);
        // Needs no clearing, because the loop copies a block over every position from 0 to
        // outputLength.
        juce::AudioBuffer<float> rendered (c.channels, outputLength);
        size_t index = 0;
        for (int position = 0; position < outputLength;)
        {
            // Block sizes repeat in turn and the last block is cut to what is left, so positions
            // follow each other without gap or overlap. Sizes such as 17 after 65536 make the
            // source carry its filter state across very uneven steps.
            const auto count = juce::jmin (c.blocks[index++ % c.blocks.size()], outputLength - position);
            juce::AudioBuffer<float> block (c.channels, count);
            // addTo adds to the block, so leftovers in an uncleared one would end up in the
            // result.
            block.clear();
            source->addTo (block, position);
            for (int ch = 0; ch < c.channels; ++ch)
                rendered.copyFrom (ch, position, block, ch, 0, count);
            position += count;
        }

        // Exact equality on purpose: the streamed samples must be the very same floats as the
        // reference, so even a tiny jump at a block border fails.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < outputLength; ++i)
                ASSERT_EQ (rendered.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }
}

TEST_F (FileExporterTest, overlappingRegionsFillAnExtraChannelOnce)
{
    auto ones = qv_test::audio::silence (8000.0, 0.5);
    auto twos = qv_test::audio::silence (8000.0, 0.5, 2);
    for (int i = 0; i < ones.getNumSamples(); ++i)
        ones.setSample (0, i, 0.25f);
    for (int i = 0; i < twos.getNumSamples(); ++i)
        twos.setSample (0, i, 0.125f), twos.setSample (1, i, 0.125f);

    // Each clip is 4000 samples long, so the regions cover 0 to 4000, 2000 to 6000 and 6000 to
    // 10000. The stereo one makes the file two channels wide, which leaves the mono regions with a
    // channel of their own to fill.
    tree->rate = 8000.0;
    play (analyse ("mono a", ones, 8000.0), 0);
    play (analyse ("mono b", ones, 8000.0), 2000);
    play (analyse ("stereo", twos, 8000.0), 6000);

    const auto target = home().getChildFile ("mix.wav");
    ASSERT_TRUE (exporter->exportProcessedAudioFileTo (target, 8000.0, {}));
    double rate = 0.0;
    const auto written = read (target, rate);
    ASSERT_EQ (written.getNumChannels(), 2);
    ASSERT_EQ (written.getNumSamples(), 10000);

    // In the overlap of the two mono regions both channels hold their sum, not more.
    EXPECT_NEAR (written.getSample (0, 3000), 0.5f, 1.0e-5f);
    // Sample 3000 lies in both mono regions: 0.25 + 0.25 = 0.5. Sample 1000 has only the first of
    // them and sample 8000 only the stereo clip.
    EXPECT_NEAR (written.getSample (1, 3000), 0.5f, 1.0e-5f);
    EXPECT_NEAR (written.getSample (1, 1000), 0.25f, 1.0e-5f);
    EXPECT_NEAR (written.getSample (1, 8000), 0.125f, 1.0e-5f);
}

TEST_F (FileExporterTest, filesWithoutATargetGoIntoTheExportCacheUnderTheirOwnNames)
{
    play (analyse ("take", qv_test::audio::sine (8000.0, 0.2, 300.0), 8000.0));
    tree->rate = 8000.0;

    // Within one second the time stamp is the same: each export still gets a file of its own.
    const auto first = exporter->createProcessedAudioFile ({}, {}, 8000.0);
    const auto second = exporter->createProcessedAudioFile ({}, {}, 8000.0);
    // The target's parent folder does not exist. The export is not refused but lands in the cache,
    // as if no target had been given.
    const auto missingFolder = exporter->createProcessedAudioFile ({}, home().getChildFile ("gone/out.wav"), 8000.0);

    const auto cache = qv_util::folders::getApplicationDataFolder().getChildFile ("export_cache");
    for (const auto& file : { first, second, missingFolder })
    {
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getParentDirectory(), cache);
        EXPECT_TRUE (file.getFileName().endsWith ("_processed_audio.wav")) << file.getFileName();
    }
    EXPECT_NE (first, second);
    EXPECT_NE (second, missingFolder);
    EXPECT_EQ (first.getSize(), second.getSize()) << "the second export did not append to the first";
}

TEST_F (FileExporterTest, aFailedSaveReturnsNoFileAndLeavesNoEmptyNameBehind)
{
    const auto analysable = analyse ("take", qv_test::audio::sine (8000.0, 0.2, 300.0), 8000.0);
    play (analysable);
    tree->rate = 8000.0;

    // A target that is a folder with something in it cannot be written; the folder and what
    // it holds must survive.
    const auto folderTarget = home().getChildFile ("taken.wav");
    ASSERT_TRUE (folderTarget.createDirectory());
    ASSERT_TRUE (folderTarget.getChildFile ("keep.txt").replaceWithText ("kept"));
    // Both entry points are tried on the same target, since one reports failure with an empty File
    // and the other with false.
    EXPECT_EQ (exporter->createProcessedAudioFile ({}, folderTarget, 8000.0), juce::File());
    EXPECT_FALSE (exporter->exportProcessedAudioFileTo (folderTarget, 8000.0, {}));
    EXPECT_EQ (folderTarget.getChildFile ("keep.txt").loadFileAsString(), "kept");

    // Without a processed or dry file nothing can be rendered: the name claimed in the export
    // cache is given up again instead of being left as an empty file.
    ASSERT_TRUE (analysable->getProcessedFile().deleteFile());
    ASSERT_TRUE (analysable->getDryFile().deleteFile());
    EXPECT_EQ (exporter->createProcessedAudioFile ({}, {}, 8000.0), juce::File());

    const auto cache = qv_util::folders::getApplicationDataFolder().getChildFile ("export_cache");
    // Only files directly in the cache are looked for. The attempt with the folder target ran
    // before, so this also shows that it left nothing here.
    EXPECT_TRUE (cache.findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST_F (FileExporterTest, isolatedNoiseIsDryMinusCleanedVoiceCrossFadedAcrossChunks)
{
    const double rate = 8000.0;
    const auto dry = qv_test::audio::noise (rate, 65.0, 0.3f); // three chunks
    auto analysable = analyse ("long take", dry, rate);
    play (analysable);
    tree->rate = rate;

    const auto silentTarget = home().getChildFile ("silent noise.wav");
    // With no cleaned voice there is no noise to offer, and canExportIsolatedNoise says so. A
    // direct export still succeeds and writes silence at the full length, so callers who want to
    // avoid an empty result have to ask first.
    EXPECT_FALSE (exporter->canExportIsolatedNoise());
    ASSERT_TRUE (exporter->exportIsolatedNoiseFileTo (silentTarget, rate, {}));
    double readRate = 0.0;
    const auto silent = read (silentTarget, readRate);
    EXPECT_EQ (silent.getNumSamples(), dry.getNumSamples());
    EXPECT_EQ (silent.getMagnitude (0, 0, silent.getNumSamples()), 0.0f);

    // A cleaned voice at a quarter of the dry audio leaves three quarters as noise, also where
    // neighbouring chunks overlap.
    const auto chunks = analysable->getChunks();
    ASSERT_EQ (chunks.size(), 3);
    for (const auto& chunk : chunks)
    {
        // Each chunk gets its own stretch of the dry file at a quarter of the level, so dry minus
        // cleaned is 0.75 of dry wherever one looks.
        auto cleaned = chunk->loadAudioContent (analysable->getDryFile());
        cleaned.applyGain (0.25f);
        analysable->ensureAnalysisFolder();
        const auto file = analysable->getAnalysisFolder().getChildFile ("cleaned_" + juce::String (chunk->getChunkIndex()) + ".wav");
        ASSERT_TRUE (qv_dsp::saveAudioFile (file, cleaned, rate, {}, 32));
        // The path enters the analysis cache only after the file has been saved. Once all chunks
        // have theirs, canExportIsolatedNoise turns true.
        chunk->lockAnalysisCache()->cleanedVoiceFile = file;
    }

    EXPECT_TRUE (exporter->canExportIsolatedNoise());
    const auto target = home().getChildFile ("noise.wav");
    ASSERT_TRUE (exporter->exportIsolatedNoiseFileTo (target, rate, {}));
    const auto noise = read (target, readRate);
    ASSERT_EQ (noise.getNumSamples(), dry.getNumSamples());

    float worst = 0.0f;
    int worstAt = 0;
    // The factor of 0.75 must hold through the overlaps, so the weights of two neighbouring chunks
    // have to add up to 1. Adding both at full weight would give 1.5 x dry there. The position of
    // the worst error is kept so that a failure shows whether it lies at a chunk border.
    for (int i = 0; i < noise.getNumSamples(); ++i)
    {
        const float error = std::abs (noise.getSample (0, i) - 0.75f * dry.getSample (0, i));
        if (error > worst)
            worst = error, worstAt = i;
    }
    EXPECT_LT (worst, 1.0e-4f) << "at " << (double) worstAt / rate << " s";
}

TEST_F (FileExporterTest, theEditCurveOfAPlugInModeNeedsTheHostsTempo)
{
    auto analysable = analyse ("take", qv_test::audio::sine (8000.0, 0.5, 300.0), 8000.0);
    play (analysable);

    EXPECT_EQ (exporter->createAutomationAsMidiFile(), juce::File()) << "no play-head state";
    // A fresh state carries no tempo yet, so it is refused just like a null one: seconds cannot be
    // turned into ticks without it. The metadata is then empty rather than filled with a guessed
    // tempo.
    tree->playHead = std::make_unique<qv_dsp::PlayHeadState>();
    EXPECT_EQ (exporter->createAutomationAsMidiFile(), juce::File()) << "no tempo";
    EXPECT_TRUE (FileExporter::createTempoMetadata (tree->playHead.get()).getAllKeys().isEmpty());

    // The tempo is the only thing added, so it alone makes the export work. It is written into the
    // metadata as text without decimals, 120.0 becoming "120".
    tree->playHead->bpm = 120.0;
    const auto metadata = FileExporter::createTempoMetadata (tree->playHead.get());
    EXPECT_EQ (metadata["acid stretch"], "1");
    EXPECT_EQ (metadata["acid tempo"], "120");

    const auto first = exporter->createAutomationAsMidiFile();
    const auto second = exporter->createAutomationAsMidiFile();
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_TRUE (first.getFileName().endsWith ("_edit_curve.mid"));
    EXPECT_NE (first, second) << "two exports in one second share no file";
    // Both exports come from the same state, so equal sizes show that the second did not add to
    // the first.
    EXPECT_EQ (first.getSize(), second.getSize());
}
