/*
 * Drives a StandaloneController as a device and a window would, and checks which files it opens,
 * what audio it outputs and what it reports. The playback tests write a file into the test's home
 * folder, open it, request a position, toggle playback and then process block after block. A
 * ramp's sample value gives its own index, so a wrong seek, a bad loop or a lost sample shows as a
 * wrong number. Transport and play head share the position: a test can write the play head, and
 * the next block acts on it.
 */
#include "ControllerTestSupport.h"

#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/files/decoding/WavTranscoder.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/AudioProcessor.h>

#include <qv_dsp/playback/PlayHeadState.h>

#include <Brisquel/processor/tests/AllocationCounter.h>
#include <support/TestEnvironment.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace standalone_test;

namespace
{
class StandaloneControllerTest : public qv_test::TempHomeTest
{
protected:
    // The file holds rate times seconds samples, so 3 s at 48 kHz give 144000. Up to 400000
    // samples each value stands for one index; after that the ramp starts again. The write is
    // checked with EXPECT, since ASSERT cannot be used in a function that returns a value.
    juce::File writeRamp (const juce::String& name, double rate, double seconds)
    {
        auto file = home().getChildFile (name);
        EXPECT_TRUE (qv_test::audio::writeWav (file, ramp ((int) (rate * seconds)), rate));
        return file;
    }

    /** Starts playback at the position (seconds) through the timeline bar's request. */
    static void playFrom (StandaloneController& c, double seconds)
    {
        // The position is requested before the toggle, so the first block already starts there. A
        // failed ASSERT leaves only this helper; the calling test goes on.
        c.getRequestHandler()->requestPosition (seconds);
        ASSERT_TRUE (c.togglePlayback());
        ASSERT_TRUE (c.isPlaying());
    }

    // Gives the index modulo 400000. One index step is 1/800000, about ten steps of a 24-bit
    // sample, so rounding brings back the exact number. This holds only where file and device have
    // the same rate, as resampled values fall between the steps.
    static juce::int64 firstIndex (const juce::AudioBuffer<float>& b) { return sampleIndexOf (b.getSample (0, 0)); }
};

// Lists only names directly inside the transcode folder. Tests compare the count before and after
// an open, so files that were there already do not matter.
juce::Array<juce::File> tempWavs()
{
    return WavTranscoder::getTranscodeFolder().findChildFiles (juce::File::findFiles, false, "temp_*.wav");
}
} // namespace

// The decoded WAV of a compressed recording is read through one open of it, and its name goes
// at once: a window ended by a signal left it, as large as the recording, in the system's
// temporary folder.
TEST_F (StandaloneControllerTest, openingOtherFormatsReadsADecodedWavThatKeepsNoName)
{
    const auto before = tempWavs();
    const auto audio = constant (44100.0, 1.0, 0.25f);
    juce::OggVorbisAudioFormat ogg;
    juce::FlacAudioFormat flac;
    const auto take = home().getChildFile ("take.ogg");
    const auto lossless = home().getChildFile ("lossless.flac");
    ASSERT_TRUE (writeFormat (ogg, take, audio, 44100.0, 16));
    ASSERT_TRUE (writeFormat (flac, lossless, audio, 44100.0, 24));

    // One controller opens all three in turn, so it goes from a decoded file to one read directly
    // and back, and takes the same Ogg file twice.
    ControllerRig rig;
    for (const auto& file : { take, lossless, take })
    {
        SCOPED_TRACE (file.getFileName());
        ASSERT_TRUE (rig.controller->initFromAudioFile (file).wasOk());
        const auto analysable = rig.controller->getAnalysable();
        ASSERT_NE (analysable, nullptr);
        EXPECT_EQ (analysable->getId(), file.getFileNameWithoutExtension());
        EXPECT_EQ (rig.controller->getAudioFile(), file); // the user's file, not the decoded one
        const auto reader = analysable->createDryAudioFormatReader();
        ASSERT_NE (reader, nullptr);
        // Compared with a whole decode of the same file rather than with 44100, so the test does
        // not rest on how many samples the encoder gives back.
        EXPECT_EQ (reader->lengthInSamples, WavTranscoder::loadWholeFile (file, {}).audio.getNumSamples());

        EXPECT_TRUE (analysable->getDryAudio().isHeld());
        // Only the Ogg file is decoded to a WAV. The FLAC file is read directly, so its dry file
        // is the user's file itself.
        const bool decoded = file == take;
        EXPECT_EQ (analysable->getDryFile() != file, decoded);
        // Decoded into the program's own folder, which it tidies, not the system's.
        if (decoded)
            EXPECT_EQ (analysable->getDryFile().getParentDirectory(), WavTranscoder::getTranscodeFolder());
        EXPECT_EQ (tempWavs().size(), before.size()) << "no name of a decoded WAV is left";
    }
}

// The window's recording is read through the file it opened, as a run's input is: a file
// renamed over its name is not read (the analysis once read by the name, chunk by chunk).
TEST_F (StandaloneControllerTest, anImportedRecordingIsReadAsItWasOpened)
{
    const auto take = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (take, constant (44100.0, 2.0, 0.25f), 44100.0));
    const auto other = home().getChildFile ("other.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (other, constant (44100.0, 0.5, 0.5f), 44100.0));

    ControllerRig rig;
    ASSERT_TRUE (rig.controller->initFromAudioFile (take).wasOk());
    const auto analysable = rig.controller->getAnalysable();
    ASSERT_NE (analysable, nullptr);
    // Puts the other file under the recording's name while the recording is open. On POSIX systems
    // an opened file lives on without its name, so its data can still be read.
    ASSERT_EQ (std::rename (other.getFullPathName().toRawUTF8(), take.getFullPathName().toRawUTF8()), 0);

    const auto reader = analysable->createDryAudioFormatReader();
    ASSERT_NE (reader, nullptr);
    // The recording has 2 s at 44.1 kHz, which is 88200 samples; the file renamed over it has
    // 22050, and a level of 0.5 in place of 0.25. Length and level each tell the two apart.
    EXPECT_EQ (reader->lengthInSamples, 88200) << "the recording opened, not the one renamed over it";
    juce::AudioBuffer<float> audio (1, 100);
    ASSERT_TRUE (reader->read (&audio, 0, 100, 1000, true, false));
    EXPECT_NEAR (audio.getSample (0, 50), 0.25f, 1.0e-3f);
    // Only the name now leads elsewhere; the held file has the same content, so no change may be
    // reported.
    EXPECT_TRUE (analysable->getDryAudio().findChange().isEmpty());
}

// Each case opens the Ogg file in a new controller and then tries the case's file on top of it. A
// refusal must leave everything as it was: the analysable and its parameters, the audio file, the
// decoded WAV and what listeners have heard.
TEST_F (StandaloneControllerTest, aFileWithoutReadableAudioIsRefusedAndTheOpenFileStaysAsItWas)
{
    // The open file is an Ogg file, so that its temporary WAV is there to be lost too.
    const auto audio = constant (44100.0, 1.0, 0.25f);
    juce::OggVorbisAudioFormat ogg;
    juce::FlacAudioFormat flac;
    const auto take = home().getChildFile ("take.ogg");
    ASSERT_TRUE (writeFormat (ogg, take, audio, 44100.0, 16));

    const auto write = [this] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = home().getChildFile (name);
        // Zero bytes would delete the file rather than empty it.
        EXPECT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (file.getSize(), (juce::int64) bytes.getSize());
        return file;
    };
    // The lambda is called on the spot, so wavBytes holds a complete WAV, which the cases then cut
    // short or store under another extension.
    const auto wavBytes = [this, &audio]
    {
        const auto file = home().getChildFile ("source.wav");
        EXPECT_TRUE (qv_test::audio::writeWav (file, audio, 44100.0));
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }();
    const auto flacFile = home().getChildFile ("source.flac");
    ASSERT_TRUE (writeFormat (flac, flacFile, audio, 44100.0, 24));
    juce::MemoryBlock flacBytes;
    flacFile.loadFileAsData (flacBytes);
    const juce::String text ("just some text, not audio");
    const auto sixChannels = home().getChildFile ("six_ch.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (sixChannels, qv_test::audio::sine (44100.0, 0.5, 440.0, 0.5f, 6), 44100.0));

    struct Case
    {
        juce::File file;
        bool opens;
    };
    // Thirty bytes end inside the WAV header, since its RIFF and format parts alone take 36, so
    // the cut file holds no audio at all.
    const Case cases[] = {
        { write ("text.wav", { text.toRawUTF8(), text.getNumBytesAsUTF8() }), false },
        { write ("cut header.wav", { wavBytes.getData(), 30 }), false },
        { write ("empty.flac", {}), false },
        { write ("text.mp3", { text.toRawUTF8(), text.getNumBytesAsUTF8() }), false },
        { write ("flac inside.wav", flacBytes), true },  // read by what its bytes hold, as the analysis reads it
        { write ("wav inside.mp3", wavBytes), true },    // decoded whatever its name says
        { sixChannels, false },                          // refused as the command line refuses it
    };

    for (const auto& c : cases)
    {
        ControllerRig rig;
        ASSERT_TRUE (rig.controller->initFromAudioFile (take).wasOk());
        const auto open = rig.controller->getAnalysable();
        const auto temporary = rig.controller->getTranscodedFile();
        ASSERT_NE (open, nullptr);
        // This value lives in the open analysable. If a refused file replaced or reset that
        // object, the check for 2.5 below would fail.
        open->setParameterValue (bq_params::gain, 2.5, ParameterChangeSource::user);
        const auto before = tempWavs().size();
        int broadcasts = 0;
        // Hangs below the controller in the model tree and is made after the first open, so only
        // the second open is counted. The inherited constructor knows nothing of count, which
        // stays null until it is set below; no broadcast may come in between.
        struct Counter : PluginModelObject
        {
            using PluginModelObject::PluginModelObject;
            void analysablePlaybackRegionChanged() override { ++*count; }
            int* count = nullptr;
        } counter (rig.controller.get());
        counter.count = &broadcasts;

        const auto result = rig.controller->initFromAudioFile (c.file);

        const auto name = c.file.getFileName();
        // An accepted file replaces the open one, so the checks for untouched state further down
        // apply to refusals only.
        if (c.opens)
        {
            EXPECT_TRUE (result.wasOk()) << name << ": " << result.getErrorMessage();
            EXPECT_EQ (rig.controller->getAudioFile(), c.file) << name;
            continue;
        }
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().startsWith ("Error: ")) << name;
        EXPECT_TRUE (result.getErrorMessage().contains (name)) << result.getErrorMessage();
        if (c.file == sixChannels)
            EXPECT_EQ (result.getErrorMessage(), "Error: More than 2 channels (6): six_ch.wav");
        EXPECT_EQ (rig.controller->getLastOpenError(), result.getErrorMessage());
        // Compares pointers: the very same object must still be open, not an equal one made anew.
        EXPECT_EQ (rig.controller->getAnalysable(), open) << name;
        EXPECT_EQ (rig.controller->getAudioFile(), take) << name;
        EXPECT_EQ (rig.controller->getTranscodedFile(), temporary) << name;
        EXPECT_NE (open->createDryAudioFormatReader(), nullptr) << name << ": the open file's decoded WAV is still read";
        EXPECT_EQ (tempWavs().size(), before) << name << ": no temporary WAV left behind";
        EXPECT_EQ ((double) open->getParameterValue (bq_params::gain), 2.5) << name;
        EXPECT_EQ (broadcasts, 0) << name << ": the tree hears of no new file";
    }

    // A file that is not there is still ignored without a text.
    ControllerRig rig;
    // This controller has opened nothing before, so the null analysable and the empty error text
    // show that the failed call left no trace.
    EXPECT_TRUE (rig.controller->initFromAudioFile (home().getChildFile ("absent.wav")).failed());
    EXPECT_EQ (rig.controller->getAnalysable(), nullptr);
    EXPECT_TRUE (rig.controller->getLastOpenError().isEmpty());
}

// Each outcome of a transcoding is one log line: before, every line came twice, and a WAV that
// could not be written was also reported as a file that could not be loaded.
TEST_F (StandaloneControllerTest, eachTranscodingOutcomeIsLoggedOnce)
{
    const auto logger = qv_util::Logger::create ("Brisquel");
    juce::OggVorbisAudioFormat ogg;
    const auto take = home().getChildFile ("take.ogg");
    ASSERT_TRUE (writeFormat (ogg, take, constant (44100.0, 1.0, 0.25f), 44100.0, 16));
    const auto text = home().getChildFile ("text.mp3");
    ASSERT_TRUE (text.replaceWithText ("just some text, not audio"));
    const juce::String prefix ("StandaloneController::transcodeToWavIfNeeded - ");
    // A file where the transcode folder should be: no WAV can be made there.
    const auto transcodeFolder = WavTranscoder::getTranscodeFolder();

    struct Case
    {
        const char* name;
        juce::File file;
        bool folderBlocked;
        juce::String expected;
    };
    const Case cases[] = {
        { "decoded and written", take, false, prefix + "Transcoded to: " },
        { "not decodable", text, false, prefix + "Failed to load: " + text.getFullPathName() },
        { "not writable", take, true, prefix + "Failed to save WAV: " + transcodeFolder.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes what the case before left there, so every case starts without a transcode
        // folder.
        transcodeFolder.deleteRecursively();
        if (c.folderBlocked)
            ASSERT_TRUE (transcodeFolder.getParentDirectory().createDirectory() && transcodeFolder.replaceWithText ("x"));
        // Remembers how long the logs are now, so that only text added by this case is searched.
        // This works as long as new log text lands after the old.
        const auto before = readLogs().length();
        const auto wav = StandaloneController::transcodeToWavIfNeeded (c.file);
        wav.deleteFile();

        juce::StringArray lines;
        // Each matching line is cut to begin at the prefix, which drops whatever the logger writes
        // ahead of it. One comparison then covers prefix, outcome and path, and a line logged
        // twice fails the count.
        for (const auto& line : juce::StringArray::fromLines (readLogs().substring (before)))
            if (line.contains (prefix))
                lines.add (line.fromFirstOccurrenceOf (prefix, true, false));
        ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines[0].startsWith (c.expected)) << lines[0];
    }
    // The last case leaves a plain file where the folder belongs, and with it in place no WAV
    // could be written there.
    transcodeFolder.deleteFile();
}

TEST_F (StandaloneControllerTest, withNoFileTheTransportStaysStoppedAndOutputsSilence)
{
    ControllerRig rig;
    // The toggle returns true although nothing starts, so its result does not tell whether
    // playback runs; isPlaying does.
    EXPECT_TRUE (rig.controller->togglePlayback());
    EXPECT_FALSE (rig.controller->isPlaying());

    // Calls process directly on a filled block, because render would clear it first. The silence
    // must come from the controller, not from the input.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (rig.block.getWritePointer (ch), 0.5f, rig.block.getNumSamples());
    rig.controller->process (rig.block);
    EXPECT_EQ (rig.block.getMagnitude (0, rig.block.getNumSamples()), 0.0f);
    EXPECT_TRUE (rig.controller->getActivePlaybackRegions().isEmpty());
}

// Twenty blocks of 512 samples take playback from 48000 to 58240. Every sample is compared, so a
// gap or a repeat at a block's edge shows. The right channel is read here, where the other tests
// read the left one.
TEST_F (StandaloneControllerTest, playsTheFileFromTheRequestedPositionAndReportsIt)
{
    ControllerRig rig;
    auto a = rig.open (writeRamp ("ramp.wav", 48000.0, 3.0));
    ASSERT_NE (a, nullptr);

    const auto regions = rig.controller->getActivePlaybackRegions();
    ASSERT_EQ (regions.size(), 1);
    EXPECT_EQ (regions[0].timelineEndSample, 144000);
    EXPECT_EQ (rig.controller->getActivePlaybackRegionsOf (a).size(), 1);
    EXPECT_TRUE (rig.controller->getActivePlaybackRegionsOf (nullptr).isEmpty());

    playFrom (*rig.controller, 1.0);
    juce::int64 expected = 48000;
    for (int b = 0; b < 20; ++b)
    {
        const auto& block = rig.render();
        for (int i = 0; i < block.getNumSamples(); ++i, ++expected)
            ASSERT_EQ (sampleIndexOf (block.getSample (1, i)), expected) << "block " << b << " sample " << i;
    }
    // The play head holds the next sample to be played, 58240, not the last one that was output.
    EXPECT_EQ (rig.controller->getPlayHeadState()->getTimeInSamples(), std::optional<juce::int64> (expected));
    EXPECT_TRUE (rig.controller->getPlayHeadState()->isPlaying.load());
}

// The play head doubles as a request: a value more than 480 samples away from the transport moves
// it, a nearer one is ignored. In the first case the transport is at 96512 and 96992 is asked for,
// so the block still starts at 96512. In the third it is at 98560, and the block starts at 98560 +
// 481 = 99041.
TEST_F (StandaloneControllerTest, aRequestedPositionSeeksOnlyBeyondTenMilliseconds)
{
    struct Case
    {
        const char* name;
        juce::int64 offset; // from the transport's position, samples at 48 kHz
        bool seeks;
    };
    const Case cases[] = {
        { "exactly 10 ms later", 480, false },
        { "10 ms earlier", -480, false },
        { "one sample more than 10 ms", 481, true },
        { "far back", -40000, true },
    };

    ControllerRig rig;
    rig.open (writeRamp ("ramp.wav", 48000.0, 4.0));
    playFrom (*rig.controller, 2.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.render();
        // Read anew for each case, since the offsets count from where the transport is now and the
        // earlier cases have moved it.
        const auto transport = rig.controller->getNextReadPosition();
        const auto startBefore = rig.controller->getPlaybackStartPosition();
        const auto requested = transport + c.offset;
        rig.controller->getPlayHeadState()->setTimeInSamples (requested);

        const auto first = firstIndex (rig.render());
        EXPECT_EQ (first, c.seeks ? requested : transport);
        // A seek also moves the position that stopping returns to; an ignored request must leave
        // that alone.
        EXPECT_EQ (rig.controller->getPlaybackStartPosition(), c.seeks ? requested : startBefore);
    }
}

// From 1.9 s to the loop end at 2 s there are 4800 samples: nine full blocks and 192 samples of
// the tenth. The rest of that block must come from sample 48000 on. In the second case the end
// comes after exactly 100 blocks, so the wrap falls between two blocks and none is split.
TEST_F (StandaloneControllerTest, aLoopSplitsTheBlockAtItsEndAndContinuesAtItsStartWithoutAGap)
{
    struct Case
    {
        const char* name;
        double start, end, from; // seconds at 48 kHz
    };
    const Case cases[] = {
        { "1 s to 2 s", 1.0, 2.0, 1.9 },
        { "end falling on a block boundary", 0.0, 51200.0 / 48000.0, 0.0 },
        { "end a tenth of a second in", 0.05, 0.3, 0.1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ControllerRig rig;
        rig.open (writeRamp ("ramp.wav", 48000.0, 3.0));
        rig.controller->updateLoop (true, c.start, c.end);
        playFrom (*rig.controller, c.from);

        const auto loopStartSample = std::llround (c.start * 48000.0);
        const auto loopEndSample = std::llround (c.end * 48000.0);
        auto expected = (juce::int64) std::llround (c.from * 48000.0);
        int wraps = 0;
        for (int b = 0; b < 400; ++b)
        {
            const auto& block = rig.render();
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                ASSERT_EQ (sampleIndexOf (block.getSample (0, i)), expected) << "block " << b << " sample " << i;
                // The loop end is exclusive: the sample at loopEndSample is not played, and the
                // one before it is followed directly by loopStartSample.
                if (++expected == loopEndSample)
                {
                    expected = loopStartSample;
                    ++wraps;
                }
            }
        }
        // The 400 blocks are 204800 samples. The second case wraps least, 204800 / 51200 = 4
        // times, so a minimum of three holds for all cases and still shows that the loop repeats.
        EXPECT_GE (wraps, 3);
        EXPECT_TRUE (rig.controller->isPlaying());
    }
}

// A loop catches only playback that reaches its end from before. Started at 1.5 s, behind the end
// at 1 s, the blocks simply follow on at 72000 and 72512.
TEST_F (StandaloneControllerTest, aPositionPastTheLoopEndPlaysOnAndAnEmptyLoopNeverSplits)
{
    ControllerRig rig;
    rig.open (writeRamp ("ramp.wav", 48000.0, 3.0));
    rig.controller->updateLoop (true, 0.5, 1.0);
    playFrom (*rig.controller, 1.5);
    EXPECT_EQ (firstIndex (rig.render()), 72000);
    EXPECT_EQ (firstIndex (rig.render()), 72512);

    // The empty range sits at sample 76800, right in the way: playback crosses it in the eighth of
    // the blocks below, 192 samples in. It must run through, as wrapping to a start equal to the
    // end would make no headway.
    rig.controller->updateLoop (true, 1.6, 1.6);
    juce::int64 expected = 73024;
    for (int b = 0; b < 20; ++b, expected += 512)
        EXPECT_EQ (firstIndex (rig.render()), expected);
}

// The 9 s file has 432000 samples, more than one ramp period, so positions near its end must be
// compared modulo 400000.
TEST_F (StandaloneControllerTest, stoppingReturnsToWherePlaybackStarted)
{
    ControllerRig rig;
    rig.open (writeRamp ("ramp.wav", 48000.0, 9.0));
    playFrom (*rig.controller, 5.0);
    // The division gives 281 blocks, or 143872 samples, which brings the position from 5 s to
    // about 7.997 s.
    for (int b = 0; b < 3 * 48000 / 512; ++b)
        rig.render();
    EXPECT_GT (rig.controller->getCurrentPosition(), 7.9);

    ASSERT_TRUE (rig.controller->togglePlayback());
    EXPECT_FALSE (rig.controller->isPlaying());
    EXPECT_DOUBLE_EQ (rig.controller->getCurrentPosition(), 5.0);
    // The play head goes back as well, to 5 * 48000. Left far from the transport, it would act as
    // a seek request when playback next runs.
    EXPECT_EQ (rig.controller->getPlayHeadState()->getTimeInSamples(), std::optional<juce::int64> (240000));
    EXPECT_EQ (rig.render().getMagnitude (0, 512), 0.0f);

    // Playing again starts where the last start was; so does playing after the end.
    playFrom (*rig.controller, 5.0);
    EXPECT_EQ (firstIndex (rig.render()), 240000);
    const juce::int64 total = 9 * 48000;
    // This jump is well beyond 10 ms, so it also becomes the new start position. Two blocks use up
    // the last 1024 samples, and after the third the transport has stopped.
    rig.controller->getPlayHeadState()->setTimeInSamples (total - 1024);
    for (int b = 0; b < 3; ++b)
        rig.render();
    EXPECT_FALSE (rig.controller->isPlaying());
    ASSERT_TRUE (rig.controller->togglePlayback());
    // Playback restarts at the sought position, 432000 - 1024 = 430976, which the ramp shows as
    // 30976.
    EXPECT_EQ (firstIndex (rig.render()), (total - 1024) % (juce::int64) rampPeriod);
}

TEST_F (StandaloneControllerTest, returnToLoopStartAndToggleLoopKeepTheRange)
{
    ControllerRig rig;
    rig.open (writeRamp ("ramp.wav", 48000.0, 3.0));
    // The range is set while the loop is off, so the first return ignores it and goes to 0. Once
    // the loop is on, the same call goes to 1.25 * 48000 = 60000.
    rig.controller->updateLoop (false, 1.25, 2.0);
    rig.controller->returnToLoopStart();
    EXPECT_EQ (rig.controller->getNextReadPosition(), 0);

    rig.controller->toggleLoop();
    EXPECT_TRUE (rig.controller->isLoopEnabled());
    rig.controller->returnToLoopStart();
    EXPECT_EQ (rig.controller->getNextReadPosition(), 60000);
    EXPECT_EQ (rig.controller->getPlaybackStartPosition(), 60000);

    // Switching off clears the flag here and in the play head but keeps both ends, so the next
    // toggle brings back the same loop.
    rig.controller->toggleLoop();
    EXPECT_FALSE (rig.controller->isLoopEnabled());
    EXPECT_DOUBLE_EQ (rig.controller->getLoopStart(), 1.25);
    EXPECT_DOUBLE_EQ (rig.controller->getLoopEnd(), 2.0);
    EXPECT_FALSE (rig.controller->getPlayHeadState()->isLooping.load());
}

TEST_F (StandaloneControllerTest, playbackUsesDryAudioUntilTheProcessedFileExistsAndBypassSwitchesKeepingPosition)
{
    // A 44.1 kHz file on a 48 kHz device: positions stay in device samples across switches.
    ControllerRig rig (48000.0, 512);
    auto dry = home().getChildFile ("voice.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (dry, constant (44100.0, 12.0, 0.25f), 44100.0));
    auto a = rig.open (dry);
    ASSERT_NE (a, nullptr);
    // Bypass ends up off, so the processed file is wanted, but open has deleted it. Until it
    // exists, the dry audio plays and the controller reports that it is waiting.
    a->setParameterValue (bq_params::bypass, true, ParameterChangeSource::user);
    a->setParameterValue (bq_params::bypass, false, ParameterChangeSource::user);
    EXPECT_TRUE (rig.controller->isWaitingForProcessedFile());

    playFrom (*rig.controller, 9.9);
    for (int b = 0; b < 10; ++b)
        EXPECT_NEAR (rig.render().getSample (0, 100), 0.25f, 1.0e-3);

    // The processed file appears: the next content change switches to it.
    ASSERT_TRUE (qv_test::audio::writeWav (a->getProcessedFile(), constant (44100.0, 12.0, -0.25f), 44100.0));
    rig.controller->chunkAudioContentChanged (a->getChunks().getFirst());
    EXPECT_FALSE (rig.controller->isWaitingForProcessedFile());

    struct Step
    {
        const char* name;
        bool bypass;
        float expected;
    };
    const Step steps[] = { { "processed", false, -0.25f }, { "bypassed", true, 0.25f }, { "processed again", false, -0.25f } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        a->setParameterValue (bq_params::bypass, step.bypass, ParameterChangeSource::user);
        const auto before = rig.controller->getNextReadPosition();
        const auto& block = rig.render();
        EXPECT_TRUE (rig.controller->isPlaying());
        // The resampler's first output after a switch settles within a few samples.
        EXPECT_NEAR (block.getSample (0, 200), step.expected, 1.0e-3);
        // A switch neither loses nor repeats time: one block moves the position on by 512
        // whichever file is read.
        EXPECT_EQ (rig.controller->getNextReadPosition(), before + 512);
    }
    // Ten blocks before the switches and three after them make 6656 device samples, about 0.139 s.
    // The tolerance is one device sample, so a position counted at the file's 44.1 kHz would fail.
    EXPECT_NEAR (rig.controller->getCurrentPosition(), 9.9 + 13 * 512 / 48000.0, 1.0 / 48000.0);
}

TEST_F (StandaloneControllerTest, processAllocatesNothingWhilePlayingLoopingAndSeeking)
{
    ControllerRig rig;
    rig.open (writeRamp ("ramp.wav", 48000.0, 3.0));
    rig.controller->setPlaybackReadTimeout (0);
    rig.controller->updateLoop (true, 0.5, 0.6);
    playFrom (*rig.controller, 0.5);
    // Ten blocks are 5120 samples, more than the loop's 4800, so the loop has already wrapped once
    // and work done only the first time is not counted.
    for (int b = 0; b < 10; ++b)
        rig.render();

    std::size_t allocations = 0;
    {
        const qv_test::ScopedNoAllocation counter;
        for (int b = 0; b < 200; ++b)
        {
            // Seeks to 0, 5000, 10000 and 15000. Fifty blocks from 0 end at 25600, short of the
            // loop end at 28800, but from the other three positions playback reaches that end and
            // wraps. Both seeking and looping thus happen while allocations are counted.
            if (b % 50 == 0)
                rig.controller->getPlayHeadState()->setTimeInSamples (b * 100);
            rig.render();
        }
        // Copied out here so that the check itself, which may allocate, runs after the counting
        // has ended.
        allocations = counter.getCount();
    }
    EXPECT_EQ (allocations, 0u);
}

// This thread switches bypass forty times while another one keeps calling process. Reads do not
// wait here, so a block may be silent; only a level that the file cannot contain counts as bad.
TEST_F (StandaloneControllerTest, sourceHandOverWhileTheAudioThreadPlaysIsSafe)
{
    ControllerRig rig;
    auto a = rig.open (writeRamp ("ramp.wav", 48000.0, 3.0));
    rig.controller->setPlaybackReadTimeout (0);
    rig.controller->updateLoop (true, 0.0, 2.5);
    playFrom (*rig.controller, 0.0);

    std::atomic<bool> stop { false };
    std::atomic<int> badSamples { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 512);
        while (! stop)
        {
            rig.controller->process (block);
            // The ramp of a 3 s file stays below 0.18, so a level above 0.5 cannot come from it.
            // The counter goes up once for each such block, not for each sample.
            if (block.getMagnitude (0, 512) > 0.5f)
                ++badSamples;
        }
    });
    for (int i = 0; i < 40; ++i)
        a->setParameterValue (bq_params::bypass, i % 2 == 0, ParameterChangeSource::user);
    // Must be set before the join, as the audio thread's loop ends on nothing else.
    stop = true;
    audio.join();
    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_TRUE (rig.controller->isPlaying());
}

// A state change marks the session unless the queue holds only another analysable's chunks. With
// nothing queued at all, as in the last case, it still counts as the controller's own.
TEST_F (StandaloneControllerTest, analysisOfItsOwnAnalysableMarksTheSessionChanged)
{
    struct Case
    {
        const char* name;
        bool ownFile;        // the controller has a file whose chunks are queued
        bool otherQueued;    // an analysable elsewhere in the tree has queued chunks
        bool expectedChanged;
    };
    const Case cases[] = {
        { "own analysis", true, false, true },
        { "only another analysable's work", false, true, false },
        { "no analysable anywhere", false, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ControllerRig rig;
        auto* manager = rig.controller->getAnalysisManager();
        if (c.ownFile)
            rig.controller->initFromAudioFile (writeRamp ("own.wav", 48000.0, 1.0));

        // A second branch under the same manager: what hangs below it shares the analysis queue
        // but does not belong to the controller.
        PluginModelObject elsewhere (manager);
        std::shared_ptr<Analysable> other;
        if (c.otherQueued)
        {
            other = Analysable::create ("other", &elsewhere, writeRamp ("other.wav", 48000.0, 1.0), nullptr, {});
            manager->queueChunks (other->getChunks());
        }

        // Cleared right before the call under test, so that nothing done while setting up the case
        // can pass for its result.
        rig.controller->hasUnsavedChanges = false;
        rig.controller->analysisManagerStateChanged (manager, false);
        EXPECT_EQ (rig.controller->hasUnsavedChanges, c.expectedChanged);
        // Takes the queued chunks out while the analysable and the manager both still exist.
        if (other != nullptr)
            other->removeFromAnalysisQueue();
    }
}

TEST_F (StandaloneControllerTest, theStandaloneProcessorMakesAndDrivesItsController)
{
    AudioProcessor processor (HostWrapper::standalone);
    EXPECT_TRUE (processor.hasControllerOfMode (pluginModeStandalone));
    auto* controller = dynamic_cast<StandaloneController*> (processor.getParent());
    ASSERT_NE (controller, nullptr);
    EXPECT_EQ (processor.getPlayHeadState(), controller->getPlayHeadState());
    EXPECT_NE (processor.getSerialisationManager(), nullptr);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (controller->getSampleRate(), 48000.0);

    // Blocks from the device reach the controller, which replaces the input with the file.
    controller->setPlaybackReadTimeout (5000);
    controller->initFromAudioFile (writeRamp ("ramp.wav", 48000.0, 2.0));
    playFrom (*controller, 0.5);
    juce::AudioBuffer<float> buffer (2, 256);
    // An input of 0.9 would read as index 720000. Finding 24000 shows that the file has replaced
    // the input and is not mixed with it.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.9f, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (firstIndex (buffer), 24000);
    EXPECT_EQ (sampleIndexOf (buffer.getSample (0, 255)), 24255);

    AudioProcessor plugin (HostWrapper::vst3);
    EXPECT_FALSE (plugin.hasControllerOfMode (pluginModeStandalone));
}

TEST_F (StandaloneControllerTest, timelineViewsReachTheTransportThroughTheTreesRequestHandler)
{
    ControllerRig rig;
    rig.open (writeRamp ("ramp.wav", 48000.0, 3.0));
    auto* handler = rig.controller->getPlaybackRequestHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_TRUE (handler->canRequestLoopRegion());
    EXPECT_TRUE (handler->canRequestPlaybackPosition());
    EXPECT_FALSE (handler->usesMusicalGrid());

    qv_gui::TimelineBarLoopRegion loop { true, true, 0.5, 1.5 };
    handler->requestLoopRegion (loop, true);
    EXPECT_TRUE (rig.controller->isLoopEnabled());
    EXPECT_DOUBLE_EQ (rig.controller->getLoopStart(), 0.5);
    EXPECT_DOUBLE_EQ (rig.controller->getLoopEnd(), 1.5);

    // No block is rendered in this test, so the request itself must write the play head, 1 s *
    // 48000, whether or not anything plays.
    handler->requestPlaybackPosition (1.0);
    EXPECT_EQ (rig.controller->getPlayHeadState()->getTimeInSamples(), std::optional<juce::int64> (48000));
}

TEST_F (StandaloneControllerTest, theStopAtTheFilesEndIsAnnouncedOnEveryPlay)
{
    ControllerRig rig;
    // The file has 2400 samples, less than five blocks, so the ten blocks allowed below are enough
    // to run past its end.
    rig.open (writeRamp ("short.wav", 48000.0, 0.05));
    rig.controller->setPlaybackReadTimeout (0);
    int announced = 0;
    struct Listener : PluginModelObject
    {
        using PluginModelObject::PluginModelObject;
        void playbackStateChanged() override { ++*count; }
        int* count = nullptr;
    } listener (rig.controller.get());
    listener.count = &announced;

    // The second play comes after the watch had nothing left to do for a while.
    for (int play = 0; play < 2; ++play)
    {
        SCOPED_TRACE (play);
        playFrom (*rig.controller, 0.0);
        // Drops anything announced by the start of playback, so that only the stop is counted.
        announced = 0;
        for (int block = 0; block < 10 && rig.controller->isPlaying(); ++block)
            rig.render(); // the audio thread reaches the end and stops the transport
        ASSERT_FALSE (rig.controller->isPlaying());
        EXPECT_TRUE (qv_test::waitFor ([&] { return announced == 1; }, 2000)) << announced;
        // Keeps messages flowing for another 300 ms, in which a second announcement would arrive.
        // The pause also gives the next play the idle time before it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_EQ (announced, 1) << "announced once";
    }
}
