/*
 * Drives CliController inside the test process with whole command lines and judges it by its exit
 * code, its captured console text and the files left under a temporary home. The fixture's run()
 * builds the controller, pumps the JUCE message loop until the exit callback stores a code, then
 * destroys the controller, so tests inspect copies and written files afterwards. Inputs must exist
 * before run(), and recordParameters must be set before it for parameter values to be kept.
 * Failure cases get as much attention as successes: damaged inputs, a failed inference and a stall
 * each have to end with an exit code of their own accord.
 */
#include "CliTestSupport.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/cli/CliController.h>
#include <Brisquel/cli/CliExitCode.h>
#include <Brisquel/parameters/AnalysableParameter.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

namespace
{
/** Hangs under the controller and records the parameter values the tree announces. */
class ParameterRecorder : public PluginModelObject
{
public:
    explicit ParameterRecorder (PluginModelObject* parent) : PluginModelObject (parent) {}

    void parameterChanged (std::shared_ptr<Analysable>, const AnalysableParameter& parameter, const juce::var& value,
                           ParameterChangeSource) override
    {
        // A later announcement of the same id replaces the earlier one, so the map ends up with
        // the value that won: 4 followed by -3 leaves -3.
        values[parameter.getId().toString()] = value;
    }

    // Keyed by the id's text. An id that was never announced has no entry, and operator[] would
    // quietly add a void one, so check count() before reading a value.
    std::map<juce::String, juce::var> values;
};

// The captured console belongs to the fixture rather than to one run(), so its text piles up over
// several runs in a test unless the test clears it between them.
class CliControllerTest : public qv_test::TempHomeTest
{
protected:
    // Writes a 16-bit, 220 Hz sine below in/, creating subfolders named in `relative`. A failed
    // write is only recorded as a test failure; the file is returned all the same.
    juce::File wav (const juce::String& relative, double seconds = 2.0, double rate = 44100.0)
    {
        const auto file = home().getChildFile ("in").getChildFile (relative);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::sine (rate, seconds, 220.0, 0.3f), rate, 16));
        return file;
    }

    /** Runs the command line to its end (or gives up after `limitMs`); the exit code, -1 when none. */
    int run (const juce::StringArray& arguments, int stallLimitMs = 60000, int limitMs = 120000,
             const std::function<void (CliController&)>& whileRunning = {})
    {
        // Marks a run that has not ended; the loop below relies on real exit codes not being
        // negative.
        int code = -1;
        CliController::Setup setup;
        setup.console = &captured.console;
        // Refers to the local `code`, so the controller must not outlive this call.
        setup.onExit = [&] (int c) { code = c; };
        setup.stallLimitMs = stallLimitMs;
        controller = std::make_unique<CliController> (arguments, setup);

        // The recorder needs the controller as its parent, so it can only join after construction:
        // anything announced inside the controller's constructor is not recorded.
        if (recordParameters)
            recorder = std::make_unique<ParameterRecorder> (controller.get());

        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (code < 0 && juce::Time::getMillisecondCounterHiRes() - start < limitMs)
        {
            // Messages and timers are delivered only while the loop is dispatched. Short slices of
            // 20 ms let the exit code, the time limit and the hook be looked at in between. The
            // hook is also called after the slice in which the code arrived.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            if (whileRunning)
                whileRunning (*controller);
        }

        // Copied out now because the recorder does not survive the call.
        if (recorder != nullptr)
            recordedValues = recorder->values;

        // Child before parent: the recorder was built with the controller as its parent.
        recorder.reset();
        controller.reset();
        return code;
    }

    // Only builds the path and creates nothing, so a test can also use it to check that an output
    // is absent.
    juce::File out (const juce::String& relative) const { return home().getChildFile ("out").getChildFile (relative); }

    // Gives 0.0 for a file that is missing or unreadable, so a comparison with a real rate fails
    // instead of crashing.
    static double rateOf (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        return reader != nullptr ? reader->sampleRate : 0.0;
    }

    CapturedConsole captured;
    std::unique_ptr<CliController> controller;
    std::unique_ptr<ParameterRecorder> recorder;
    bool recordParameters = false;
    std::map<juce::String, juce::var> recordedValues;
};
} // namespace

TEST_F (CliControllerTest, aFileIsAnalysedAndItsOutputsWrittenAtTheAskedRate)
{
    const auto input = wav ("take.wav");
    juce::MemoryBlock before, after;
    ASSERT_TRUE (input.loadFileAsData (before));

    // The input is at 44100 Hz, so an output at 48000 Hz can only come from the option. The names
    // of the noise and regions files are built from the output's: take.wav gives take_noise.wav
    // and take_regions.json.
    const int code = run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName(),
                            "--export-noise", "--export-regions", "--sample-rate", "48000" });

    EXPECT_EQ (code, cliSuccess) << captured.errText();
    // The pattern must match the whole text, so this line is all that may reach standard output;
    // the star stands for the elapsed time.
    EXPECT_TRUE (captured.outText().matchesWildcard ("Processing take.wav... done (*s)\n", false)) << captured.outText();
    EXPECT_DOUBLE_EQ (rateOf (out ("take.wav")), 48000.0);
    EXPECT_DOUBLE_EQ (rateOf (out ("take_noise.wav")), 48000.0);

    const auto json = juce::JSON::parse (out ("take_regions.json").loadFileAsString());
    EXPECT_EQ ((int) json["version"], 1);
    // 88200 samples at 44100 Hz are 2.0 s. The tolerance is far below one sample (about 2.3e-5 s),
    // so being off by a single sample would fail.
    EXPECT_NEAR ((double) json["duration_seconds"], 2.0, 1.0e-9);
    EXPECT_TRUE (json["regions"].isArray());
    EXPECT_TRUE (json["plosives"].isArray());
    ASSERT_TRUE (input.loadFileAsData (after));
    EXPECT_EQ (after, before) << "the input was changed";
}

TEST_F (CliControllerTest, aFolderIsProcessedRecursivelyIntoMirroredPathsAndFailuresAreCounted)
{
    wav ("sub/a.wav");
    // A rate other than the helper's default, so that an output rate fixed at 44100 Hz would show.
    wav ("b.wav", 1.0, 22050.0);
    // The .wav name brings it into the batch and its content makes it fail, which gives the 2/3 in
    // the summary below.
    home().getChildFile ("in/sub/notes.wav").replaceWithText ("not audio");

    const int code = run ({ "--input", home().getChildFile ("in").getFullPathName(), "--output", out ({}).getFullPathName() });

    EXPECT_EQ (code, cliSomeFailed);
    EXPECT_TRUE (out ("sub/a.wav").existsAsFile());
    EXPECT_TRUE (out ("b.wav").existsAsFile());
    EXPECT_FALSE (out ("sub/notes.wav").exists());
    EXPECT_DOUBLE_EQ (rateOf (out ("b.wav")), 22050.0) << "without --sample-rate the input's rate stays";
    EXPECT_TRUE (captured.errText().contains ("FAILED - Cannot read: notes.wav")) << captured.errText();
    EXPECT_TRUE (captured.outText().contains ("Completed: 2/3 succeeded, 1 failed.")) << captured.outText();
}

TEST_F (CliControllerTest, unusableInputsFailWithTheirMessageAndLeaveTheInputAlone)
{
    // One bad input: `make` creates it at the given path, and `message` is the complete error text
    // expected, without its line end.
    struct Case
    {
        const char* name;
        const char* fileName;
        std::function<void (const juce::File&)> make;
        const char* message;
    };

    // Builds just the 44-byte header of a mono PCM WAV file. The caller decides how many data
    // bytes really follow, which is how a file can declare more than it holds.
    const auto wavHeader = [] (juce::uint32 dataBytes, juce::uint32 rate, juce::uint16 bits)
    {
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
        header.writeInt ((int) (36 + dataBytes));
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        header.writeShort (1);
        header.writeShort (1);
        header.writeInt ((int) rate);
        header.writeInt ((int) (rate * bits / 8));
        header.writeShort ((short) (bits / 8));
        header.writeShort ((short) bits);
        header.write ("data", 4);
        header.writeInt ((int) dataBytes);
        return header.getMemoryBlock();
    };

    const Case cases[] = {
        { "empty", "empty.wav", [] (const juce::File& f) { f.create(); }, "FAILED - Cannot read: empty.wav (it is not a readable audio file)" },
        { "not audio", "text.flac", [] (const juce::File& f) { f.replaceWithText ("hello"); },
          "FAILED - Cannot read: text.flac (it is not a readable audio file)" },
        { "truncated", "cut.wav",
          [&] (const juce::File& f)
          {
              // Declares 160000 bytes, 10 s at 16000 bytes per second, but 4000 follow: 0.25 s,
              // which the message shows as 0.2.
              auto bytes = wavHeader (8000 * 2 * 10, 8000, 16);
              bytes.append (juce::HeapBlock<char> (4000, true).get(), 4000);
              f.replaceWithData (bytes.getData(), bytes.getSize());
          },
          "FAILED - Cannot read: cut.wav (it ends after 0.2 s of its declared 10.0 s)" },
        { "over two hours", "long.wav",
          [&] (const juce::File& f)
          {
              // 7201 s is one second past the limit of 7200 s.
              const juce::uint32 bytes = 8000u * 7201u; // 8-bit mono at 8 kHz
              const auto header = wavHeader (bytes, 8000, 8);
              f.replaceWithData (header.getData(), header.getSize());
              // Sparse: the file has its full size without taking the disk space.
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) (header.getSize() + bytes)), 0);
          },
          "FAILED - Exceeds 2 hour limit: long.wav" },
        { "unreadable", "locked.wav",
          [] (const juce::File& f)
          {
              // Valid audio, so the missing permission is the one reason left to refuse it.
              qv_test::audio::writeWav (f, qv_test::audio::sine (8000, 0.5, 200), 8000);
              ::chmod (f.getFullPathName().toRawUTF8(), 0);
          },
          "FAILED - Cannot read: locked.wav (it cannot be opened (Permission denied))" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = home().getChildFile ("bad").getChildFile (c.fileName);
        input.getParentDirectory().createDirectory();
        c.make (input);
        // Taken after the file is made, so that a difference later can only come from the run.
        const auto size = input.getSize();
        const auto modified = input.getLastModificationTime();

        if (juce::String (c.name) == "unreadable" && input.hasReadAccess())
        {
            input.deleteFile(); // running as a user whom permissions do not stop
            continue;
        }

        // The error text is compared in full below, so the previous case's message has to go
        // first.
        captured.out.str ({});
        captured.err.str ({});
        const auto target = out (juce::String (c.fileName) + ".wav");
        // With a single input, its failure means that all failed, not some.
        EXPECT_EQ (run ({ "--input", input.getFullPathName(), "--output", target.getFullPathName() }), cliAllFailed);
        EXPECT_EQ (captured.errText(), juce::String (c.message) + "\n");
        EXPECT_FALSE (target.exists());
        EXPECT_EQ (input.getSize(), size);
        EXPECT_EQ (input.getLastModificationTime(), modified);
        ::chmod (input.getFullPathName().toRawUTF8(), 0644);
        input.deleteFile();
    }
}

TEST_F (CliControllerTest, aFailedAnalysisIsNoticedWithoutAResultsNotification)
{
    const auto input = wav ("take.wav", 40.0);
    bool failed = false;

    const int code = run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName() }, 60000,
                          60000,
                          [&] (CliController& c)
                          {
                              // There may be no current analysable in the first slices, and the
                              // failure must be injected just once.
                              if (auto analysable = c.getCurrentAnalysable(); analysable != nullptr && ! failed)
                              {
                                  // What the manager does when inference fails: the flag, then a
                                  // notification without new results.
                                  failed = true;
                                  // Set before the notification, so that whoever is notified
                                  // already finds the flag.
                                  analysable->inferenceFailed = true;
                                  analysable->removeFromAnalysisQueue();
                                  c.getAnalysisManager()->notifyStateChange (false);
                              }
                          });

    // Proves that the hook caught the analysis under way; the 40 s input is there to leave it
    // time.
    EXPECT_TRUE (failed);
    EXPECT_EQ (code, cliAllFailed);
    EXPECT_TRUE (captured.errText().contains ("FAILED (analysis error) - take.wav")) << captured.errText();
}

TEST_F (CliControllerTest, aRunThatMakesNoProgressEndsInsteadOfWaiting)
{
    const auto input = wav ("take.wav", 40.0);

    // A stall limit far below the time the analysis needs.
    const int code = run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName() }, 1, 60000);

    // If run() had given up at its own limit the code would be -1, so this shows that the
    // controller ended by itself.
    EXPECT_EQ (code, cliAllFailed);
    EXPECT_TRUE (captured.errText().contains ("FAILED (no progress for")) << captured.errText();
    EXPECT_FALSE (out ("take.wav").exists());
}

TEST_F (CliControllerTest, regionsOnlyWritesTheRegionsAndNoAudio)
{
    const auto input = wav ("take.wav");

    EXPECT_EQ (run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName(), "--regions-only" }),
               cliSuccess)
        << captured.errText();
    // The output path still names a WAV file, but here it serves only to derive the name of the
    // regions file.
    EXPECT_FALSE (out ("take.wav").exists());
    EXPECT_TRUE (out ("take_regions.json").existsAsFile());
}

TEST_F (CliControllerTest, overridesWinOverThePresetGivenWithIt)
{
    const auto input = wav ("take.wav");
    const auto preset = home().getChildFile ("calm.QV");
    int code = -1;
    {
        // A console of its own keeps the preset command's text out of `captured`.
        CapturedConsole quiet;
        CliController::Setup setup;
        setup.console = &quiet.console;
        setup.onExit = [&] (int c) { code = c; };
        // No message loop runs here: the check after this block relies on create-preset calling
        // onExit before its controller is destroyed.
        CliController presetMaker ({ "create-preset", preset.getFullPathName(), "--param", "Gain=4", "--param",
                                     "EnableBreath=0" },
                                   setup);
    }
    ASSERT_EQ (code, cliSuccess);

    recordParameters = true;
    EXPECT_EQ (run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName(), "--preset",
                      preset.getFullPathName(), "--param", "Gain=-3" }),
               cliSuccess)
        << captured.errText();

    // The tree announced the start preset's values, the preset's, then the override.
    ASSERT_EQ (recordedValues.count ("Gain"), 1u);
    // The preset says 4 and the command line -3; applied in the other order, 4 would remain.
    EXPECT_DOUBLE_EQ ((double) recordedValues["Gain"], -3.0);
    ASSERT_EQ (recordedValues.count ("EnableBreath"), 1u);
    // Not overridden, so the preset's value must still stand: an override replaces its own
    // parameter and leaves the others.
    EXPECT_FALSE ((bool) recordedValues["EnableBreath"]);
}

TEST_F (CliControllerTest, edgeInputsComeOutFiniteWithTheirLengthRateAndDepth)
{
    struct Case
    {
        juce::String name;
        juce::AudioBuffer<float> audio;
        double rate;
        int bits;
    };

    std::vector<Case> cases;

    // Clips shorter than the pitch step's window, at the rates a recorder gives.
    for (const double rate : { 8000.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0 })
        for (const double ms : { 17.0, 50.0, 80.0 })
            cases.push_back ({ "clip " + juce::String (ms, 0) + " ms " + juce::String (rate, 0) + ".wav",
                               qv_test::audio::sine (rate, ms / 1000.0, 220.0, 0.3f), rate, 16 });

    // A float recording with a few damaged samples: the rest must come through.
    auto damaged = qv_test::audio::sine (44100.0, 2.0, 220.0, 0.3f, 2);
    // Both channels are hit, at three places within the 88200 samples.
    damaged.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    damaged.setSample (1, 30000, std::numeric_limits<float>::infinity());
    damaged.setSample (0, 60000, -std::numeric_limits<float>::infinity());
    // Needs 32-bit float samples, since integer PCM cannot hold NaN or infinity.
    cases.push_back ({ "damaged.wav", damaged, 44100.0, 32 });
    cases.push_back ({ "silence.wav", qv_test::audio::silence (48000.0, 1.5), 48000.0, 24 });
    // A duration of 1/44100 s at 44100 Hz is exactly one sample.
    cases.push_back ({ "one sample.wav", qv_test::audio::sine (44100.0, 1.0 / 44100.0, 220.0), 44100.0, 24 });
    cases.push_back ({ "full scale.wav", qv_test::audio::sine (44100.0, 1.0, 100.0, 1.0f), 44100.0, 24 });

    for (const auto& c : cases)
    {
        const auto file = home().getChildFile ("edge").getChildFile (c.name);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (qv_test::audio::writeWav (file, c.audio, c.rate, c.bits)) << c.name;
    }

    // All 22 files (18 clips and 4 others) go through one run, hence the longer overall limit; the
    // stall limit stays at a minute.
    const int code = run ({ "--input", home().getChildFile ("edge").getFullPathName(), "--output", out ({}).getFullPathName(),
                            "--export-noise" },
                          60000, 600000);

    EXPECT_EQ (code, cliSuccess) << captured.errText() << captured.outText();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Each input has two outputs to check: silence.wav gives silence.wav and
        // silence_noise.wav.
        for (const auto& name : { c.name, c.name.upToLastOccurrenceOf (".", false, false) + "_noise.wav" })
        {
            SCOPED_TRACE (name);
            double rate = 0.0;
            const auto written = qv_test::audio::readFile (out (name), &rate);
            ASSERT_EQ (written.getNumChannels(), c.audio.getNumChannels());
            // Compared with the buffer that was written, not with the nominal duration: 50 ms at
            // 22050 Hz is 1102.5 samples, which no file can hold.
            EXPECT_EQ (written.getNumSamples(), c.audio.getNumSamples());
            EXPECT_EQ (rate, c.rate);

            // Counted first, so a bad file reports one failure with a total instead of one per
            // sample.
            int nonFinite = 0;
            for (int ch = 0; ch < written.getNumChannels(); ++ch)
                for (int i = 0; i < written.getNumSamples(); ++i)
                    nonFinite += std::isfinite (written.getSample (ch, i)) ? 0 : 1;
            EXPECT_EQ (nonFinite, 0);

            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out (name)));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ ((int) reader->bitsPerSample, c.bits) << "written at the input's depth";
        }
    }

    const auto cleaned = qv_test::audio::readFile (out ("damaged.wav"));
    // Silence would pass the finite check too. This second half of channel 0 includes the damaged
    // sample 60000, so the audio around it must have survived.
    EXPECT_GT (cleaned.getMagnitude (0, 44100, 44100), 0.01f) << "the damaged file kept its audio";
}
