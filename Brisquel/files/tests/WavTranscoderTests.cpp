/*
 * Runs WavTranscoder on inputs made on the spot: encoded tones and clicks, damaged files, and AIFF
 * and WAV files put together chunk by chunk. Inputs and results live in separate temporary
 * folders, so a test can check that the input is unchanged and that a refusal leaves nothing
 * behind. Files that should transcode go through one helper that checks the shared properties,
 * deletes the WAV and returns its samples. The limit and header tests bypass that helper and ask
 * for the decoded audio or the reported problem directly.
 */
#include "EncodedTestFile.h"

#include <Brisquel/files/decoding/WavTranscoder.h>
#include <qv_util/audio/AudioFileOpening.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
int modeOf (const juce::File& file)
{
    struct stat info {};
    // Only the nine permission bits are kept, so the result compares directly with an octal mode.
    // A failed stat gives -1, which equals no mode.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}

// As a string, so that two empty files compare equal without handing null pointers to memcmp.
std::string contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

class WavTranscoderTest : public ::testing::Test
{
protected:
    /** Transcodes and checks what every good result shares; returns the decoded WAV. */
    juce::AudioBuffer<float> transcodeGood (const juce::File& input, double expectedRate, int expectedChannels)
    {
        const auto before = contentOf (input);
        const auto wav = WavTranscoder::transcodeToWavIfNeeded (input, temp.get());

        EXPECT_TRUE (wav.existsAsFile());
        EXPECT_EQ (wav.getParentDirectory(), temp.get());
        EXPECT_TRUE (wav.getFileName().startsWith ("temp_") && wav.hasFileExtension ("wav"));
        EXPECT_EQ (modeOf (wav), 0600) << "a transcoded recording is the user's alone";
        EXPECT_EQ (contentOf (input), before) << "the input is only read";

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));

        // A fatal ASSERT needs a function that returns void, so the failure is added by hand and
        // an empty buffer goes back.
        if (reader == nullptr)
        {
            ADD_FAILURE() << "no WAV written";
            return {};
        }

        EXPECT_EQ (reader->getFormatName(), "WAV file");
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, expectedRate);
        EXPECT_EQ ((int) reader->numChannels, expectedChannels);

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        // The reader is released before the file it reads is deleted. Deleting the file keeps the
        // folder empty for the next pass of a loop.
        reader.reset();
        EXPECT_TRUE (wav.deleteFile());
        return audio;
    }

    bool tempIsEmpty() const { return temp.get().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty(); }

    qv_test::ScopedTempFolder inputs, temp;
};
} // namespace

TEST_F (WavTranscoderTest, filesTheAnalysisReadsAreLeftAlone)
{
    const auto tone = qv_test::audio::sine (44100.0, 0.2, 440.0);

    for (const auto* name : { "a.wav", "b.WAV", "c.aiff", "d.aif", "e.FLAC" })
    {
        SCOPED_TRACE (name);
        const auto file = inputs.child (name);
        // The contents are plain text, so these results show that the extension decides, in upper
        // or lower case.
        ASSERT_TRUE (file.replaceWithText ("whatever is inside"));
        EXPECT_FALSE (WavTranscoder::needsTranscoding (file));
        EXPECT_EQ (WavTranscoder::transcodeToWavIfNeeded (file, temp.get()), juce::File());
    }

    // A missing input gives the same empty juce::File as one that needs no transcoding.
    EXPECT_EQ (WavTranscoder::transcodeToWavIfNeeded (inputs.child ("missing.mp3"), temp.get()), juce::File());
    EXPECT_TRUE (tempIsEmpty());
}

TEST_F (WavTranscoderTest, oggVorbisBecomesA24BitWav)
{
    const auto tone = qv_test::audio::sine (44100.0, 1.0, 440.0, 0.5f, 2);
    const auto ogg = inputs.child ("take.ogg");
    ASSERT_TRUE (qv_test::audio::writeOgg (ogg, tone, 44100.0));

    const auto audio = transcodeGood (ogg, 44100.0, 2);

    // The length may differ by 2048 samples, about 46 ms at 44100 Hz. The level is measured on the
    // second channel, so a right channel lost or left silent would fail.
    EXPECT_NEAR (audio.getNumSamples(), tone.getNumSamples(), 2048);
    EXPECT_NEAR (audio.getRMSLevel (1, 0, audio.getNumSamples()), tone.getRMSLevel (1, 0, tone.getNumSamples()), 0.03);
}

TEST_F (WavTranscoderTest, aacInM4aAndMp4IsDecodedThroughFfmpeg)
{
    const auto tone = qv_test::audio::sine (48000.0, 1.5, 440.0, 0.5f, 2);

    for (const auto* name : { "take.m4a", "clip.mp4" })
    {
        SCOPED_TRACE (name);
        const auto file = inputs.child (name);

        // GTEST_SKIP leaves the whole test, so a missing encoder for the first name also keeps the
        // second from being tried.
        if (! encoded_test_file::writeAac (file, tone, 48000))
            GTEST_SKIP() << "this FFmpeg cannot encode AAC into " << name;

        const auto audio = transcodeGood (file, 48000.0, 2);

        EXPECT_NEAR (audio.getNumSamples(), tone.getNumSamples(), 2048);
        EXPECT_NEAR (audio.getRMSLevel (0, 0, audio.getNumSamples()), tone.getRMSLevel (0, 0, tone.getNumSamples()), 0.03);
    }
}

TEST_F (WavTranscoderTest, unusableInputsGiveNoFileAndLeaveNothingBehind)
{
    const auto tone = qv_test::audio::sine (48000.0, 1.0, 440.0);
    const auto m4a = inputs.child ("good.m4a");
    const bool haveAac = encoded_test_file::writeAac (m4a, tone, 48000);

    struct Case
    {
        const char* name;
        // Returns false when the input could not be made; the loop then passes over the case.
        std::function<bool (const juce::File&)> make;
    };

    const Case cases[] = {
        { "text.m4a", [] (const juce::File& f) { return f.replaceWithText ("not audio at all"); } },
        { "empty.mp3", [] (const juce::File& f) { return f.create().wasOk(); } },
        { "text.ogg", [] (const juce::File& f) { return f.replaceWithText ("OggS but not really"); } },
        { "noise.mp4", [] (const juce::File& f)
          {
              juce::MemoryBlock junk (64 * 1024);
              juce::Random random (7);
              random.fillBitsRandomly (junk.getData(), junk.getSize());
              return f.replaceWithData (junk.getData(), junk.getSize());
          } },
        { "cut.m4a", [&] (const juce::File& f)
          {
              juce::MemoryBlock whole;
              // The first half of a valid file: it starts properly and then breaks off. The flag
              // is tested first, so nothing is loaded when no AAC file was written.
              return haveAac && m4a.loadFileAsData (whole) && f.replaceWithData (whole.getData(), whole.getSize() / 2);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = inputs.child (c.name);

        if (! c.make (file))
            continue; // no encoder for the cut file

        const auto before = contentOf (file);
        EXPECT_EQ (WavTranscoder::transcodeToWavIfNeeded (file, temp.get()), juce::File());
        // All cases share the folder, so checking after each one ties a leftover to the input that
        // caused it.
        EXPECT_TRUE (tempIsEmpty());
        EXPECT_EQ (contentOf (file), before);
    }
}

TEST_F (WavTranscoderTest, limitsRefuseLongAndWideFilesBeforeDecodingThemWhole)
{
    const auto tone = qv_test::audio::sine (48000.0, 2.0, 440.0, 0.5f, 2);
    const auto ogg = inputs.child ("two seconds.ogg");
    ASSERT_TRUE (qv_test::audio::writeOgg (ogg, tone, 48000.0));
    const auto m4a = inputs.child ("two seconds.m4a");
    const bool haveAac = encoded_test_file::writeAac (m4a, tone, 48000);

    struct Case
    {
        const char* name;
        double maxSeconds;
        int maxChannels;
        const char* error; // empty: decodes
    };

    // The inputs are 2 s of stereo. Each refusal tightens one limit only, to 1 s or to 1 channel,
    // so the error text can be traced to that limit.
    const Case cases[] = {
        { "within", 3.0, 32, "" },
        { "too long", 1.0, 32, "longer than" },
        { "too many channels", 3.0, 1, "channel count" },
    };

    for (const auto& file : { ogg, m4a })
    {
        if (file == m4a && ! haveAac)
            continue;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (file.getFileName() + ": " + c.name);
            FfmpegAudioDecoder::Limits limits;
            limits.maxSeconds = c.maxSeconds;
            limits.maxChannels = c.maxChannels;

            const auto decoded = WavTranscoder::loadWholeFile (file, limits);

            if (juce::String (c.error).isEmpty())
            {
                EXPECT_TRUE (decoded.ok()) << decoded.error;
                EXPECT_EQ (decoded.sampleRate, 48000.0);
                EXPECT_EQ (decoded.audio.getNumChannels(), 2);
            }
            else
            {
                EXPECT_TRUE (decoded.error.contains (c.error)) << decoded.error;
                EXPECT_EQ (decoded.audio.getNumSamples(), 0);
            }
        }
    }
}

namespace
{
/** Clicks (a short raised-cosine pulse) every 0.25 s from 0.1037 s on, mono. */
juce::AudioBuffer<float> clickTrain (double rate, double seconds, std::vector<int>& positions)
{
    juce::AudioBuffer<float> audio (1, (int) (rate * seconds));
    audio.clear();
    constexpr int halfWidth = 3;

    // Stopping 0.05 s before the end keeps the three samples after the last centre inside the
    // buffer. For 3 s at 48000 Hz this gives 12 clicks, the first at 0.1037 * 48000 = 4977.6,
    // rounded to 4978.
    for (double t = 0.1037; t < seconds - 0.05; t += 0.25)
    {
        const int at = (int) std::lround (t * rate);
        positions.push_back (at);

        // The pulse has a single highest sample: 0.8 at i = 0, about 0.68 at 1, 0.4 at 2 and 0.12
        // at 3, the same on both sides. It would reach zero at 4, hence the divisor halfWidth + 1.
        // The clear peak is what lets a search find the centre again.
        for (int i = -halfWidth; i <= halfWidth; ++i)
            audio.setSample (0, at + i, 0.8f * 0.5f * (1.0f + std::cos (juce::MathConstants<float>::pi * (float) i / (halfWidth + 1))));
    }

    return audio;
}

/** Where the decoded signal is largest within 20 ms of each original click. */
std::vector<int> clickPositionsNear (const juce::AudioBuffer<float>& audio, const std::vector<int>& expected, double rate)
{
    std::vector<int> found;
    // This is 960 samples at 48000 Hz. The clicks lie 12000 apart, so no window reaches a
    // neighbouring click.
    const int reach = (int) (rate * 0.02);

    for (const auto at : expected)
    {
        // Stays -1 when the window holds no sample above zero, which then fails the comparison
        // with the click position. Among equal peaks the first one wins.
        int best = -1;
        float bestValue = 0.0f;

        for (int k = juce::jmax (0, at - reach); k < juce::jmin (audio.getNumSamples(), at + reach); ++k)
            if (audio.getSample (0, k) > bestValue)
            {
                bestValue = audio.getSample (0, k);
                best = k;
            }

        found.push_back (best);
    }

    return found;
}
} // namespace

TEST_F (WavTranscoderTest, compressedFilesKeepTheOriginalsLengthAndTimingToTheSample)
{
    // The encoders put priming samples before the audio and padding after it, and name both
    // in the stream (a LAME header, an MP4 edit list, the Opus pre-skip and end trimming).
    struct Case
    {
        const char* name;
        const char* encoder;
        int positionTolerance; // samples
    };

    const Case cases[] = {
        { "clicks.mp3", "libmp3lame", 1 },
        { "clicks.m4a", "aac", 1 },
        { "clicks opus.ogg", "libopus", 1 },
        { "clicks vorbis.ogg", "libvorbis", 1 },
    };

    constexpr double rate = 48000.0;
    std::vector<int> clicks;
    const auto original = clickTrain (rate, 3.0, clicks);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = inputs.child (c.name);

        // A missing encoder is a failure here, not a skip, yet the remaining encoders still run.
        if (! encoded_test_file::write (file, original, (int) rate, c.encoder))
        {
            ADD_FAILURE() << "this FFmpeg cannot encode with " << c.encoder;
            continue;
        }

        const auto decoded = transcodeGood (file, rate, 1);
        // No tolerance, unlike the tone tests: 3 s at 48000 Hz must come back as exactly 144000
        // samples.
        EXPECT_EQ (decoded.getNumSamples(), original.getNumSamples()) << "the priming and padding are dropped";

        const auto found = clickPositionsNear (decoded, clicks, rate);

        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_NEAR (found[i], clicks[i], c.positionTolerance) << "click " << i;
    }
}

TEST_F (WavTranscoderTest, anAiffWhoseChunksClaimMoreThanItHoldsIsRefusedBeforeItsChunksAreWalked)
{
    // A comment chunk of 65535 notes in a few hundred bytes: JUCE's reader would take each
    // note from the bytes that follow, and from past the end.
    const auto write = [] (juce::MemoryOutputStream& out, const char* id, juce::uint32 length)
    {
        // The length is written as given, not measured, so a header can claim more than follows
        // it. AIFF numbers are big-endian.
        out.write (id, 4);
        out.writeIntBigEndian ((int) length);
    };

    for (const bool commentFits : { true, false })
    {
        SCOPED_TRACE (commentFits ? "a comment chunk as large as its notes" : "a comment chunk of 65535 notes");
        juce::MemoryOutputStream body;
        body.write ("AIFF", 4);
        write (body, "COMM", 18);
        // These must be exactly the 18 bytes the header above claims, or the next chunk would be
        // looked for in the wrong place.
        const unsigned char comm[] = { 0, 1, 0, 0, 0, 4, 0, 16, 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        body.write (comm, sizeof (comm));
        // A note count of 2 bytes, a note header of 8 and a text of 4 make 14. Without the note
        // only the count follows, so the chunk is 2 bytes long.
        write (body, "COMT", commentFits ? 2 + 8 + 4 : 2);
        body.writeShortBigEndian (commentFits ? 1 : (short) 0xffff);
        if (commentFits)
        {
            const unsigned char note[] = { 0, 0, 0, 1, 0, 0, 0, 4, 'n', 'o', 't', 'e' };
            body.write (note, sizeof (note));
        }
        // Two zero 32-bit fields take 8 bytes and four 16-bit samples the other 8. The chunk
        // lengths here are all even, so no padding byte is needed.
        write (body, "SSND", 8 + 8);
        body.writeIntBigEndian (0);
        body.writeIntBigEndian (0);
        for (int i = 0; i < 4; ++i)
            body.writeShortBigEndian ((short) (1000 * i));

        // The body is built first because FORM states its length. That length is true in both
        // variants, so only the comment chunk tells them apart.
        juce::MemoryOutputStream whole;
        write (whole, "FORM", (juce::uint32) body.getDataSize());
        whole.write (body.getData(), body.getDataSize());
        const auto file = inputs.child (commentFits ? "fits.aiff" : "claims.aiff");
        ASSERT_TRUE (file.replaceWithData (whole.getData(), whole.getDataSize()));

        EXPECT_EQ (WavTranscoder::findProblemReadingAsIs (file).isEmpty(), commentFits)
            << WavTranscoder::findProblemReadingAsIs (file);
    }
}

// JUCE's WAV reader takes memory for a broadcast-extension chunk as large as its header says,
// before it finds that the file is a few bytes long. The sample data is what may run past the
// end: as a size written to a pipe it is read to the end, as the size of a file cut off it is
// refused, counted from where the samples start (the whole file's bytes took in the header's
// too, and the reader made up the difference as silence).
TEST_F (WavTranscoderTest, aWavIsReadToWhereItsSamplesEndAndOnlyItsSampleDataMayRunPastTheEnd)
{
    struct Case
    {
        const char* name;
        juce::uint32 bextClaims;
        juce::uint32 dataClaims;
        const char* problem; // a wildcard; empty: reads the 4 frames it holds
    };
    // Each sample is 2 bytes, so the data chunk really holds 8 bytes, or 4 frames. A claim of 16
    // means 8 frames: 4 / 44100 s is 0.000091 s and 8 / 44100 s is 0.000181 s, as the message
    // says.
    const Case cases[] = {
        { "a fitting bext chunk", 8, 8, "" },
        { "a bext chunk claiming 1.3 GB", 1342177280u, 8, "the file could not be read" },
        { "sample data cut off after 4 of 8 frames", 8, 16, "it ends after 0.000091 s of its declared 0.000181 s" },
        { "sample data of the size ffmpeg writes to a pipe", 8, 0xffffffffu, "" },
        { "sample data of the size sox writes to a pipe", 8, 0x7ffff000u, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);
        body.write ("fmt ", 4);
        // The six fields that follow take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. The byte rate among
        // them is 44100 * 2 = 88200. WAV numbers are little-endian, which is what writeInt and
        // writeShort produce.
        body.writeInt (16);
        body.writeShort (1);     // PCM
        body.writeShort (1);     // mono
        body.writeInt (44100);
        body.writeInt (88200);
        body.writeShort (2);
        body.writeShort (16);
        body.write ("bext", 4);
        body.writeInt ((int) c.bextClaims);
        // Eight bytes are written whatever the header claims, so the 1.3 GB claim runs far past
        // the end of the file.
        body.writeRepeatedByte (0, 8);
        body.write ("data", 4);
        // The cast changes only the type: 0xffffffff becomes -1 and writes the same four bytes.
        body.writeInt ((int) c.dataClaims);
        for (int i = 0; i < 4; ++i)
            body.writeShort ((short) (1000 * i));

        juce::MemoryOutputStream whole;
        whole.write ("RIFF", 4);
        // The true length in each case, 4 + 24 + 16 + 16 = 60 bytes, so only the bext and data
        // lengths can be false.
        whole.writeInt ((int) body.getDataSize());
        whole.write (body.getData(), body.getDataSize());
        const auto file = inputs.child (juce::String (c.name).replaceCharacter (' ', '_') + ".wav");
        ASSERT_TRUE (file.replaceWithData (whole.getData(), whole.getDataSize()));

        const auto problem = WavTranscoder::findProblemReadingAsIs (file);
        EXPECT_TRUE (problem.matchesWildcard (c.problem, false)) << problem;
        const auto decoded = WavTranscoder::loadWholeFile (file, {});
        // The expected count follows from the reported problem, so the check and the full load
        // have to agree on each file.
        EXPECT_EQ (decoded.audio.getNumSamples(), problem.isEmpty() ? 4 : 0) << decoded.error;
    }
}

// JUCE's WAV reader takes no 64-bit floats, and the analysis reads a WAV as it stands: such a
// file is named for what it is, never "not a readable audio file".
TEST_F (WavTranscoderTest, aWavOf64BitFloatsIsRefusedForWhatItIs)
{
    const auto wav = inputs.child ("doubles.wav");
    ASSERT_TRUE (qv_test::audio::writeWav64BitFloat (wav, qv_test::audio::sine (8000.0, 0.001, 440.0), 8000.0));

    // The check puts "it " in front of the fault, while the load returns the bare text. Both are
    // compared with the shared constant, so a change of its wording needs no edit here.
    EXPECT_EQ (WavTranscoder::findProblemReadingAsIs (wav), "it " + juce::String (qv_util::sixtyFourBitFloatWavFault));
    const auto decoded = WavTranscoder::loadWholeFile (wav, {});
    EXPECT_EQ (decoded.error, qv_util::sixtyFourBitFloatWavFault);
    EXPECT_EQ (decoded.audio.getNumSamples(), 0);
}
