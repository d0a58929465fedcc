/*
 * Drives the playback manager with real WAV files in a temporary home and checks the samples it
 * adds to silent blocks. Most tests build a region with analysableOf and regionOf, then call play,
 * which moves a play head forward block by block and returns the mix. Constant signals show where
 * audio was added and at what gain, ramps show which file sample was played, and sines show breaks
 * in resampled audio. Ramps of the gain envelope are switched off wherever exact sample values
 * matter.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/playback/AnalysableRegionPlaybackManager.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>
#include <Brisquel/processor/tests/AllocationCounter.h>

#include <qv_dsp/playback/PlayHeadState.h>
#include <tests/support/TempHome.h>
#include <tests/support/TestAudio.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Owner : LyrControllerBase
{
};

class RegionPlaybackTest : public qv_test::TempHomeTest
{
protected:
    // The name is also the file name, so analysables that live side by side in one test need
    // different names. The constants used here, 0.5 and 0.125, are exact in 24 bits, which is why
    // tests can compare them with ASSERT_EQ.
    std::shared_ptr<Analysable> analysableOf (const juce::AudioBuffer<float>& audio, double rate, const juce::String& name = "dry")
    {
        const auto file = home().getChildFile (name + ".wav");
        EXPECT_TRUE (qv_test::audio::writeWav (file, audio, rate, 24));
        return Analysable::create (name, &owner, file, nullptr, {});
    }

    static juce::AudioBuffer<float> constant (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> b (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
        return b;
    }

    // Start is inclusive and end exclusive, both in timeline samples at the output rate, not in
    // file samples.
    static ActivePlaybackRegion regionOf (std::shared_ptr<Analysable> a, juce::int64 start, juce::int64 end)
    {
        ActivePlaybackRegion r;
        r.analysable = std::move (a);
        r.timelineStartSample = start;
        r.timelineEndSample = end;
        return r;
    }

    /** Plays [from, from + samples) in blocks into silence; returns what was added. */
    juce::AudioBuffer<float> play (AnalysableRegionPlaybackManager& m, juce::int64 from, int samples, int block, int channels = 2,
                                   bool playing = true)
    {
        juce::AudioBuffer<float> out (channels, samples);
        out.clear();
        qv_dsp::PlayHeadState head;
        head.isPlaying = playing;
        for (int done = 0; done < samples; done += block)
        {
            // The last block may be shorter: 80000 samples in blocks of 30 end with one of 20.
            const auto n = juce::jmin (block, samples - done);
            // A window into out at offset done, so the manager adds straight into the result.
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), channels, done, n);
            // Successive times join without a gap, which the manager needs in order to treat the
            // blocks as one resampled stream.
            head.setTimeInSamples (from + done);
            m.getNextAudioBlock (view, head, true);
        }
        return out;
    }

    Owner owner;
};
} // namespace

TEST_F (RegionPlaybackTest, blocksGetAudioOnlyInsideTheRegion)
{
    AnalysableRegionPlaybackManager m (&owner);
    m.setRampsEnabled (false);
    // The output rate equals the file's rate, so no resampler blurs the edges and each sample can
    // be compared exactly.
    m.setPlaybackSettings ({ 44100.0, 512, 2 });
    m.setPlaybackRegion (regionOf (analysableOf (constant (2, 44100, 0.5f), 44100.0), 10000, 20000));

    struct Case
    {
        const char* name;
        juce::int64 blockStart;
        int firstTouched; // -1: nothing
    };
    const Case cases[] = {
        { "ends exactly at the start", 10000 - 512, -1 },
        { "starts exactly at the end", 20000, -1 },
        { "begins before the region", 10000 - 100, 100 },
        { "inside", 15000, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = play (m, c.blockStart, 512, 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (1, i), c.firstTouched >= 0 && i >= c.firstTouched ? 0.5f : 0.0f) << i;
    }

    // the block crossing the end adds nothing beyond it
    const auto crossing = play (m, 20000 - 12, 512, 512);
    EXPECT_EQ (crossing.getSample (0, 11), 0.5f);
    EXPECT_EQ (crossing.getSample (0, 12), 0.0f);
}

TEST_F (RegionPlaybackTest, theEnvelopeFadesOver100msAtBothEdges)
{
    AnalysableRegionPlaybackManager m (&owner);
    // At 1000 Hz a ramp of 100 ms is 100 samples long, which keeps the positions below easy to
    // read.
    m.setPlaybackSettings ({ 1000.0, 64, 1 });
    m.setPlaybackRegion (regionOf (analysableOf (constant (1, 1000, 0.5f), 1000.0), 0, 200)); // exactly 2 x 100 ms

    EXPECT_EQ (m.getGainAt (-1), 0.0f);
    EXPECT_EQ (m.getGainAt (0), 0.0f);
    EXPECT_FLOAT_EQ (m.getGainAt (50), 0.5f);
    EXPECT_FLOAT_EQ (m.getGainAt (100), 1.0f);
    // Fade-in ends and fade-out begins at sample 100, so full gain is reached at that one sample
    // and both neighbours lie below it.
    EXPECT_LT (m.getGainAt (99), 1.0f);
    EXPECT_LT (m.getGainAt (101), 1.0f);
    EXPECT_EQ (m.getGainAt (200), 0.0f);

    // In 150 samples the fade-in runs to 100 while the fade-out already starts at 50. No sample is
    // clear of both ramps, so the gain must stay below 1.
    m.setPlaybackRegion (regionOf (m.getPlaybackRegion()->analysable, 0, 150));
    float highest = 0.0f;
    for (juce::int64 t = 0; t < 150; ++t)
        highest = juce::jmax (highest, m.getGainAt (t));
    EXPECT_LT (highest, 1.0f);

    m.setRampsEnabled (false);
    EXPECT_EQ (m.getGainAt (0), 1.0f);
    EXPECT_EQ (m.getGainAt (149), 1.0f);
    EXPECT_EQ (m.getGainAt (150), 0.0f);
}

TEST_F (RegionPlaybackTest, resampledPlaybackIsContinuousAcrossManySmallBlocks)
{
    struct Case
    {
        const char* name;
        double fileRate, outputRate;
        int block;
    };
    // None of these blocks matches a whole number of file samples: 32 at 48000 need 29.4, 32 at
    // 44100 need about 34.8 and 500 at 96000 need about 229.7. Rounding the file position for each
    // block would therefore be heard as jumps.
    const Case cases[] = {
        { "44100 file at 48000", 44100.0, 48000.0, 32 },
        { "48000 file at 44100", 48000.0, 44100.0, 32 },
        { "uneven blocks", 44100.0, 96000.0, 500 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnalysableRegionPlaybackManager m (&owner);
        m.setRampsEnabled (false);
        m.setPlaybackSettings ({ c.outputRate, c.block, 1 });
        const auto seconds = 3.0;
        m.setPlaybackRegion (regionOf (analysableOf (qv_test::audio::sine (c.fileRate, seconds, 100.0, 0.5f), c.fileRate),
                                       0, (juce::int64) (c.outputRate * seconds)));

        // Stops half a second before the region's end, so that the end plays no part in the
        // result.
        const auto samples = (int) (c.outputRate * 2.5);
        const auto out = play (m, 0, samples, c.block, 1);
        // A 100 Hz sine at 0.5 moves less than 0.01 per sample; a gap or an overlap jumps.
        const auto settled = (int) (c.outputRate * 0.05);
        // The steepest step of the sine is 0.5 * 2 * pi * 100 / 44100, about 0.0071, at the lowest
        // output rate used here.
        for (int i = settled; i < samples; ++i)
            ASSERT_LT (std::abs (out.getSample (0, i) - out.getSample (0, i - 1)), 0.01f) << "at " << i;
        // Silence would pass the step check above, so the level is checked too: a sine of
        // amplitude 0.5 has an RMS of about 0.354.
        EXPECT_NEAR (out.getRMSLevel (0, settled, samples - settled), 0.5f / std::sqrt (2.0f), 0.01f);
    }
}

TEST_F (RegionPlaybackTest, channelsAreSpreadAcrossTheOutput)
{
    struct Case
    {
        const char* name;
        int fileChannels, settingsChannels;
    };
    const Case cases[] = { { "mono settings, stereo output", 2, 1 }, { "stereo settings, mono file", 1, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnalysableRegionPlaybackManager m (&owner);
        m.setRampsEnabled (false);
        m.setPlaybackSettings ({ 44100.0, 256, c.settingsChannels });
        auto audio = constant (c.fileChannels, 4410, 0.5f);
        m.setPlaybackRegion (regionOf (analysableOf (audio, 44100.0), 0, 4410));
        const auto out = play (m, 0, 1024, 256, 2);
        // Sample 700 lies in the third block of 256, well inside the 4410 samples of the region.
        // Both outputs must carry the signal, whichever side is mono.
        EXPECT_EQ (out.getSample (0, 700), 0.5f);
        EXPECT_EQ (out.getSample (1, 700), 0.5f);
    }
}

TEST_F (RegionPlaybackTest, aStoppedPlayHeadAddsNothingButTheNextStartPlaysFromThere)
{
    AnalysableRegionPlaybackManager m (&owner);
    m.setRampsEnabled (false);
    m.setPlaybackSettings ({ 44100.0, 512, 1 });
    // Each sample's value tells its file position. Neighbours differ by 1/65536, about 0.000015,
    // which is more than the tolerance below, so a start that is off by one sample fails.
    juce::AudioBuffer<float> ramp (1, 44100);
    for (int i = 0; i < 44100; ++i)
        ramp.setSample (0, i, (float) i / 65536.0f);
    m.setPlaybackRegion (regionOf (analysableOf (ramp, 44100.0), 0, 44100));

    // The stopped block must stay silent and must not move the position from which the playing
    // block then starts.
    EXPECT_EQ (play (m, 20000, 512, 512, 1, false).getMagnitude (0, 512), 0.0f);
    const auto out = play (m, 20000, 512, 512, 1, true);
    EXPECT_NEAR (out.getSample (0, 0), 20000.0f / 65536.0f, 1e-5f);
}

TEST_F (RegionPlaybackTest, aRegionWithoutReadableAudioNeverPlaysThePreviousAnalysable)
{
    AnalysableRegionPlaybackManager m (&owner);
    m.setRampsEnabled (false);
    m.setPlaybackSettings ({ 44100.0, 512, 1 });
    m.setPlaybackRegion (regionOf (analysableOf (constant (1, 44100, 0.5f), 44100.0), 0, 44100));
    // Proves that the first region really plays; without this the silence checked below would mean
    // nothing.
    ASSERT_EQ (play (m, 0, 512, 512, 1).getSample (0, 100), 0.5f);

    // This file is never written, so there is no audio to make a reader from. The manager must
    // have dropped the previous reader by then.
    auto missing = Analysable::create ("missing", &owner, home().getChildFile ("none.wav"), nullptr, {});
    m.setPlaybackRegion (regionOf (missing, 0, 44100));
    EXPECT_EQ (play (m, 0, 512, 512, 1).getMagnitude (0, 512), 0.0f);
    EXPECT_FALSE (m.isPrepared());
}

TEST_F (RegionPlaybackTest, unusableSettingsPrepareNothing)
{
    struct Case
    {
        const char* name;
        AnalysableRegionPlaybackManager::Settings settings;
    };
    const Case cases[] = {
        { "no sample rate", { 0.0, 512, 2 } },
        { "no block size while resampling", { 48000.0, 0, 2 } },
        { "no channels while resampling", { 48000.0, 512, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnalysableRegionPlaybackManager m (&owner);
        // The region is set before the settings here, the reverse of the other tests. This first
        // call cannot prepare anything because the sample rate is still 0, so the result depends
        // on the settings call that follows.
        m.setPlaybackRegion (regionOf (analysableOf (constant (1, 4410, 0.5f), 44100.0), 0, 4410));
        m.setPlaybackSettings (c.settings);
        EXPECT_FALSE (m.isPrepared());
        EXPECT_EQ (play (m, 0, 512, 512, 1).getMagnitude (0, 512), 0.0f);
    }
}

TEST_F (RegionPlaybackTest, blocksNeitherAllocateWhilePlaying)
{
    AnalysableRegionPlaybackManager m (&owner);
    // 48000 against a 44100 file takes the resampling path, and the envelope stays on, so both are
    // covered by the count.
    m.setPlaybackSettings ({ 48000.0, 512, 2 });
    m.setPlaybackRegion (regionOf (analysableOf (qv_test::audio::sine (44100.0, 2.0, 200.0, 0.5f, 2), 44100.0), 0, 96000));
    juce::AudioBuffer<float> block (2, 512);
    qv_dsp::PlayHeadState head;
    head.isPlaying = true;
    std::size_t allocations = 0;
    // The last block starts at 89600 and ends at 90112, inside the region of 96000 samples, so
    // every block really has audio to add.
    for (juce::int64 t = 0; t < 90000; t += 512)
    {
        block.clear();
        head.setTimeInSamples (t);
        // Created after the block has been cleared and the time set, so that the count covers the
        // manager's work. The failure message below may allocate, but the sum has been taken by
        // then.
        const qv_test::ScopedNoAllocation counter;
        m.getNextAudioBlock (block, head, true);
        allocations += counter.getCount();
        if (counter.getCount() > 0)
            ADD_FAILURE() << "allocation at " << t;
    }
    EXPECT_EQ (allocations, 0u);
}

TEST_F (RegionPlaybackTest, playbackAtTheFilesRateMatchesTheFileSampleForSample)
{
    AnalysableRegionPlaybackManager m (&owner);
    m.setRampsEnabled (false);
    m.setPlaybackSettings ({ 44100.0, 30, 1 });
    juce::AudioBuffer<float> ramp (1, 80000);
    // The ramp peaks at 79999/131072, about 0.61, and so stays within the range of the file
    // format.
    for (int i = 0; i < 80000; ++i)
        ramp.setSample (0, i, (float) i / 131072.0f);
    m.setPlaybackRegion (regionOf (analysableOf (ramp, 44100.0), 0, 80000));

    const auto out = play (m, 0, 80000, 30, 1);
    for (int i = 0; i < 80000; ++i)
        ASSERT_NEAR (out.getSample (0, i), (float) i / 131072.0f, 1e-5f) << i;
}

TEST_F (RegionPlaybackTest, aRewrittenChunkOfTheRegionsAnalysableIsHeardAndOthersAreIgnored)
{
    AnalysableRegionPlaybackManager m (&owner);
    m.setRampsEnabled (false);
    m.setPlaybackSettings ({ 44100.0, 512, 1 });
    auto played = analysableOf (constant (1, 44100, 0.5f), 44100.0, "played");
    auto other = analysableOf (constant (1, 44100, 0.5f), 44100.0, "other");
    m.setPlaybackRegion (regionOf (played, 0, 44100));
    ASSERT_EQ (play (m, 0, 512, 512, 1).getSample (0, 10), 0.5f);
    ASSERT_FALSE (played->getChunks().isEmpty());
    ASSERT_FALSE (other->getChunks().isEmpty());

    // The scheduler has written processed audio into the file (after the first copy of the dry audio).
    for (int i = 0; i < 200 && played->processedFileCopyPending.load(); ++i)
        juce::Thread::sleep (10);
    // The copier is stopped and the file lock taken before the test writes, so that the two do not
    // write the processed file at the same time.
    played->stopProcessedFileCopier();
    {
        const juce::ScopedLock sl (played->processedFileLock);
        ASSERT_TRUE (qv_test::audio::writeWav (played->getProcessedFile(), constant (1, 44100, 0.125f), 44100.0, 24));
    }
    m.chunkAudioContentChanged (other->getChunks().getFirst());
    // Gives a wrongly triggered reload time to show itself; the old value must still be heard
    // afterwards, although the file already holds 0.125.
    juce::Thread::sleep (200);
    EXPECT_EQ (play (m, 0, 512, 512, 1).getSample (0, 10), 0.5f);

    m.chunkAudioContentChanged (played->getChunks().getFirst());
    // The read-ahead keeps serving its blocks until its thread has read them again.
    auto heard = 0.0f;
    // Plays the same block again after each wait of 10 ms, up to 200 times, and ends as soon as
    // the new value is heard.
    for (int i = 0; i < 200 && heard != 0.125f; ++i, juce::Thread::sleep (10))
        heard = play (m, 0, 512, 512, 1).getSample (0, 10);
    EXPECT_EQ (heard, 0.125f);
}
