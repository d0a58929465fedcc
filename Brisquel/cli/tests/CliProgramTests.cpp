// The built standalone program, run as a child process the way scripts and users run it.
#include "../../files/tests/EncodedTestFile.h"
#include "CliProgramRun.h"

#include <support/SmallDisk.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>
#include <support/TestAudio.h>
#include <support/TimingFactor.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using cli_program_run::Result;

class CliProgramTest : public qv_test::TempHomeTest
{
protected:
    static Result run (juce::StringArray arguments, int timeoutMs = 300000)
    {
        return cli_program_run::run (std::move (arguments), timeoutMs);
    }

    juce::File speech (const juce::String& relative, const juce::String& text)
    {
        const auto file = home().getChildFile ("in").getChildFile (relative);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (qv_test::audio::speak (text, file)) << "espeak-ng could not speak";
        return file;
    }

    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    juce::File out (const juce::String& relative) const { return home().getChildFile ("out").getChildFile (relative); }

    /** The largest sample difference of the first channel of two renders of the same length. */
    static float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        return largest;
    }
};
} // namespace

TEST_F (CliProgramTest, aSpokenRecordingRunsEndToEndThroughTheWorker)
{
    const auto input = speech ("take.wav", "The quick brown fox jumps over the lazy dog. Then it takes a breath.");
    const auto inputSize = input.getSize();

    const auto result = run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName(),
                               "--export-noise", "--export-regions", "--sample-rate", "48000" });

    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Processing take.wav... done (")) << result.output;

    for (const auto* name : { "take.wav", "take_noise.wav" })
    {
        SCOPED_TRACE (name);
        const auto reader = open (out (name));
        ASSERT_NE (reader, nullptr);
        EXPECT_DOUBLE_EQ (reader->sampleRate, 48000.0);
        EXPECT_GT (reader->lengthInSamples, 48000);
    }

    const auto processed = qv_test::audio::readFile (out ("take.wav"));
    EXPECT_GT (processed.getMagnitude (0, 0, processed.getNumSamples()), 0.01f) << "the processed voice is silent";

    const auto json = juce::JSON::parse (out ("take_regions.json").loadFileAsString());
    EXPECT_EQ ((int) json["version"], 1);
    EXPECT_GT ((double) json["duration_seconds"], 1.0);
    EXPECT_EQ (input.getSize(), inputSize);
}

TEST_F (CliProgramTest, speechLevelledPastFullScaleComesOutUnderItWithItsLoudness)
{
    // Speech peaking at -5 dBFS, levelled to -10 LUFS: the levelling alone would push its
    // peaks far past full scale.
    const auto spoken = speech ("spoken.wav", "The quick brown fox jumps over the lazy dog. Then it takes a breath, and "
                                              "speaks again, rather loudly this time.");
    double rate = 0.0;
    auto audio = qv_test::audio::readFile (spoken, &rate);
    ASSERT_GT (audio.getNumSamples(), 0);
    audio.applyGain (juce::Decibels::decibelsToGain (-5.0f) / audio.getMagnitude (0, audio.getNumSamples()));
    const auto input = home().getChildFile ("in/hot.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (input, audio, rate, 16));

    const auto result = run ({ "--input", input.getFullPathName(), "--output", out ("hot.wav").getFullPathName(),
                               "--param", "RideTargetLoudnessMode=LUFS-I Custom", "--param", "RideTargetLufsI=-10" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto processed = qv_test::audio::readFile (out ("hot.wav"));
    ASSERT_GT (processed.getNumSamples(), 0);
    const auto peak = processed.getMagnitude (0, processed.getNumSamples());
    EXPECT_LT (peak, 0.95f) << "no sample at or near full scale";
    EXPECT_GT (processed.getRMSLevel (0, 0, processed.getNumSamples()),
               2.5f * audio.getRMSLevel (0, 0, audio.getNumSamples()))
        << "the levelling still raised the voice";
}

TEST_F (CliProgramTest, anMp3ComesOutWithTheOriginalsLengthAndTiming)
{
    // Half-second tone bursts every second from 0.3 s on; the encoder adds its priming and
    // padding, which the file's header names.
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> original (1, (int) (rate * 6.0));
    original.clear();
    std::vector<int> onsets;
    for (double t = 0.3; t < 5.5; t += 1.0)
    {
        const int at = (int) std::lround (t * rate);
        onsets.push_back (at);
        for (int i = 0; i < (int) (rate * 0.5); ++i)
            original.setSample (0, at + i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
    }
    const auto input = home().getChildFile ("in/bursts.mp3");
    input.getParentDirectory().createDirectory();
    ASSERT_TRUE (encoded_test_file::write (input, original, (int) rate, "libmp3lame")) << "this FFmpeg has no MP3 encoder";

    // Recover Lowend's zero-phase band would ring ahead of such hard onsets: this is about the
    // decoder's timing.
    const auto result = run ({ "--input", input.getFullPathName(), "--output", out ("bursts.wav").getFullPathName(), "--param",
                               "RecoverLowend=0", "--param", "RecoverHighsAmount=0" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto processed = qv_test::audio::readFile (out ("bursts.wav"));
    EXPECT_EQ (processed.getNumSamples(), original.getNumSamples());

    // Each burst starts where it started: the first sample above a tenth of its level, within
    // 1 ms (the encoder's low-pass smears the very first cycle).
    for (const auto at : onsets)
    {
        int found = -1;
        for (int k = at - (int) (rate * 0.05); k < at + (int) (rate * 0.05) && found < 0; ++k)
            if (std::abs (processed.getSample (0, k)) > 0.03f)
                found = k;
        EXPECT_NEAR (found, at, (int) (rate * 0.001)) << "burst at " << at;
    }
}

// A recording at another rate than the models' is resampled there and back. Its end must come
// through as loud as it went in: the resampler's held-back samples once stayed behind, which
// silenced the last milliseconds of every such recording and all of a very short one.
TEST_F (CliProgramTest, aRecordingAtAnotherRateThanTheModelsKeepsItsEnd)
{
    constexpr double rate = 48000.0;
    const double lengthsInSeconds[] = { 1.0, 0.02 };
    for (const auto seconds : lengthsInSeconds)
    {
        SCOPED_TRACE (juce::String (seconds) + " s");
        const auto tone = qv_test::audio::sine (rate, seconds, 220.0, 0.3f);
        const auto input = home().getChildFile ("in/tone.wav");
        input.getParentDirectory().createDirectory();
        ASSERT_TRUE (qv_test::audio::writeWav (input, tone, rate, 16));

        const auto result = run ({ "--input", input.getFullPathName(), "--output", out ("tone.wav").getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto processed = qv_test::audio::readFile (out ("tone.wav"));
        ASSERT_EQ (processed.getNumSamples(), tone.getNumSamples());
        const int last = (int) (rate * 0.01);
        const int from = tone.getNumSamples() - last;
        EXPECT_GT (processed.getRMSLevel (0, from, last), 0.5f * tone.getRMSLevel (0, from, last)) << "the last 10 ms went quiet";
    }
}

// A float recording may go past full scale. The isolated noise is the recording minus the
// cleaned voice; the voice once reached the worker clipped at full scale, so the noise held
// most of a hot recording's voice.
TEST_F (CliProgramTest, aFloatRecordingPastFullScaleKeepsItsVoiceOutOfTheNoise)
{
    constexpr double rate = 44100.0;
    const auto hot = qv_test::audio::sine (rate, 1.0, 220.0, 4.0f); // peaks at +12 dBFS
    const auto input = home().getChildFile ("in/hot.wav");
    input.getParentDirectory().createDirectory();
    ASSERT_TRUE (qv_test::audio::writeWav (input, hot, rate, 32));

    const auto result = run ({ "--input", input.getFullPathName(), "--output", out ("hot.wav").getFullPathName(), "--export-noise" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto noise = qv_test::audio::readFile (out ("hot_noise.wav"));
    ASSERT_EQ (noise.getNumSamples(), hot.getNumSamples());
    EXPECT_LT (noise.getRMSLevel (0, 0, noise.getNumSamples()), 0.05f * hot.getRMSLevel (0, 0, hot.getNumSamples()));
}

// The cache folder deleted while a long recording is analysed: the processed file is made
// again from the dry audio, so the chunks finished before it must be analysed again. They once
// came out unprocessed, and the run said "done".
TEST_F (CliProgramTest, aCacheDeletedDuringTheRunStillGivesTheWholeProcessing)
{
    double rate = 0.0;
    const auto spoken = qv_test::audio::readFile (speech ("take.wav", "Well, here we are. Seven silly swans sang softly. "
                                                                       "Then nobody minded at all."), &rate);
    ASSERT_GT (spoken.getNumSamples(), 0);
    juce::AudioBuffer<float> longTake (1, (int) (rate * 300.0)); // ten chunks
    for (int at = 0; at < longTake.getNumSamples(); at += spoken.getNumSamples())
        longTake.copyFrom (0, at, spoken, 0, 0, juce::jmin (spoken.getNumSamples(), longTake.getNumSamples() - at));
    const auto input = home().getChildFile ("in/long.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (input, longTake, rate, 16));

    const auto plain = run ({ "--input", input.getFullPathName(), "--output", out ("plain.wav").getFullPathName() });
    ASSERT_EQ (plain.exitCode, 0) << plain.output;

    const auto cache = home().getChildFile (".config/Quorvane/Brisquel/analysable_cache");
    cache.deleteRecursively();
    juce::ChildProcess program;
    ASSERT_TRUE (program.start ({ QV_TEST_BRISQUEL_PROGRAM, "--input", input.getFullPathName(), "--output",
                                  out ("deleted.wav").getFullPathName() }));
    // Once three chunks have their cleaned voice, the first is processed and written; most are
    // still to come.
    const auto until = juce::Time::getMillisecondCounter() + 120000;
    while (cache.findChildFiles (juce::File::findFiles, true, "iso_*.wav").size() < 3 && program.isRunning()
           && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (20);
    EXPECT_TRUE (program.isRunning()) << "the run ended before the cache could be deleted";
    cache.deleteRecursively();
    const auto output = program.readAllProcessOutput();
    ASSERT_TRUE (program.waitForProcessToFinish (300000));
    ASSERT_EQ (program.getExitCode(), 0u) << output;

    // Chunks analysed again lack their neighbours' earlier results, so they may differ a little
    // from the plain run; a chunk left unprocessed differs from it as much as the dry take does.
    const auto expected = qv_test::audio::readFile (out ("plain.wav"));
    const auto written = qv_test::audio::readFile (out ("deleted.wav"));
    ASSERT_GT (expected.getNumSamples(), 0);
    ASSERT_EQ (written.getNumSamples(), expected.getNumSamples());
    const auto span = [] (const juce::AudioBuffer<float>& audio, int start, int length)
    { return juce::AudioBuffer<float> (const_cast<float* const*> (audio.getArrayOfReadPointers()), 1, start, length); };
    const int chunk = (int) (rate * 30.0);
    for (int start = 0; start < expected.getNumSamples(); start += chunk)
    {
        SCOPED_TRACE ("chunk from " + juce::String (start / rate) + " s");
        const int length = juce::jmin (chunk, expected.getNumSamples() - start);
        EXPECT_LT (largestDifference (span (written, start, length), span (expected, start, length)),
                   0.5f * largestDifference (span (longTake, start, length), span (expected, start, length)))
            << "processed, not the dry take";
    }
}

TEST_F (CliProgramTest, aFolderIsMirroredBelowTheOutput)
{
    speech ("day one/take 1.wav", "First take.");
    speech ("day two/late/take 2.wav", "Second take.");

    const auto result = run ({ "--input", home().getChildFile ("in").getFullPathName(), "--output",
                               out ({}).getFullPathName(), "--export-regions" });

    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (out ("day one/take 1.wav").existsAsFile());
    EXPECT_TRUE (out ("day one/take 1_regions.json").existsAsFile());
    EXPECT_TRUE (out ("day two/late/take 2.wav").existsAsFile());
    EXPECT_TRUE (result.output.contains ("Completed: 2/2 succeeded, 0 failed.")) << result.output;
}

TEST_F (CliProgramTest, answersAndUsageErrorsEndWithTheirExitCodes)
{
    const auto emptyFolder = home().getChildFile ("empty");
    emptyFolder.createDirectory();
    const auto input = home().getChildFile ("in/take.wav");
    input.getParentDirectory().createDirectory();
    ASSERT_TRUE (qv_test::audio::writeWav (input, qv_test::audio::sine (8000.0, 0.5, 200.0), 8000.0));
    const auto blocker = home().getChildFile ("blocker");
    blocker.replaceWithText ("a file where a folder should go");
    // A folder where an output file would go was removed when empty, and failed the file
    // only after its whole analysis when not.
    const auto folderAsOutput = home().getChildFile ("folder.wav");
    folderAsOutput.createDirectory();
    const auto folderAsNoise = out ("take_noise.wav");
    folderAsNoise.getChildFile ("kept.txt").create();

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        { "help", { "--help" }, 0, "Brisquel CLI - Headless voice audio processing" },
        { "parameter list", { "--list-params" }, 0, "Available parameters (--param Key=Value):" },
        { "missing output", { "--input", input.getFullPathName() }, 1, "Error: --input and --output are required." },
        { "unknown option", { "--frobnicate" }, 1, "frobnicate" },
        { "no audio in the folder", { "--input", emptyFolder.getFullPathName(), "--output", out ({}).getFullPathName() }, 2,
          "Error: No supported audio files found in input." },
        { "output folder blocked",
          { "--input", input.getFullPathName(), "--output", blocker.getChildFile ("x/take.wav").getFullPathName() }, 5,
          "Error: Output directory does not exist and could not be created: " },
        { "output file is a folder", { "--input", input.getFullPathName(), "--output", folderAsOutput.getFullPathName() },
          1, "Error: Output would replace a folder: " },
        { "noise file is a folder",
          { "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName(), "--export-noise" }, 1,
          "Error: Output would replace a folder: " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = run (c.arguments, 60000);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (c.text)) << result.output;
    }

    EXPECT_TRUE (folderAsOutput.isDirectory());
    EXPECT_TRUE (folderAsNoise.getChildFile ("kept.txt").existsAsFile());
    EXPECT_FALSE (out ("take.wav").exists());
}

// A file given as the preset that holds no preset once rendered the take with the default
// settings and reported it done. It is refused before anything is written.
TEST_F (CliProgramTest, aPresetFileThatIsNoPresetIsRefusedAndNothingIsWritten)
{
    const auto input = home().getChildFile ("in/take.wav");
    input.getParentDirectory().createDirectory();
    ASSERT_TRUE (qv_test::audio::writeWav (input, qv_test::audio::sine (8000.0, 0.5, 200.0), 8000.0));
    const auto presets = home().getChildFile ("presets");
    ASSERT_TRUE (presets.createDirectory());

    const char garbage[] = { '\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n', '\0', '\x7f' };
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes; // no file at all when `exists` is false
        bool exists;
        const char* text;
    };
    const Case cases[] = {
        { "binary.QV", { garbage, sizeof (garbage) }, true, "Error: Cannot load preset " },
        { "empty.QV", {}, true, "the file is empty" },
        { "cut off.QV", { "<?xml version=\"1.0\"?>\n<Analysable Gain=\"2", 40 }, true, "Error: Cannot load preset " },
        { "session.QV", { "<Session/>", 10 }, true, "it holds a Session tree, not a parameter tree" },
        { "absent.QV", {}, false, "Path does not exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto preset = presets.getChildFile (c.name);
        // Writing no bytes would delete the file rather than leave it empty.
        if (c.exists)
            ASSERT_TRUE (c.bytes.isEmpty() ? preset.create().wasOk()
                                           : preset.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const auto result = run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName(),
                                   "--preset", preset.getFullPathName() },
                                 60000);
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_TRUE (result.output.contains (c.text)) << result.output;
        EXPECT_TRUE (result.output.contains (preset.getFullPathName())) << result.output;
        EXPECT_FALSE (result.output.contains ("done")) << result.output;
        EXPECT_FALSE (out ({}).exists()) << "nothing is written";
    }
}

// A path was checked as written (a leading '~' being a folder of that name in the working
// folder) and then opened through JUCE, which takes a leading '~' for a home folder: the run
// read, wrote or loaded another file than the one checked.
TEST_F (CliProgramTest, aPathThatStartsWithATildeNamesTheSameFileFromItsCheckToItsUse)
{
    const auto work = home().getChildFile ("work");
    // Joined by hand: JUCE's getChildFile is the parsing that took '~' for the home folder.
    const auto below = [&] (const juce::String& name) { return juce::File (work.getFullPathName() + "/" + name); };
    const auto tilde = below ("~");
    ASSERT_TRUE (tilde.createDirectory().wasOk());
    ASSERT_TRUE (qv_test::audio::writeWav (tilde.getChildFile ("t.wav"), qv_test::audio::sine (16000.0, 1.0, 200.0), 16000.0));
    ASSERT_TRUE (qv_test::audio::writeWav (work.getChildFile ("in.wav"), qv_test::audio::sine (16000.0, 1.0, 200.0), 16000.0));
    const auto made = run ({ "create-preset", tilde.getChildFile ("p.QV").getFullPathName(), "--param", "Gain=2" }, 60000);
    ASSERT_EQ (made.exitCode, 0) << made.output;

    // The user's own home as the system knows it, whatever HOME says.
    const auto* user = ::getpwuid (::geteuid());
    ASSERT_NE (user, nullptr);
    const juce::String userName (user->pw_name);
    const auto userHome = juce::File (juce::String (user->pw_dir));
    const auto userFile = "o4-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".wav";

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        bool homeHasALongerTake; // $HOME/t.wav, three seconds
        juce::StringArray written;  // below the working folder
        juce::File notWritten;
    };
    const Case cases[] = {
        { "input", { "--input", "~/t.wav", "--output", "o.wav" }, true, { "o.wav" }, {} },
        { "input, none in the home folder", { "--input", "~/t.wav", "--output", "o2.wav" }, false, { "o2.wav" }, {} },
        { "output", { "--input", "in.wav", "--output", "~/o1.wav" }, false, { "~/o1.wav" }, home().getChildFile ("o1.wav") },
        { "output below a user's name", { "--input", "in.wav", "--output", "~" + userName + "/" + userFile }, false,
          { "~" + userName + "/" + userFile }, userHome.getChildFile (userFile) },
        { "export names beside an output whose name starts with '~'",
          { "--input", "in.wav", "--output", "~o5.wav", "--export-noise", "--export-regions" }, false,
          { "~o5.wav", "~o5_noise.wav", "~o5_regions.json" }, {} },
        { "preset", { "--input", "in.wav", "--output", "o6.wav", "--preset", "~/p.QV" }, false, { "o6.wav" }, {} },
        { "created preset", { "create-preset", "~/calm" }, false, { "~/calm.QV" }, home().getChildFile ("calm.QV") },
        { "created preset whose name starts with '~'", { "create-preset", "~calm" }, false, { "~calm.QV" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto homeTake = home().getChildFile ("t.wav");
        if (c.homeHasALongerTake)
            ASSERT_TRUE (qv_test::audio::writeWav (homeTake, qv_test::audio::sine (16000.0, 3.0, 200.0), 16000.0));
        else
            homeTake.deleteFile();

        juce::StringArray command { "env", "-C", work.getFullPathName(), QV_TEST_BRISQUEL_PROGRAM };
        command.addArray (c.arguments);
        const auto result = cli_program_run::runCommand (command, 300000);
        const bool wroteElsewhere = c.notWritten.exists();
        c.notWritten.deleteFile(); // what a wrong run wrote outside the test's folders

        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_FALSE (wroteElsewhere) << c.notWritten.getFullPathName();
        for (const auto& name : c.written)
            EXPECT_TRUE (below (name).existsAsFile()) << name << "\n" << result.output;

        if (c.written[0].endsWith (".QV"))
            EXPECT_TRUE (result.output.contains ("Created preset: " + below (c.written[0]).getFullPathName())) << result.output;

        if (c.written[0].endsWith (".wav"))
        {
            double rate = 0.0;
            const auto audio = qv_test::audio::readFile (below (c.written[0]), &rate);
            if (rate > 0.0) // a missing output has failed above
                EXPECT_NEAR (audio.getNumSamples() / rate, 1.0, 0.01) << "the take below the working folder was processed";
        }
    }
}

// Arguments reach the program as bytes: one that is not UTF-8 text is refused before anything
// reads it as text (it once made the program write a preset under a name never given).
// The product's own folders live below HOME. On a disk too full for the processed audio the
// analysis warns in a message box; the command line has no screen for one and once crashed
// there. The file fails with its message and exit code instead.
TEST_F (CliProgramTest, aHomeOnAFullDiskFailsTheFileWithoutAScreenForItsWarning)
{
    const auto input = speech ("take.wav", "One short sentence to clean up.");
    const qv_test::SmallDisk disk (home().getChildFile ("full home"), 256);
    if (! disk.isMounted())
        GTEST_SKIP() << "mounting a small disk needs root";

    Result result;
    {
        const qv_test::ScopedEnvironment fullHome ("HOME", disk.getFolder().getFullPathName());
        const qv_test::ScopedEnvironment noScreen ("DISPLAY", "");
        result = run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName() });
    }

    EXPECT_EQ (result.exitCode, 4) << result.output;
    EXPECT_TRUE (result.output.contains ("FAILED")) << result.output;
    EXPECT_FALSE (out ("take.wav").exists());
}

TEST_F (CliProgramTest, anArgumentThatIsNotUtf8IsRefusedAndNothingIsWritten)
{
    const auto folder = home().getChildFile ("work");
    folder.createDirectory();
    const std::string program (QV_TEST_BRISQUEL_PROGRAM);
    const std::string arguments[] = { "create-preset", "p\xe0\xe0\xe0\xff'1\x07--pcreate-presn=40" };

    int errPipe[2];
    ASSERT_EQ (::pipe (errPipe), 0);
    const auto child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        ::dup2 (errPipe[1], 2);
        ::close (errPipe[0]);
        if (::chdir (folder.getFullPathName().toRawUTF8()) != 0)
            ::_exit (99);
        const char* argv[] = { program.c_str(), arguments[0].c_str(), arguments[1].c_str(), nullptr };
        ::execv (program.c_str(), const_cast<char* const*> (argv));
        ::_exit (98);
    }
    ::close (errPipe[1]);
    std::string err;
    char chunk[512];
    for (ssize_t got; (got = ::read (errPipe[0], chunk, sizeof (chunk))) > 0;)
        err.append (chunk, (size_t) got);
    ::close (errPipe[0]);
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);

    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 1);
    EXPECT_NE (err.find ("Error: Argument 2 is not valid UTF-8 text"), std::string::npos) << err;
    EXPECT_NE (err.find ("'1\\x07--pcreate-presn=40'."), std::string::npos) << "the bell is shown, not rung: " << err;
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

namespace
{
/** What sox says when it reads the file through; empty when it has nothing to complain about. */
juce::String soxComplaints (const juce::File& file)
{
    juce::ChildProcess sox;
    if (! sox.start (juce::StringArray { "sox", "-V2", file.getFullPathName(), "-n", "stat" },
                     juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
        return "sox did not start";
    const auto text = sox.readAllProcessOutput();
    sox.waitForProcessToFinish (60000);

    juce::StringArray complaints;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.containsIgnoreCase ("warn") || line.containsIgnoreCase ("fail") || line.containsIgnoreCase ("error"))
            complaints.add (line);
    return complaints.joinIntoString ("\n");
}

class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, const char* value) : name (nameToSet) { ::setenv (name, value, 1); }
    ~ScopedEnvironment() { ::unsetenv (name); }

private:
    const char* name;
};
} // namespace

TEST_F (CliProgramTest, standardOutputCarriesOnlyTheResultLinesEvenWithTheLogOnTheConsole)
{
    const auto input = speech ("take.wav", "One short sentence to clean up.");
    const ScopedEnvironment verbose ("QV_LOG_LEVEL", "INFO");

    // Standard output alone: standard error is not read.
    const auto processed = cli_program_run::run (
        { "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName(), "--export-noise" }, 300000,
        cli_program_run::Streams::outputOnly);
    ASSERT_EQ (processed.exitCode, 0);
    EXPECT_TRUE (processed.output.matchesWildcard ("Processing take.wav... done (*s)\n", false)) << processed.output;

    // A regions-only run skips steps on purpose; that is not an error worth a line.
    const auto regions = run ({ "--input", input.getFullPathName(), "--output", out ("regions.wav").getFullPathName(),
                                "--regions-only" });
    ASSERT_EQ (regions.exitCode, 0) << regions.output;
    EXPECT_FALSE (regions.output.containsIgnoreCase ("[error]")) << regions.output;
    EXPECT_TRUE (regions.output.contains (" done (")) << regions.output;
    EXPECT_TRUE (out ("regions_regions.json").existsAsFile());

    for (const auto* name : { "take.wav", "take_noise.wav" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (soxComplaints (out (name)), "");
        const auto reader = open (out (name));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 16u) << "espeak-ng speaks 16-bit files";
    }
}

// A preset saved while one fix was heard alone carries that solo. A render from the command
// line has no one listening: it must come out whole, whether the preset is given or is the
// default one that every new file starts from.
TEST_F (CliProgramTest, aFixHeardAloneWhenThePresetWasSavedDoesNotReachTheOutput)
{
    const auto input = speech ("take.wav", "Well, here we are. Seven silly swans sang softly. Then nobody minded at all.");
    const auto plain = home().getChildFile ("plain.QV");
    const auto made = run ({ "create-preset", plain.getFullPathName() });
    ASSERT_EQ (made.exitCode, 0) << made.output;
    auto xml = juce::XmlDocument::parse (plain);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("ListenModeActiveSection", "Gate"); // the pauses heard alone
    const auto soloed = home().getChildFile ("soloed.QV");
    ASSERT_TRUE (xml->writeTo (soloed));
    const auto defaultPreset = home().getChildFile ("Documents/Quorvane/Brisquel Presets/Default.QV");
    ASSERT_TRUE (defaultPreset.getParentDirectory().createDirectory());

    // Renders the take with `preset` given on the command line, or as the default preset.
    const auto render = [&] (const juce::File& preset, bool asDefault, const juce::String& name)
    {
        juce::StringArray arguments { "--input", input.getFullPathName(), "--output", out (name).getFullPathName() };
        if (asDefault)
            EXPECT_TRUE (preset.copyFileTo (defaultPreset));
        else
            arguments.addArray ({ "--preset", preset.getFullPathName() });
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return qv_test::audio::readFile (out (name));
    };

    for (const bool asDefault : { false, true })
    {
        SCOPED_TRACE (asDefault ? "as the default preset" : "given with --preset");
        const auto whole = render (plain, asDefault, "whole.wav");
        const auto written = render (soloed, asDefault, "soloed.wav");
        ASSERT_GT (whole.getNumSamples(), 0);
        ASSERT_EQ (written.getNumSamples(), whole.getNumSamples());
        EXPECT_LT (largestDifference (written, whole), 1.0e-4f) << "the whole processing, not the pauses alone";
    }
}

// A preset made with create-preset holds the settings it was given: the run that applies it
// comes out as the run given the same settings with --param (and, with none, as a plain run).
TEST_F (CliProgramTest, aCreatedPresetRendersAsTheSameSettingsGivenWithParam)
{
    const auto input = speech ("take.wav", "Well, here we are. Seven silly swans sang softly. Then nobody minded at all.");
    const juce::StringArray settingsCases[] = {
        {},
        { "SibilanceSensitivity=0.8", "BreathBelowVoice=20" },
    };
    int index = 0;
    for (const auto& settings : settingsCases)
    {
        SCOPED_TRACE (settings.joinIntoString (" "));
        const auto preset = home().getChildFile ("made" + juce::String (++index));
        juce::StringArray create { "create-preset", preset.getFullPathName() };
        juce::StringArray direct { "--input", input.getFullPathName(), "--output", out ("direct.wav").getFullPathName() };
        for (const auto& setting : settings)
        {
            create.addArray ({ "--param", setting });
            direct.addArray ({ "--param", setting });
        }
        const auto made = run (create);
        ASSERT_EQ (made.exitCode, 0) << made.output;
        const auto viaPreset = run ({ "--input", input.getFullPathName(), "--output", out ("preset.wav").getFullPathName(),
                                      "--preset", preset.getFullPathName() + ".QV" });
        ASSERT_EQ (viaPreset.exitCode, 0) << viaPreset.output;
        const auto viaParam = run (direct);
        ASSERT_EQ (viaParam.exitCode, 0) << viaParam.output;

        const auto a = qv_test::audio::readFile (out ("preset.wav"));
        const auto b = qv_test::audio::readFile (out ("direct.wav"));
        ASSERT_GT (a.getNumSamples(), 0);
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        EXPECT_LT (largestDifference (a, b), 1.0e-4f) << "the preset's settings were changed on the way";
    }
}

namespace
{
/** How the process ended: its exit code, or -1 when a signal ended it or it did not end in time. */
int waitForExitCode (pid_t child, int timeoutMs = 120000)
{
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (::waitpid (child, &status, WNOHANG) == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        juce::Thread::sleep (20);
    }
    ::kill (child, SIGKILL);
    ::waitpid (child, &status, 0);
    return -1;
}

/** Waits until `ready` holds, asking every `stepMs`; false when the time ran out. */
bool waitUntil (const std::function<bool()>& ready, int timeoutMs = 120000, int stepMs = 20)
{
    for (int waited = 0; waited < timeoutMs; waited += stepMs)
    {
        if (ready())
            return true;
        juce::Thread::sleep (stepMs);
    }
    return false;
}

/** Whether the process has the folder open (the system names it by its path without links). */
bool holdsOpen (pid_t process, const juce::File& folder)
{
    char real[PATH_MAX];
    if (::realpath (folder.getFullPathName().toRawUTF8(), real) == nullptr)
        return false;
    const auto descriptors = "/proc/" + std::to_string (process) + "/fd";
    auto* listing = ::opendir (descriptors.c_str());
    if (listing == nullptr)
        return false;
    bool found = false;
    while (const auto* entry = ::readdir (listing))
    {
        char target[PATH_MAX];
        const auto length = ::readlink ((descriptors + "/" + entry->d_name).c_str(), target, sizeof (target));
        found = found || (length > 0 && std::string (target, (size_t) length) == real);
    }
    ::closedir (listing);
    return found;
}

/** Inference workers still running with `home` as their HOME. */
int countWorkersOf (const juce::File& home)
{
    return (int) cli_program_run::findWorkersOf (home).size();
}

juce::AudioBuffer<float> repeated (const juce::AudioBuffer<float>& audio, int length)
{
    juce::AudioBuffer<float> result (1, length);
    for (int at = 0; at < length; at += audio.getNumSamples())
        result.copyFrom (0, at, audio, 0, 0, juce::jmin (audio.getNumSamples(), length - at));
    return result;
}
} // namespace

// Ctrl+C once ended the run as a success (exit code 0); SIGTERM and SIGHUP ended it where it
// stood, leaving the recording's cache folder (as large as the recording) and, during a write,
// a cut-off hidden file in the output folder, with the worker running on for a minute.
TEST_F (CliProgramTest, anInterruptedRunSaysSoLeavesNothingBehindAndALaterRunGivesTheSameOutput)
{
    double rate = 0.0;
    const auto spoken = qv_test::audio::readFile (speech ("take.wav", "Well, here we are. Seven silly swans sang softly. "
                                                                       "Then nobody minded at all."), &rate);
    ASSERT_GT (spoken.getNumSamples(), 0);
    const auto input = home().getChildFile ("in/long.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (input, repeated (spoken, (int) (rate * 240.0)), rate, 16)); // eight chunks
    const auto cache = home().getChildFile (".config/Quorvane/Brisquel/analysable_cache");
    const auto handOff = home().getChildFile (".config/Quorvane/Brisquel/temp/ipc_cache");
    const juce::StringArray arguments { "--input", input.getFullPathName(), "--output", out ("long.wav").getFullPathName(),
                                        "--export-noise", "--export-regions" };

    const auto plain = run ({ "--input", input.getFullPathName(), "--output", out ("plain.wav").getFullPathName() });
    ASSERT_EQ (plain.exitCode, 0) << plain.output;

    struct Case
    {
        const char* name;
        int signalNumber;
        bool toTheGroup; // Ctrl+C in a terminal reaches the worker too
    };
    const Case cases[] = {
        { "SIGINT", SIGINT, false },
        { "SIGTERM", SIGTERM, false },
        { "SIGHUP", SIGHUP, false },
        { "SIGINT", SIGINT, true },
    };

    for (const auto& c : cases)
    {
        const auto signalNumber = c.signalNumber;
        const juce::String name (c.name);
        SCOPED_TRACE (name + (c.toTheGroup ? " to the group" : ""));
        const auto log = home().getChildFile ("run.log");
        const auto child = cli_program_run::start (arguments, log);
        ASSERT_GT (child, 0);
        // Mid-analysis: the first chunks have their cleaned voice, most are still to come.
        EXPECT_TRUE (waitUntil ([&] { return cache.findChildFiles (juce::File::findFiles, true, "iso_*.wav").size() >= 2; }));
        ::kill (c.toTheGroup ? -child : child, signalNumber);
        const int exitCode = waitForExitCode (child);
        const auto output = log.loadFileAsString();

        EXPECT_EQ (exitCode, 128 + signalNumber) << output;
        EXPECT_TRUE (output.contains ("Processing long.wav... FAILED (interrupted)")) << output;
        EXPECT_TRUE (output.contains ("Interrupted by " + name + ".")) << output;
        EXPECT_FALSE (output.contains ("done")) << output;
        EXPECT_EQ (out ({}).findChildFiles (juce::File::findFiles, false, "long*").size(), 0) << "no output of the run";
        EXPECT_EQ (out ({}).findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no hidden temporary file";
        EXPECT_EQ (cache.findChildFiles (juce::File::findDirectories, false).size(), 0) << "the cache folder is removed";
        EXPECT_TRUE (waitUntil ([&] { return countWorkersOf (home()) == 0; }, 5000)) << "the worker has ended";
        // The request in flight and its answer carry their audio in files of the hand-off folder.
        EXPECT_EQ (handOff.findChildFiles (juce::File::findFiles, false, "*").size(), 0) << "no hand-off file is left";
    }

    // Whatever an interruption left, the next run is a whole run.
    const auto again = run (arguments);
    ASSERT_EQ (again.exitCode, 0) << again.output;
    EXPECT_TRUE (out ("long.wav").hasIdenticalContentTo (out ("plain.wav")));
}

// Only the window and the plug-in tidied the hand-off folder: on a machine used from the
// command line alone, the files of killed runs stayed for good. A run removes those older than
// a day, and nothing that a window working at the same time may still need.
TEST_F (CliProgramTest, aRunRemovesHandOffFilesOlderThanADayAndLeavesTheRecentOnes)
{
    const auto input = speech ("take.wav", "Seven silly swans sang softly.");
    const auto temp = home().getChildFile (".config/Quorvane/Brisquel/temp");

    struct Case
    {
        const char* name;
        juce::RelativeTime age;
        bool kept;
    };
    const Case cases[] = {
        { "ipc_cache/killed.wav", juce::RelativeTime::hours (25), false },
        { "ipc_cache/.hidden.wav", juce::RelativeTime::hours (25), false },
        { "ipc_cache/yesterday.wav", juce::RelativeTime::hours (23), true },
        { "ipc_cache/in flight.wav", juce::RelativeTime::seconds (1), true },
        { "ipc_cache/old folder/kept.wav", juce::RelativeTime::hours (25), true },
        { "window.tmp", juce::RelativeTime::minutes (6), true }, // the window's temporary files are its own
    };

    const auto now = juce::Time::getCurrentTime();
    for (const auto& c : cases)
    {
        const auto file = temp.getChildFile (c.name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("RIFF"));
        ASSERT_TRUE (file.setLastModificationTime (now - c.age));
    }

    const auto result = run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    for (const auto& c : cases)
        EXPECT_EQ (temp.getChildFile (c.name).existsAsFile(), c.kept) << c.name;
}

// A folder run stopped while its second file is analysed keeps the first file's outputs whole
// and writes nothing of the second.
TEST_F (CliProgramTest, aFolderRunInterruptedBetweenFilesKeepsTheFilesItFinished)
{
    double rate = 0.0;
    const auto spoken = qv_test::audio::readFile (speech ("take.wav", "Seven silly swans sang softly."), &rate);
    ASSERT_GT (spoken.getNumSamples(), 0);
    const auto folder = home().getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (qv_test::audio::writeWav (folder.getChildFile ("a.wav"), repeated (spoken, (int) (rate * 5.0)), rate, 16));
    ASSERT_TRUE (qv_test::audio::writeWav (folder.getChildFile ("b.wav"), repeated (spoken, (int) (rate * 240.0)), rate, 16));

    const auto alone = run ({ "--input", folder.getChildFile ("a.wav").getFullPathName(), "--output",
                              home().getChildFile ("alone/a.wav").getFullPathName(), "--export-noise" });
    ASSERT_EQ (alone.exitCode, 0) << alone.output;

    const auto log = home().getChildFile ("run.log");
    const auto child = cli_program_run::start ({ "--input", folder.getFullPathName(), "--output", out ({}).getFullPathName(),
                                       "--export-noise" }, log);
    ASSERT_GT (child, 0);
    EXPECT_TRUE (waitUntil ([&] { return log.loadFileAsString().contains ("Processing b.wav..."); }));
    ::kill (child, SIGINT);
    const int exitCode = waitForExitCode (child);
    const auto output = log.loadFileAsString();

    EXPECT_EQ (exitCode, 128 + SIGINT) << output;
    EXPECT_TRUE (output.contains ("Processing a.wav... done")) << output;
    EXPECT_TRUE (output.contains ("Processing b.wav... FAILED (interrupted)")) << output;
    EXPECT_TRUE (out ("a.wav").hasIdenticalContentTo (home().getChildFile ("alone/a.wav")));
    EXPECT_TRUE (out ("a_noise.wav").hasIdenticalContentTo (home().getChildFile ("alone/a_noise.wav")));
    EXPECT_FALSE (out ("b.wav").exists());
    EXPECT_FALSE (out ("b_noise.wav").exists());
}

// The regions document was written with a call that ignores a failed write: on a full disk a
// cut-off document replaced the earlier one under its name, and the run said "done".
TEST_F (CliProgramTest, aRegionsDocumentThatDoesNotFitOnTheDiskFailsTheFileAndKeepsTheEarlierOne)
{
    double rate = 0.0;
    const auto spoken = qv_test::audio::readFile (speech ("take.wav", "Well, here we are. Seven silly swans sang softly."),
                                                  &rate);
    ASSERT_GT (spoken.getNumSamples(), 0);
    const auto input = home().getChildFile ("in/long.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (input, repeated (spoken, (int) (rate * 120.0)), rate, 16));

    const auto whole = run ({ "--input", input.getFullPathName(), "--output", out ("long.wav").getFullPathName(),
                              "--regions-only" });
    ASSERT_EQ (whole.exitCode, 0) << whole.output;
    const auto wholeSize = out ("long_regions.json").getSize();
    ASSERT_GT (wholeSize, 16 * 1024) << "a document larger than the disk";

    const qv_test::SmallDisk disk (home().getChildFile ("small disk"), 16);
    if (! disk.isMounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    const auto earlier = disk.getFolder().getChildFile ("long_regions.json");
    const juce::String earlierText ("{ \"version\": 1, \"duration_seconds\": 1.0, \"regions\": [], \"plosives\": [] }");
    ASSERT_TRUE (earlier.replaceWithText (earlierText));

    const auto result = run ({ "--input", input.getFullPathName(), "--output",
                               disk.getFolder().getChildFile ("long.wav").getFullPathName(), "--regions-only" });

    EXPECT_EQ (result.exitCode, 4) << result.output;
    EXPECT_TRUE (result.output.contains ("Processing long.wav... FAILED (regions export error)")) << result.output;
    EXPECT_EQ (earlier.loadFileAsString(), earlierText) << "the earlier document is kept";
    EXPECT_EQ (disk.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "nothing half written is left";
}

// The debugger wait blocks the message loop that hears of a signal: one SIGTERM (a script's
// kill) no longer ended a program waiting for a debugger.
TEST_F (CliProgramTest, aProgramWaitingForADebuggerEndsOnTheFirstSignal)
{
    const auto input = speech ("take.wav", "One short sentence.");
    const auto log = home().getChildFile ("run.log");
    const auto child = cli_program_run::start ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName(),
                                       "--wait-for-debugger" }, log);
    ASSERT_GT (child, 0);
    EXPECT_TRUE (waitUntil ([&] { return log.loadFileAsString().contains ("Waiting for debugger to attach..."); }));
    ::kill (child, SIGTERM);
    const int exitCode = waitForExitCode (child, 20000);
    const auto output = log.loadFileAsString();

    EXPECT_EQ (exitCode, 128 + SIGTERM) << output;
    EXPECT_TRUE (output.contains ("Interrupted by SIGTERM.")) << output;
    EXPECT_FALSE (output.contains ("Processing")) << output;
    EXPECT_FALSE (out ("take.wav").exists());
}

// The walk of an input folder ran before the message loop that hears of a signal, and went on
// through every link it met: with a link to "/" in the folder, one SIGTERM (timeout's, kill's,
// a service manager's) or one SIGINT left it walking, silent, for minutes, its memory growing.
// The tree here is the test's own, large enough that its walk is still under way when the
// signal comes: the machine's own root may be small, or hold a mount whose stat hangs.
TEST_F (CliProgramTest, aFolderWalkThroughALargeTreeEndsOnTheFirstSignalWithNothingWritten)
{
    const auto folder = home().getChildFile ("folder");
    const auto many = folder.getChildFile ("many");
    ASSERT_TRUE (many.createDirectory().wasOk());
    // Names of a few files (a file system allows some 65000 to one), which cost no room: the
    // walk looks at each.
    for (int i = 0; i < 100000; ++i)
    {
        const auto one = folder.getChildFile (juce::String (i / 50000) + ".txt");
        ASSERT_TRUE (one.existsAsFile() || one.replaceWithText ("x"));
        ASSERT_EQ (::link (one.getFullPathName().toRawUTF8(), (many.getFullPathName() + "/" + juce::String (i) + ".txt").toRawUTF8()), 0);
    }
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), many.getChildFile ("loop").getFullPathName().toRawUTF8()), 0);

    for (const auto signalNumber : { SIGTERM, SIGINT })
    {
        const juce::String name (signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        SCOPED_TRACE (name);
        const auto log = home().getChildFile ("run.log");
        const auto child = cli_program_run::start ({ "--input", folder.getFullPathName(), "--output", out ({}).getFullPathName() }, log);
        ASSERT_GT (child, 0);
        // The walk holds the large folder open while it lists it; the signals are taken before.
        EXPECT_TRUE (waitUntil ([&] { return holdsOpen (child, many); }, qv_test::scaledTimeoutMs (60000), 1));
        ::kill (child, signalNumber);
        const int exitCode = waitForExitCode (child, qv_test::scaledTimeoutMs (20000));
        const auto output = log.loadFileAsString();

        EXPECT_EQ (exitCode, 128 + signalNumber) << output;
        EXPECT_TRUE (output.contains ("Interrupted by " + name + ".")) << output;
        EXPECT_FALSE (output.contains ("Processing")) << output;
        EXPECT_FALSE (out ({}).exists()) << "no output folder is made";
        EXPECT_TRUE (waitUntil ([&] { return countWorkersOf (home()) == 0; }, qv_test::scaledTimeoutMs (5000)))
            << "the worker has ended";
    }
}
