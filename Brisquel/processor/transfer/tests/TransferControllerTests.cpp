/*
 * Drives TransferController through simulated playback and checks what it records, plays back,
 * stores, restores, relocates and copies. A small host pushes constant-level blocks through the
 * controller, so a sample's value tells whether the host's signal (often 1.0), the recording
 * (0.25) or filled silence (0.0) was heard. A recording becomes an analysable once the host has
 * stopped or jumped and the message thread has had its turn, so tests pump messages before they
 * look at regions. The later tests repeat the round trip through the complete AudioProcessor and
 * its stored state.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/transfer/TransferController.h>
#include <Brisquel/processor/tests/AllocationCounter.h>
#include <Brisquel/processor/transfer/tests/TransferRecording.h>

#include <proto/brisquel_state.pb.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/qv_util.h>
#include <tests/support/SmallDisk.h>
#include <tests/support/TempHome.h>
#include <tests/support/TestAudio.h>
#include <tests/support/TestEnvironment.h>
#include <tests/support/WireBytes.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
// 44100 is not a multiple of this, so a second of audio ends in a short block: 86 blocks make
// 44032 samples and the last one holds 68. Recordings and regions must therefore be exact to the
// sample and not to the block.
constexpr int blockSize = 512;

/** A host that plays the controller block by block with a constant input level. */
struct SimulatedHost
{
    // The strict rule is the default so that a jump ends the recording whatever program runs the
    // tests; detect would ask JUCE for the host.
    explicit SimulatedHost (double rate = 44100.0, TransferController::HostJumpRule rule = TransferController::HostJumpRule::strict,
                            int channels = 2)
        : sampleRate (rate), numChannels (channels),
          controller (std::make_shared<TransferController> (rule)),
          playHead (std::make_shared<qv_dsp::PlayHeadState>())
    {
        // The first preparation arms the recorder, so a host built here is already waiting to
        // record. Tests that need a controller before its preparation build a TransferController
        // directly.
        controller->prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
    }

    /** Plays from `from` for `samples` samples; the returned audio is what the host hears. */
    juce::AudioBuffer<float> play (juce::int64 from, juce::int64 samples, float input, int channels = -1)
    {
        // A channel count other than the prepared one is how a test hands over a block that the
        // recorder cannot take; -1 keeps the prepared count.
        const auto ch = channels < 0 ? numChannels : channels;
        juce::AudioBuffer<float> heard (ch, (int) samples);
        juce::AudioBuffer<float> block (ch, blockSize);
        playHead->isPlaying = true;
        for (juce::int64 done = 0; done < samples; done += blockSize)
        {
            const auto n = (int) juce::jmin ((juce::int64) blockSize, samples - done);
            // The last block may be shorter. The final argument keeps the allocated memory when
            // the block shrinks, and the contents may be left undefined because the fill that
            // follows writes every sample of it.
            block.setSize (ch, n, false, false, true);
            for (int c = 0; c < ch; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), input, n);
            // The position belongs to the first sample of the block and must be set before
            // process(), which compares it with where the previous block ended. A second play()
            // that begins elsewhere is therefore a play head jump.
            playHead->setTimeInSamples (from + done);
            controller->process (block, playHead, true);
            // process() works in place, so what the host hears can be copied only after the call.
            for (int c = 0; c < ch; ++c)
                heard.copyFrom (c, (int) done, block, c, 0, n);
        }
        return heard;
    }

    /** The host stops: one block without playing, then the message thread's turn. */
    void stop (juce::int64 at)
    {
        // The controller learns of the stop from a block whose play head is not playing. The
        // position passed in is the one after the last played sample, so the stop does not look
        // like a jump as well.
        playHead->isPlaying = false;
        juce::AudioBuffer<float> block (numChannels, blockSize);
        block.clear();
        playHead->setTimeInSamples (at);
        controller->process (block, playHead, true);
        deliverMessages();
    }

    // The audio thread only requests the end of a recording; the message thread carries it out.
    // This waits up to 50 turns of 20 ms, about a second, and leaves the loop as soon as the
    // recording has ended. A recording that is meant to go on uses up the whole second, which
    // gives a wrongly requested stop time to show.
    void deliverMessages()
    {
        for (int i = 0; i < 50 && controller->isRecording(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // One more turn delivers messages that were posted while the recording was being ended.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // Gives -1 both for no region and for more than one, so a comparison with a real start also
    // proves that exactly one region exists.
    juce::int64 regionStart() const
    {
        const auto regions = controller->getActivePlaybackRegions();
        return regions.size() == 1 ? regions[0].timelineStartSample : -1;
    }

    // Counted in samples at the host's rate, not at the dry file's; -1 has the same meaning as for
    // the start.
    juce::int64 regionLength() const
    {
        const auto regions = controller->getActivePlaybackRegions();
        return regions.size() == 1 ? regions[0].timelineEndSample - regions[0].timelineStartSample : -1;
    }

    double sampleRate;
    int numChannels;
    std::shared_ptr<TransferController> controller;
    std::shared_ptr<qv_dsp::PlayHeadState> playHead;
};

class TransferControllerTest : public qv_test::TempHomeTest
{
};
} // namespace

// Time before zero is played but not recorded: the region begins at timeline zero at the earliest.
// With a start of -100 the first block covers -100 to 411, so recording has to begin 100 samples
// into that block.
TEST_F (TransferControllerTest, recordsFromTheHostsStartAndPlacesTheRegionThere)
{
    struct Case
    {
        const char* name;
        juce::int64 hostStart;
        juce::int64 playedSamples;
        juce::int64 expectedStart;
    };
    // In the first case 66150 samples are played from -22050, which leaves 44100 from zero on. The
    // last case lies above 2147483647, where a position kept in 32 bits would wrap.
    const Case cases[] = {
        { "half a second of pre-roll", -22050, 22050 + 44100, 0 },
        { "pre-roll ending inside a block", -100, 44100, 0 },
        { "from bar 5", 441000, 44100, 441000 },
        { "beyond 32-bit positions", (juce::int64) std::numeric_limits<juce::int32>::max() + 1000, 44100,
          (juce::int64) std::numeric_limits<juce::int32>::max() + 1000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedHost host;
        ASSERT_TRUE (host.controller->isRecording()); // the first preparation arms it
        // Armed is not the same as started: the start stays unset until a playing block reaches a
        // position that can be recorded.
        EXPECT_FALSE (host.controller->hasRecordingStart());

        const auto heard = host.play (c.hostStart, c.playedSamples, 0.25f);
        EXPECT_EQ (heard.getSample (0, heard.getNumSamples() - 1), 0.25f); // armed: the host's signal passes
        EXPECT_EQ (host.controller->getRecordingStartSample(), c.expectedStart);

        host.stop (c.hostStart + c.playedSamples);
        ASSERT_FALSE (host.controller->isRecording());
        ASSERT_NE (host.controller->getAnalysable(), nullptr);
        EXPECT_EQ (host.regionStart(), c.expectedStart);
        // For the pre-roll that ends inside a block this is -100 + 44100 - 0 = 44000 samples; the
        // 100 samples before zero are missing from the region.
        EXPECT_EQ (host.regionLength(), c.hostStart + c.playedSamples - c.expectedStart);
        EXPECT_TRUE (host.controller->getDryFile().existsAsFile());
    }
}

// Without positions there is nothing to compare, so consecutive blocks must not count as jumps.
// The recording has a start, yet no time for it: hasRecordingStart() is true while
// getRecordingStartSeconds() is empty, and callers must keep the two apart.
TEST_F (TransferControllerTest, aHostWithoutPositionsRecordsContinuouslyWithoutAStartTime)
{
    SimulatedHost host;
    juce::AudioBuffer<float> block (2, blockSize);
    host.playHead->isPlaying = true;
    host.playHead->setTimeInSamples (std::nullopt);
    for (int i = 0; i < 40; ++i)
    {
        block.clear();
        host.controller->process (block, host.playHead, true);
    }
    // Gives a stop that was requested by mistake the chance to take effect before the recording is
    // checked.
    host.deliverMessages();
    EXPECT_TRUE (host.controller->isRecording());
    EXPECT_TRUE (host.controller->hasRecordingStart());
    EXPECT_FALSE (host.controller->getRecordingStartSeconds().has_value());
    // 40 blocks of 512 are 20480 samples, about 0.464 seconds at 44100 Hz.
    EXPECT_NEAR (host.controller->getRecordedSeconds(), 40.0 * blockSize / 44100.0, 1e-9);
}

// Two lengths are in play here. 96000 samples at 48000 Hz last two seconds, which the dry file
// holds as 88200 samples at 44100 Hz, while the region stays in host samples: start 96000, length
// 96000. The tolerance of two samples leaves room for rounding in the conversion.
TEST_F (TransferControllerTest, aRecordingAtAnotherRateBecomesA44100HzDryFileCoveringTheRecordedSpan)
{
    SimulatedHost host (48000.0);
    host.play (96000, 48000 * 2, 0.25f);
    host.stop (96000 + 96000);

    double rate = 0.0;
    const auto dry = qv_test::audio::readFile (host.controller->getDryFile(), &rate);
    EXPECT_EQ (rate, 44100.0);
    EXPECT_NEAR (dry.getNumSamples(), 88200, 2);
    EXPECT_EQ (host.regionStart(), 96000);
    EXPECT_NEAR ((double) host.regionLength(), 96000.0, 2.0);
}

// After the first second the next block is expected at 44100, and the jump is added to that. The
// strict rule ends the recording in either direction; the filling rule accepts forward jumps up to
// maxFilledJumpSeconds, so the one of 60 seconds ends it as well.
TEST_F (TransferControllerTest, playHeadJumpsEndOrFillTheRecordingByHost)
{
    using Rule = TransferController::HostJumpRule;
    struct Case
    {
        const char* name;
        Rule rule;
        juce::int64 jump; // from where the next block was expected
        bool keepsRecording;
    };
    const Case cases[] = {
        { "forward jump, most hosts", Rule::strict, 512, false },
        { "backward jump, most hosts", Rule::strict, -4096, false },
        { "forward jump, filling host", Rule::forwardFilled, 512, true },
        { "backward jump, filling host", Rule::forwardFilled, -512, false },
        { "forward jump too long to fill", Rule::forwardFilled, 44100 * 60, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedHost host (44100.0, c.rule);
        host.play (0, 44100, 0.25f);
        host.play (44100 + c.jump, 4096, 0.25f);
        host.deliverMessages();

        EXPECT_EQ (host.controller->isRecording(), c.keepsRecording);
        if (c.keepsRecording)
        {
            host.stop (44100 + c.jump + 4096);
            // For the jump of 512 this is 44100 + 512 + 4096 = 48708 samples. Without the silence,
            // what follows the gap would sit 512 samples too early against the host's timeline.
            EXPECT_EQ (host.regionLength(), 44100 + c.jump + 4096); // the gap is silence
            const auto dry = qv_test::audio::readFile (host.controller->getDryFile());
            // Sample 44110 lies inside the gap and is silent; sample 44622 is ten samples past it
            // and carries the input again.
            EXPECT_EQ (dry.getSample (0, 44100 + 10), 0.0f);
            EXPECT_NEAR (dry.getSample (0, 44100 + (int) c.jump + 10), 0.25f, 1e-3f);
        }
        else
        {
            // what was recorded before the jump becomes the analysable
            EXPECT_EQ (host.regionStart(), 0);
            // The block that reveals the jump is not part of the recording, so the region ends
            // exactly where the continuous playback did.
            EXPECT_EQ (host.regionLength(), 44100);
        }
    }
}

// The fade lasts 4410 samples at 44100 Hz. Half way, at 2205, the host's 1.0 and the recording's
// 0.25 mix to 0.625. Playback stops at 88200, well before the region's end at 132300, so the fade
// back to the host is not reached here.
TEST_F (TransferControllerTest, playingAcrossTheRegionFadesFromTheHostToTheProcessedAudioOver100ms)
{
    SimulatedHost host;
    const juce::int64 start = 44100;
    host.play (start, 44100 * 2, 0.25f);
    host.stop (start + 88200);
    ASSERT_EQ (host.regionStart(), start);

    // The host now plays other audio from before the region into it.
    const auto heard = host.play (0, 44100 * 2, 1.0f);
    const auto at = [&heard] (juce::int64 t) { return heard.getSample (1, (int) t); };
    EXPECT_EQ (at (start - 1), 1.0f);
    EXPECT_NEAR (at (start + 2205), 0.5f * 1.0f + 0.5f * 0.25f, 0.01f); // half way through the fade
    EXPECT_NEAR (at (start + 4410 + blockSize + 10), 0.25f, 2e-3f);     // processed audio only
    EXPECT_NEAR (at (88199), 0.25f, 2e-3f);

    // Looks for clicks, above all at block borders, where a fade that restarts or loses its place
    // would show as a step. An even fade from 1.0 to 0.25 over 4410 samples moves by about 0.00017
    // per sample, far below the limit of 0.01.
    for (int i = 1; i < heard.getNumSamples(); ++i)
        ASSERT_LT (std::abs (heard.getSample (0, i) - heard.getSample (0, i - 1)), 0.01f) << "jump at " << i;
}

// The loop passes through the host's signal, the region from 22050 to 66150 and the host's signal
// again, so allocations are counted for entering and leaving the region too, not just for steady
// playback.
TEST_F (TransferControllerTest, playbackOfARecordingNeitherAllocatesNorChangesOutsideTheRegion)
{
    SimulatedHost host;
    host.play (22050, 44100, 0.25f);
    host.stop (22050 + 44100);

    juce::AudioBuffer<float> block (2, blockSize);
    host.playHead->isPlaying = true;
    std::size_t allocations = 0;
    for (juce::int64 t = 0; t < 88200; t += blockSize)
    {
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 1.0f, blockSize);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 1.0f, blockSize);
        host.playHead->setTimeInSamples (t);
        {
            // The counter lives just around process(), so allocations made by the test and by its
            // assertions are not charged to the controller.
            const qv_test::ScopedNoAllocation counter;
            host.controller->process (block, host.playHead, true);
            allocations += counter.getCount();
        }
        // Only blocks that lie wholly outside the region are checked. The block at 21504 ends at
        // 22016 and must be untouched, while the one at 22016 already reaches into the region and
        // is skipped.
        if (t + blockSize <= 22050 || t >= 22050 + 44100)
            ASSERT_EQ (block.getSample (0, blockSize - 1), 1.0f) << t;
    }
    EXPECT_EQ (allocations, 0u);
}

// Losing a block must not lose the take: the recording ends, the loss is reported, and the 44100
// samples written before the refused block still become a region.
TEST_F (TransferControllerTest, aBlockTheRecorderCannotTakeEndsTheRecordingAndIsReported)
{
    SimulatedHost host;
    host.play (0, 44100, 0.25f);
    host.play (44100, blockSize, 0.25f, 1); // a block with fewer channels than prepared
    host.deliverMessages();

    EXPECT_FALSE (host.controller->isRecording());
    EXPECT_TRUE (host.controller->didLoseRecordedAudio());
    EXPECT_EQ (host.regionLength(), 44100); // what came before is kept
}

TEST_F (TransferControllerTest, stateWithItsRecordingIsStoredAndRestored)
{
    SimulatedHost host;
    host.play (44100, 44100, 0.25f);
    host.stop (88200);

    brisquel::TransferControllerState state;
    host.controller->toProto (state);
    EXPECT_EQ (state.analysable_start_sample(), 44100);
    EXPECT_EQ (juce::String (state.cache_folder()), host.controller->getCacheFolder().getFullPathName());
    ASSERT_TRUE (state.has_analysable_state());

    // This controller was armed by its preparation before the state arrives, so fromProto() must
    // also end that recording. Otherwise the next playback would record over the restored session
    // instead of playing it.
    SimulatedHost restored;
    restored.controller->fromProto (state);
    EXPECT_FALSE (restored.controller->isRecording());
    EXPECT_EQ (restored.controller->getCacheFolder(), host.controller->getCacheFolder());
    EXPECT_EQ (restored.regionStart(), 44100);
    EXPECT_EQ (restored.regionLength(), 44100);
    EXPECT_TRUE (restored.controller->areCacheFilesPresent());

    const auto heard = restored.play (44100, 44100, 1.0f);
    // Sample 22050 lies in the middle of the region, clear of the 4410-sample fades at both edges,
    // so it must be the recording alone although the host sends 1.0.
    EXPECT_NEAR (heard.getSample (0, 22050), 0.25f, 2e-3f);

    // the older stream form carries the same
    juce::MemoryOutputStream older;
    host.controller->serialise (older);
    SimulatedHost fromOlder;
    // The last argument makes the stream read from the memory of `older` without copying it, so
    // `older` has to stay alive and unchanged until deserialise() returns.
    juce::MemoryInputStream in (older.getData(), older.getDataSize(), false);
    fromOlder.controller->deserialise (in);
    EXPECT_FALSE (fromOlder.controller->isRecording());
    EXPECT_EQ (fromOlder.regionStart(), 44100);
    EXPECT_EQ (fromOlder.regionLength(), 44100);
}

// Here the state comes before the preparation, the other order to the restore test above. A state
// without an analysable must not count as a restored recording, or a new instance would not arm
// itself.
TEST_F (TransferControllerTest, aStateWithoutAnalysableLeavesAFreshControllerRecordingAtItsFirstPreparation)
{
    TransferController controller (TransferController::HostJumpRule::strict);
    controller.fromProto (brisquel::TransferControllerState {});
    controller.prepare ({ 44100.0, (juce::uint32) blockSize, 2 });
    EXPECT_TRUE (controller.isRecording());
}

// Two kinds of refusal are kept apart. A folder that may not be named rejects the whole state and
// leaves the controller with the folder it had; a negative start is dropped to -1 while the
// recording itself is still restored.
TEST_F (TransferControllerTest, storedValuesOutsideWhatTheStateMayHoldAreRefused)
{
    SimulatedHost host;
    host.play (0, 44100, 0.25f);
    host.stop (44100);
    brisquel::TransferControllerState good;
    host.controller->toProto (good);

    struct Case
    {
        const char* name;
        std::function<void (brisquel::TransferControllerState&)> change;
        bool restored;
        juce::int64 expectedStart;
    };
    // The climbing path begins with the text of a valid folder inside the transfer cache and
    // resolves to a place above it, so comparing the beginnings of the paths would not be enough.
    // The folder under /tmp has a fitting name but does not exist, and a name alone is accepted
    // only for an existing folder.
    const Case cases[] = {
        { "a folder outside the transfer cache", [] (auto& s) { s.set_cache_folder ("/tmp"); }, false, -1 },
        { "a folder climbing out of it",
          [] (auto& s) { s.set_cache_folder (s.cache_folder() + "/../../../.."); }, false, -1 },
        { "a relative folder", [] (auto& s) { s.set_cache_folder ("transfer_x"); }, false, -1 },
        { "a missing folder named like a transfer folder elsewhere",
          [] (auto& s) { s.set_cache_folder ("/tmp/transfer_abcdefghijklmnop"); }, false, -1 },
        { "the transfer cache itself",
          [] (auto& s) { s.set_cache_folder (qv_util::folders::getTransferCacheFolder().getFullPathName().toStdString()); }, false, -1 },
        { "a home folder of a user that does not exist",
          [] (auto& s) { s.set_cache_folder ("~nosuchuser/transfer_abcdefghijklmnop"); }, false, -1 },
        { "a negative start", [] (auto& s) { s.set_analysable_start_sample (-5); }, true, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = good;
        c.change (state);
        // Left unprepared, so that the controller's own folder and its unset start are known
        // before the state is applied.
        TransferController restored (TransferController::HostJumpRule::strict);
        const auto ownFolder = restored.getCacheFolder();
        restored.fromProto (state);
        EXPECT_EQ (restored.getAnalysable() != nullptr, c.restored);
        if (! c.restored)
            EXPECT_EQ (restored.getCacheFolder(), ownFolder);
        EXPECT_EQ (restored.getAnalysableStartSample(), c.expectedStart);
    }
}

// The controller counts in 64 bits, but the stored field cannot hold 2147483657. Storing -1 for an
// unknown start is the rule; a wrapped number would place the region somewhere else on reopening.
TEST_F (TransferControllerTest, aStartBeyondTheStoredFieldIsNotStored)
{
    SimulatedHost host;
    const auto start = (juce::int64) std::numeric_limits<juce::int32>::max() + 10;
    host.play (start, 44100, 0.25f);
    host.stop (start + 44100);
    ASSERT_EQ (host.regionStart(), start);

    brisquel::TransferControllerState state;
    host.controller->toProto (state);
    EXPECT_EQ (state.analysable_start_sample(), -1);
}

//==============================================================================
namespace
{
/** A node under the controller that counts the controller's announcements. */
struct Announcements : PluginModelObject
{
    // Joining the model tree under the controller is what makes the announcements arrive here.
    // Tests create it after the state has been restored, so the counts start with the action under
    // test.
    explicit Announcements (PluginModelObject* parent) : PluginModelObject (parent) {}
    void transferStateChanged() override { ++transferState; }
    void analysablePlaybackRegionChanged() override { ++region; }
    int transferState = 0;
    int region = 0;
};

/** One second recorded from timeline sample 44100, and the state that names its folder. */
brisquel::TransferControllerState recordOneSecond (SimulatedHost& host)
{
    // The region runs from 44100 to 88200. The caller's host keeps the recording, so the folder
    // named in the returned state exists until a test moves it.
    host.play (44100, 44100, 0.25f);
    host.stop (88200);
    brisquel::TransferControllerState state;
    host.controller->toProto (state);
    return state;
}

/** What the test's own logger wrote; controllers log through the living process logger. */
juce::String logText()
{
    // The file belongs to the logger that a test creates as "TransferTest". A test that reads the
    // log has to create that logger first and keep it alive, and the flush brings pending lines to
    // the file before it is read.
    qv_util::flushLog();
    return qv_util::getLogFolder().getChildFile ("TransferTest.log").loadFileAsString();
}
} // namespace

// The stored state goes on naming the original place in each case, while the folder itself travels
// from one case's location to the next. The cases therefore depend on their order, and `current`
// tracks where the folder is now.
TEST_F (TransferControllerTest, aMovedTransferFolderIsFoundBelowTheChosenFolderAndPlaysAgain)
{
    SimulatedHost recorded;
    const auto state = recordOneSecond (recorded);
    const auto original = recorded.controller->getCacheFolder();

    struct Case
    {
        const char* name;
        juce::File searchRoot;
        juce::String movedTo; // below the search root
    };
    const Case cases[] = {
        { "moved out of the product's folders", home().getChildFile ("Backup"), "2024/sessions" },
        { "the chosen folder is the transfer folder itself", home().getChildFile ("Backup2/" + original.getFileName()), "" },
        { "moved within the transfer cache", qv_util::folders::getTransferCacheFolder().getChildFile ("kept"), "old" },
    };
    auto current = original;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An empty `movedTo` makes the search root the transfer folder itself, which the search
        // must recognise as well as one lying deeper below.
        const auto moved = c.movedTo.isEmpty() ? c.searchRoot : c.searchRoot.getChildFile (c.movedTo).getChildFile (original.getFileName());
        ASSERT_TRUE (moved.getParentDirectory().createDirectory());
        ASSERT_TRUE (current.moveFileTo (moved));
        current = moved;

        SimulatedHost restored;
        // The named folder is missing, yet the state is accepted because its path lies inside the
        // transfer cache. The analysable has to exist without its files, or there would be nothing
        // to attach a found folder to.
        restored.controller->fromProto (state);
        ASSERT_NE (restored.controller->getAnalysable(), nullptr);
        EXPECT_FALSE (restored.controller->areCacheFilesPresent());
        Announcements heard (restored.controller.get());

        restored.controller->locateCacheFolderIn (c.searchRoot);
        EXPECT_EQ (heard.transferState, 1); // the search has begun
        // The search announces itself twice, at once when it begins and again when its result has
        // been taken over. Waiting for the second count is what makes the following checks valid.
        ASSERT_TRUE (qv_test::waitFor ([&] { return heard.transferState == 2; }));
        EXPECT_FALSE (restored.controller->isLocatingCacheFolder());

        EXPECT_EQ (restored.controller->getCacheFolder(), moved);
        EXPECT_EQ (restored.controller->getAnalysable()->getDryFile(), moved.getChildFile ("dry.wav"));
        EXPECT_TRUE (restored.controller->areCacheFilesPresent());
        EXPECT_EQ (heard.region, 1);
        const auto& region = restored.controller->getPlaybackManager().getPlaybackRegion();
        ASSERT_TRUE (region.has_value());
        EXPECT_EQ (region->timelineStartSample, 44100);
        EXPECT_EQ (region->timelineEndSample, 88200);
        const auto played = restored.play (44100, 44100, 1.0f);
        EXPECT_NEAR (played.getSample (0, 22050), 0.25f, 2e-3f);

        // A project saved now names the found folder and opens with it.
        brisquel::TransferControllerState saved;
        restored.controller->toProto (saved);
        EXPECT_EQ (juce::String (saved.cache_folder()), moved.getFullPathName());
        SimulatedHost reopened;
        // In the first two cases the saved folder is outside the transfer cache. It is accepted
        // because it exists and is named like a transfer folder.
        reopened.controller->fromProto (saved);
        ASSERT_NE (reopened.controller->getAnalysable(), nullptr);
        EXPECT_EQ (reopened.controller->getCacheFolder(), moved);
        EXPECT_TRUE (reopened.controller->areCacheFilesPresent());
        EXPECT_EQ (reopened.regionStart(), 44100);
    }
}

TEST_F (TransferControllerTest, aSearchThatFindsNothingOrOutlivesItsControllerChangesNothing)
{
    SimulatedHost host;
    recordOneSecond (host);
    const auto folder = host.controller->getCacheFolder();
    const auto root = home().getChildFile ("Elsewhere");
    ASSERT_TRUE (root.getChildFile ("a/b/c").createDirectory());
    // A decoy: the entry has the right name but is a file, so a search that compares names without
    // asking for a directory would take it.
    ASSERT_TRUE (root.getChildFile ("a/" + folder.getFileName()).replaceWithText ("a file of that name is no match"));

    Announcements heard (host.controller.get());
    host.controller->locateCacheFolderIn (root);
    // The closing announcement comes even when nothing was found, so that listeners can leave
    // their searching state; the region is not announced because it did not change.
    ASSERT_TRUE (qv_test::waitFor ([&] { return heard.transferState == 2; }));
    EXPECT_EQ (host.controller->getCacheFolder(), folder);
    EXPECT_EQ (host.controller->getAnalysable()->getDryFile(), folder.getChildFile ("dry.wav"));
    EXPECT_EQ (heard.region, 0);
    EXPECT_TRUE (host.controller->areCacheFilesPresent());

    // The controller goes while its search may still run: whatever the search finds goes nowhere.
    {
        TransferController leaving (TransferController::HostJumpRule::strict);
        leaving.locateCacheFolderIn (qv_util::folders::getTransferCacheFolder());
    }
    // The controller is gone by now. Running the message loop gives a late search result the
    // chance to arrive, where it must reach neither the destroyed controller nor the one still
    // alive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (host.controller->getCacheFolder(), folder);
}

// Taking the folder and taking its dry file are separate decisions. The folder becomes the
// controller's in each case, but the analysable is pointed at the new dry file only when that file
// matches the recording: stereo, 44100 Hz, 44100 samples.
TEST_F (TransferControllerTest, aFoundFolderIsTakenAndOnlyADryFileThatMatchesTheRecordingIsPlayed)
{
    const auto logger = qv_util::Logger::create ("TransferTest");
    SimulatedHost recorded;
    const auto state = recordOneSecond (recorded);
    const auto name = recorded.controller->getCacheFolder().getFileName();
    const auto dryOf = [] (const juce::File& folder) { return folder.getChildFile ("dry.wav"); };
    // The duration is derived from the sample count, so 44000 samples at 44100 Hz give a file 100
    // samples short. The case at 48000 Hz keeps the count of 44100, which leaves the rate as its
    // sole difference.
    const auto wav = [&] (const juce::File& folder, double rate, int channels, int samples)
    {
        return folder.createDirectory().wasOk()
               && qv_test::audio::writeWav (dryOf (folder), qv_test::audio::silence (rate, samples / rate, channels), rate, 16);
    };

    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        bool withAnalysable;
        const char* logged; // empty: taken
    };
    const Case cases[] = {
        { "the recording's own dry file", [&] (const juce::File& f) { return recorded.controller->getCacheFolder().copyDirectoryTo (f); },
          true, "" },
        { "no dry file", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, true,
          "TransferController - Located cache folder, but it does not contain the dry audio file for analysis: " },
        { "a shorter dry file", [&] (const juce::File& f) { return wav (f, 44100.0, 2, 44000); }, true,
          "TransferController - Located cache folder, but the dry audio file has an invalid format: " },
        { "a mono dry file", [&] (const juce::File& f) { return wav (f, 44100.0, 1, 44100); }, true,
          "TransferController - Located cache folder, but the dry audio file has an invalid format: " },
        { "a dry file at another rate", [&] (const juce::File& f) { return wav (f, 48000.0, 2, 44100); }, true,
          "TransferController - Located cache folder, but the dry audio file has an invalid format: " },
        { "a dry file that is no audio",
          [&] (const juce::File& f) { return f.createDirectory().wasOk() && dryOf (f).replaceWithText ("no audio"); }, true,
          "TransferController - Located cache folder, but the dry audio file has an invalid format: " },
        { "no analysable", [&] (const juce::File& f) { return recorded.controller->getCacheFolder().copyDirectoryTo (f); }, false,
          "TransferController::setCacheFolder - Cannot set cache folder when no analysable exists." },
    };
    int i = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A numbered parent keeps the cases apart while the folder itself keeps the name of the
        // recording's folder.
        const auto found = home().getChildFile ("found" + juce::String (i++)).getChildFile (name);
        ASSERT_TRUE (c.make (found));

        SimulatedHost host;
        if (c.withAnalysable)
            host.controller->fromProto (state);
        const auto analysable = host.controller->getAnalysable();
        const auto dryBefore = analysable != nullptr ? analysable->getDryFile() : juce::File();
        Announcements heard (host.controller.get());
        // The log grows over the cases, so only the text added after this length belongs to the
        // current one.
        const auto logBefore = logText().length();

        host.controller->setCacheFolder (found);

        // The folder is taken in every case; the log says what did not fit.
        EXPECT_EQ (host.controller->getCacheFolder(), found);
        EXPECT_EQ (heard.transferState, 1);
        EXPECT_EQ (heard.region, 1);
        const auto logged = logText().substring (logBefore);
        if (juce::String (c.logged).isEmpty())
        {
            EXPECT_EQ (analysable->getDryFile(), dryOf (found));
            EXPECT_TRUE (host.controller->areCacheFilesPresent());
            EXPECT_EQ (host.regionStart(), 44100);
            EXPECT_FALSE (logged.contains ("TransferController")) << logged;
        }
        else
        {
            EXPECT_TRUE (logged.contains (c.logged)) << logged;
            if (analysable != nullptr)
            {
                // A dry file that does not fit leaves the analysable with its previous one. Since
                // the controller's folder has already changed, its cache files then count as
                // missing.
                EXPECT_EQ (analysable->getDryFile(), dryBefore);
                EXPECT_FALSE (host.controller->areCacheFilesPresent());
            }
        }
    }

    // Nothing found: only the announcement.
    SimulatedHost host;
    host.controller->fromProto (state);
    const auto folder = host.controller->getCacheFolder();
    Announcements heard (host.controller.get());
    host.controller->setCacheFolder (std::nullopt);
    EXPECT_EQ (host.controller->getCacheFolder(), folder);
    EXPECT_EQ (heard.transferState, 1);
    EXPECT_EQ (heard.region, 0);
}

TEST_F (TransferControllerTest, theCacheCopyTakesTheWholeFolderUnderItsNameAndRefusesWhatCannotHoldIt)
{
    const auto logger = qv_util::Logger::create ("TransferTest");
    SimulatedHost host;
    recordOneSecond (host);
    const auto folder = host.controller->getCacheFolder();
    const auto name = folder.getFileName();
    // The processed file is written in the background after the recording, and so is the
    // marker that the analysis used its folder; a slow build may still be writing them when
    // the folder is first listed.
    const auto processed = host.controller->getAnalysable()->getProcessedFile();
    const auto marker = host.controller->getAnalysable()->getCacheFolder().getChildFile ("last_used");
    // The listing taken below is compared with later ones, so background writing has to be over
    // first. A ".partial" sibling means that the processed file is still being written.
    ASSERT_TRUE (qv_test::waitFor ([&processed, &marker]
                                   { return processed.existsAsFile() && ! processed.getSiblingFile (processed.getFileName() + ".partial").exists()
                                            && marker.existsAsFile(); }));
    const auto entriesOf = [] (const juce::File& f)
    {
        juce::StringArray names;
        for (const auto& entry : f.findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (entry.getRelativePathFrom (f));
        // The order in which a directory is listed is not fixed; sorting makes two listings
        // comparable.
        names.sort (false);
        return names;
    };
    const auto entries = entriesOf (folder);
    ASSERT_TRUE (entries.contains ("dry.wav"));

    const auto destination = home().getChildFile ("Copies");
    ASSERT_TRUE (destination.createDirectory());
    EXPECT_TRUE (host.controller->copyCacheTo (destination));
    EXPECT_EQ (entriesOf (destination.getChildFile (name)), entries);
    EXPECT_TRUE (destination.getChildFile (name + "/dry.wav").hasIdenticalContentTo (folder.getChildFile ("dry.wav")));
    // A copy that is already there must be replaced and not treated as an error.
    EXPECT_TRUE (host.controller->copyCacheTo (destination)); // again over the first copy

    const auto aFile = home().getChildFile ("a file");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    struct Case
    {
        const char* name;
        juce::File destination;
    };
    // Two destinations cannot hold a folder at all; the other three would make the transfer folder
    // copy into itself. The link's own path lies outside the folder, so it is caught only when the
    // destination is resolved to where it leads.
    const Case cases[] = {
        { "a file", aFile },
        { "below a file", aFile.getChildFile ("sub") },
        { "the transfer folder itself", folder },
        { "a folder inside it", host.controller->getAnalysable()->getCacheFolder() },
        { "a link to it", home().getChildFile ("link") },
    };
    // Guards the case table: if the analysable's cache were not inside the transfer folder, the
    // case of a folder inside it would test nothing.
    ASSERT_TRUE (host.controller->getAnalysable()->getCacheFolder().isAChildOf (folder));
    ASSERT_TRUE (folder.createSymbolicLink (home().getChildFile ("link"), false));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto logBefore = logText().length();
        EXPECT_FALSE (host.controller->copyCacheTo (c.destination));
        EXPECT_TRUE (logText().substring (logBefore).contains ("TransferController::browseCacheCopy - Failed to copy cache folder to: "
                                                               + c.destination.getFullPathName()));
        EXPECT_EQ (entriesOf (folder), entries); // nothing was added to the folder itself
    }
}

namespace
{
/** Every entry below the folder with its size, so that a copy spoiled in part shows. */
juce::StringArray entriesWithSizes (const juce::File& folder)
{
    juce::StringArray entries;
    // Directories get -1 because the size reported for them depends on the file system, and these
    // listings are compared between two disks.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        entries.add (entry.getRelativePathFrom (folder) + " " + juce::String (entry.isDirectory() ? -1 : entry.getSize()));
    entries.sort (false);
    return entries;
}
} // namespace

// A copy that cannot be finished (a file that vanishes while it copies, or here a disk that
// fills up) left the files it had copied, and over an earlier copy spoiled that one too.
TEST_F (TransferControllerTest, aCacheCopyThatCannotBeFinishedLeavesNothingOfItselfAndKeepsAnEarlierCopy)
{
    SimulatedHost host;
    recordOneSecond (host);
    const auto processed = host.controller->getAnalysable()->getProcessedFile();
    ASSERT_TRUE (qv_test::waitFor ([&processed]
                                   { return processed.existsAsFile() && ! processed.getSiblingFile (processed.getFileName() + ".partial").exists(); }));
    const auto folder = host.controller->getCacheFolder();

    // What one copy takes on a memory disk: its bytes and a page or so for each entry.
    juce::int64 bytes = 0;
    const auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, true);
    for (const auto& entry : entries)
        bytes += entry.isDirectory() ? 0 : entry.getSize();
    // Sizes the disks from the real folder. With 600 KB in 10 entries this gives 600 + 8 * 12 =
    // 696 KB, so the first disk has 348 KB and fills up part of the way, while the second has 1044
    // KB: enough for one copy but not for two.
    const auto oneCopyKb = (int) (bytes / 1024) + 8 * (entries.size() + 2);
    ASSERT_GT (bytes, 64 * 1024) << "too little to fill a disk part of the way";

    {
        const qv_test::SmallDisk disk (home().getChildFile ("half a copy"), oneCopyKb / 2);
        // The skip leaves the whole test, so the second disk below is reached only where mounting
        // works and may be asserted.
        if (! disk.isMounted())
            GTEST_SKIP() << "mounting a small disk needs root";
        EXPECT_FALSE (host.controller->copyCacheTo (disk.getFolder()));
        EXPECT_TRUE (disk.getFolder().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    }
    {
        const qv_test::SmallDisk disk (home().getChildFile ("room for one copy"), oneCopyKb * 3 / 2);
        ASSERT_TRUE (disk.isMounted());
        ASSERT_TRUE (host.controller->copyCacheTo (disk.getFolder()));
        const auto copy = disk.getFolder().getChildFile (folder.getFileName());
        const auto whole = entriesWithSizes (copy);
        ASSERT_EQ (whole, entriesWithSizes (folder));

        // Replacing a copy needs room for the new one while the old one still stands. This disk
        // lacks it, so the call must fail before the earlier copy is touched and must clear away
        // what it had written.
        EXPECT_FALSE (host.controller->copyCacheTo (disk.getFolder())) << "a second copy beside the first cannot fit";
        EXPECT_EQ (entriesWithSizes (copy), whole);
        // Exactly one entry at the top level shows that no half-written copy was left beside the
        // good one.
        EXPECT_EQ (disk.getFolder().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    }
}

//==============================================================================
namespace
{
using transfer_recording::HostPlayHead;
using transfer_recording::playThrough;

/** What the host stores after the processor recorded a second of its input from 44100 on in
    transfer mode, and the folder of that recording. */
struct RecordedSecond
{
    juce::MemoryBlock state;
    juce::File folder;
};

RecordedSecond recordASecond (HostPlayHead& head)
{
    RecordedSecond recorded;
    AudioProcessor p (HostWrapper::vst3);
    p.setPlayHead (&head);
    p.prepareToPlay (44100.0, blockSize);
    auto transfer = p.getTransferController();
    if (transfer == nullptr)
    {
        // An ASSERT macro returns without a value and cannot be used in a function that returns
        // one, so the failure is added by hand and an empty result goes back.
        ADD_FAILURE() << "no transfer controller";
        return recorded;
    }
    EXPECT_TRUE (transfer->isRecording());

    transfer_recording::recordASecondOfInput (p, head);
    EXPECT_FALSE (transfer->isRecording());
    EXPECT_EQ (transfer->getActivePlaybackRegions().size(), 1);

    // Taken after the recording has ended, because the state carries the analysable that is made
    // at that point. The folder outlives the processor, and the tests restore from it afterwards.
    p.getStateInformation (recorded.state);
    recorded.folder = transfer->getCacheFolder();
    p.setPlayHead (nullptr);
    return recorded;
}
} // namespace

TEST_F (TransferControllerTest, theProcessorRecordsInTransferModeAndKeepsTheRecordingInItsState)
{
    HostPlayHead head;
    const auto saved = recordASecond (head).state;

    AudioProcessor restored (HostWrapper::vst3);
    restored.setPlayHead (&head);
    // The state comes before the preparation here. The first preparation would arm a new
    // recording, so it has to notice that one was restored.
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    auto transfer = restored.getTransferController();
    ASSERT_NE (transfer, nullptr);
    restored.prepareToPlay (44100.0, blockSize);
    EXPECT_FALSE (transfer->isRecording()); // a restored recording waits for the record action
    EXPECT_EQ (transfer->getAnalysableStartSample(), 44100);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    head.playing = true;
    // Playback enters at 66150, the middle of the region from 44100 to 88200. The fade belongs to
    // the region's edges and not to the start of playback, so this first block must already carry
    // the recording's 0.25.
    head.time = 44100 + 22050;
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 1.0f, blockSize);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), 1.0f, blockSize);
    restored.processBlock (block, midi);
    EXPECT_NEAR (block.getSample (0, 100), 0.25f, 2e-3f);
    restored.setPlayHead (nullptr);
}

// A host's project holds the plug-in's state as outside bytes: before anything of a transfer
// state is built, its analysis is counted and measured against its folder's dry recording as
// that file is, whose length it must have (a week claimed for a second of recording crashed the
// host as its chunks were read); while the file is missing, against the length the state names,
// so that a moved folder can still be located.
TEST_F (TransferControllerTest, aStoredTransferStateIsMeasuredAgainstItsRecordingBeforeItIsBuilt)
{
    const auto logger = qv_util::Logger::create ("TransferTest");
    HostPlayHead head;
    const auto recorded = recordASecond (head);
    const auto& saved = recorded.state;
    const auto& folder = recorded.folder;

    /** More of the stored transfer state's analysis (field 2, its field 3), which the parser
        merges into what was saved: `count` empty entries of field 8 (chunks) or 10 (ranges). */
    const auto withEmpty = [&saved] (char tag, int count, std::optional<juce::int64> length)
    {
        std::string analysis;
        if (length.has_value())
        {
            brisquel::AnalysableState claimed;
            claimed.set_length_in_samples (*length);
            analysis = claimed.SerializeAsString();
        }
        const auto field = qv_test::wire::field ('\x12', qv_test::wire::field ('\x1a', analysis + qv_test::wire::emptyEntries (tag, count)));
        juce::MemoryBlock altered (saved);
        altered.append (field.data(), field.size());
        return altered;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        bool dryFileThere;
        bool restored;
    };
    // A week at 44100 Hz is 26671680000 samples, hence the 64-bit literal. The same claim with no
    // added ranges shows that the length alone is refused while the dry file is there to be
    // measured. With the file away, the plain state must pass and the surplus chunks must still be
    // caught against the stored length.
    const Case cases[] = {
        { "as saved", saved, true, true },
        { "a thousand chunks more than its second of recording makes", withEmpty ('\x42', 1000, std::nullopt), true, false },
        { "claims a week, with ranges beyond its second of recording", withEmpty ('\x52', 100000, 44100LL * 3600 * 24 * 7), true, false },
        { "claims a week of its second of recording", withEmpty ('\x52', 0, 44100LL * 3600 * 24 * 7), true, false },
        { "as saved, its folder moved away", saved, false, true },
        { "chunks beyond its stored length, its folder moved away", withEmpty ('\x42', 1000, std::nullopt), false, false },
    };

    // Moved beside the transfer folder rather than renamed within it, so the folder stays in place
    // and lacks just its dry file.
    const auto dry = folder.getChildFile ("dry.wav"), away = folder.getSiblingFile ("moved_dry.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (! c.dryFileThere)
            ASSERT_TRUE (dry.moveFileTo (away));

        AudioProcessor restored (HostWrapper::vst3);
        restored.setStateInformation (c.state.getData(), (int) c.state.getSize());
        const auto transfer = restored.getTransferController();
        // A refused state may leave no transfer controller or one without an analysable; both
        // count as not restored.
        EXPECT_EQ (transfer != nullptr && transfer->getAnalysable() != nullptr, c.restored);
        if (! c.restored)
            EXPECT_TRUE (logText().contains ("AudioProcessor::setStateInformation - Refusing the stored transfer state: it "));

        // The cases share one folder, so the dry file goes back before the next case looks for it.
        if (! c.dryFileThere)
            ASSERT_TRUE (away.moveFileTo (dry));
    }
}
