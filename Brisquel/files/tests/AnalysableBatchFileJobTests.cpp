/*
 * Runs batch jobs with real analysis on audio generated in a temporary home folder. Some tests go
 * through a BatchRunner, whose factory makes the jobs; others start an AnalysableBatchFileJob
 * directly to look at its states. The work advances through JUCE's message loop, so each test that
 * starts a job has to pump that loop until the job reports its end. The fixture records the
 * progress of every row at each change and lets a test hook into the same notification.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/files/batch/AnalysableBatchFileJob.h>
#include <Brisquel/files/batch/BatchRunner.h>
#include <Brisquel/files/decoding/WavTranscoder.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>
#include <qv_util/files/ProductFolders.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>
#include <support/TimingFactor.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using batch::BatchFile;

namespace
{
class AnalysableBatchFileJobTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        controller = std::make_unique<LyrControllerBase>();
        runner = std::make_unique<batch::BatchRunner> (AnalysableBatchFileJob::makeFactory (controller->getAnalysisManager()),
                                                       batch::BatchRunner::readDuration);
        // The fixture occupies the runner's only hook for its own record; a test sets the
        // fixture's onChanged instead, which runs after the progress has been stored.
        runner->onChanged = [this]
        {
            const auto rows = runner->getRows();
            for (size_t i = 0; i < rows.size(); ++i)
                progressSeen[i].push_back (rows[i].progress);
            if (onChanged)
                onChanged (rows);
        };
    }

    void TearDown() override
    {
        // The runner goes first, because its job factory was made with the analysis manager of the
        // controller.
        runner.reset();
        controller.reset();
        TempHomeTest::TearDown();
    }

    // Writes a mono-by-default sine as 16-bit WAV, which a job can take without decoding it from a
    // compressed format.
    juce::File wav (const juce::String& name, double seconds, double rate)
    {
        const auto file = home().getChildFile ("in").getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::sine (rate, seconds, 220.0, 0.3f), rate, 16));
        return file;
    }

    // Writes the same tone as Ogg Vorbis, for the tests that need an input which must be decoded
    // first.
    juce::File ogg (const juce::String& name, double seconds, double rate)
    {
        const auto file = home().getChildFile ("in").getChildFile (name);
        file.getParentDirectory().createDirectory();
        const auto audio = qv_test::audio::sine (rate, seconds, 220.0, 0.3f);
        juce::OggVorbisAudioFormat format;
        // A writer that was created owns the stream, and its destruction at the end of this
        // function completes the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 5));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    // Pumps the message loop in slices of 20 ms until the run ends or the limit passes, and fails
    // the test in the second case.
    void runAll (int limitMs = 120000)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (runner->isRunning() && juce::Time::getMillisecondCounterHiRes() - start < limitMs)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // One more slice, so that calls posted at the very end of the run are delivered before the
        // test looks at the results.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_FALSE (runner->isRunning());
    }

    static double rateOf (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // An unreadable file gives 0.0, which matches no expected rate, so the comparison in the
        // test fails rather than the program.
        return reader != nullptr ? reader->sampleRate : 0.0;
    }

    std::unique_ptr<LyrControllerBase> controller;
    std::unique_ptr<batch::BatchRunner> runner;
    // Keyed by row index, which is only meaningful while no row is removed; each list holds one
    // value per notification, repeats included.
    std::map<size_t, std::vector<double>> progressSeen;
    std::function<void (const std::vector<BatchFile>&)> onChanged;
};
} // namespace

TEST_F (AnalysableBatchFileJobTest, filesAreWrittenAtTheirOwnRateWithProgressThatNeverFalls)
{
    const auto a = wav ("a.wav", 35.0, 44100.0); // two chunks
    const auto b = ogg ("b.ogg", 2.0, 32000.0);
    // The bytes are kept to show at the end that the run did not alter its input.
    juce::MemoryBlock before;
    ASSERT_TRUE (a.loadFileAsData (before));

    runner->addFiles ({ a, b });
    ASSERT_TRUE (runner->start ({}));
    runAll();

    const auto rows = runner->getRows();
    ASSERT_EQ (rows.size(), 2u);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.input.getFileName());
        EXPECT_EQ (row.state, BatchFile::done);
        EXPECT_TRUE (row.output.existsAsFile());
    }
    EXPECT_EQ (rows[0].output.getFileName(), "a Brisquel.wav");
    // The two inputs have different rates on purpose: an output at one fixed rate would fail at
    // least one of these checks.
    EXPECT_DOUBLE_EQ (rateOf (rows[0].output), 44100.0);
    EXPECT_DOUBLE_EQ (rateOf (rows[1].output), 32000.0);

    // The condition lets through just the step from 1.0 to 0.0. A fall from 0.6 to 0.4 is still
    // reported, and so is one from 0.6 to 0.0.
    for (const auto& [row, seen] : progressSeen)
        for (size_t i = 1; i < seen.size(); ++i)
            if (seen[i] != 0.0 || seen[i - 1] != 1.0) // a row's own run only; 0 before it starts
                EXPECT_GE (seen[i], seen[i - 1]) << "row " << row << " step " << i;

    juce::MemoryBlock after;
    ASSERT_TRUE (a.loadFileAsData (after));
    EXPECT_EQ (after, before) << "the input was changed";
}

// Plants a foreign file under the output name after the runner has chosen that name, so the check
// made while naming cannot catch it and the job itself has to notice when it writes.
TEST_F (AnalysableBatchFileJobTest, anOutputThatAppearsDuringTheAnalysisIsNeverOverwritten)
{
    const auto input = wav ("take.wav", 3.0, 44100.0);
    juce::File output;
    onChanged = [&] (const std::vector<BatchFile>& rows)
    {
        // The name is known only once the row is being analysed. The last condition makes the file
        // appear once, since later notifications find it there.
        if (rows[0].state == BatchFile::analysing && rows[0].output != juce::File() && ! rows[0].output.exists())
        {
            output = rows[0].output;
            output.replaceWithText ("someone else's file");
        }
    };

    runner->addFiles ({ input });
    ASSERT_TRUE (runner->start ({}));
    runAll();

    // The row fails as an output problem, not as an analysis failure, and the planted text must
    // survive.
    EXPECT_EQ (runner->getRows()[0].state, BatchFile::outputFailed);
    EXPECT_EQ (output.loadFileAsString(), "someone else's file");
    // The pattern matches names that begin with a dot, in the folder where the output would have
    // been written.
    EXPECT_EQ (output.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0)
        << "no temporary file is left beside the output";
}

TEST_F (AnalysableBatchFileJobTest, unusableInputsFailAtOnce)
{
    const auto text = home().getChildFile ("in/notes.wav");
    text.getParentDirectory().createDirectory();
    text.replaceWithText ("not audio");

    // A WAV header in front of more than 2 GiB (sparse, so it takes no disk space).
    const auto huge = wav ("huge.wav", 0.1, 8000.0);
    // Extends the small WAV to one byte over the limit. The cast binds before the addition, so the
    // sum is formed in off_t and not in a narrower type.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) AnalysableBatchFileJob::maxInputBytes + 1), 0);

    runner->addFiles ({ text, huge });
    ASSERT_TRUE (runner->start ({}));
    // Ten seconds instead of two minutes: neither file should get as far as a long decoding or
    // analysis.
    runAll (10000);

    for (const auto& row : runner->getRows())
    {
        SCOPED_TRACE (row.input.getFileName());
        EXPECT_EQ (row.state, BatchFile::inputFailed);
        EXPECT_FALSE (row.output.exists());
    }
}

// The six-channel file stands before the speech, so the test also shows that a refused row does
// not end the run.
TEST_F (AnalysableBatchFileJobTest, hotSpeechIsWrittenUnderFullScaleAndSixChannelsAreRefused)
{
    const auto spoken = home().getChildFile ("spoken.wav");
    ASSERT_TRUE (qv_test::audio::speak ("The quick brown fox jumps over the lazy dog. Then it takes a breath, and speaks "
                                        "again, rather loudly this time.",
                                        spoken));
    double rate = 0.0;
    auto audio = qv_test::audio::readFile (spoken, &rate);
    // Dividing the wanted peak by the present one gives the gain. -5 dB is about 0.56, so speech
    // that peaks at 0.28 is doubled, and the input itself stays clear of full scale.
    audio.applyGain (juce::Decibels::decibelsToGain (-5.0f) / audio.getMagnitude (0, audio.getNumSamples()));
    const auto hot = home().getChildFile ("in/hot.wav");
    hot.getParentDirectory().createDirectory();
    ASSERT_TRUE (qv_test::audio::writeWav (hot, audio, rate, 16));
    const auto six = home().getChildFile ("in/six_ch.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (six, qv_test::audio::sine (44100.0, 1.0, 220.0, 0.3f, 6), 44100.0, 16));

    // The settings of an editor's file, levelled to -10 LUFS.
    auto settings = Analysable::create ("settings", controller.get(), hot, nullptr, {});
    ASSERT_NE (settings, nullptr);
    settings->setParameterValue (bq_params::rideTargetLoudnessMode, 1, ParameterChangeSource::user); // LUFS-I Custom
    settings->setParameterValue (bq_params::rideTargetLufsI, -10.0, ParameterChangeSource::user);
    batch::BatchSettings choice;
    // Writes the parameters set above into a preset file, which is how the run receives them.
    choice.presetFile = AnalysableBatchFileJob::makeBatchSettingsPreset (*settings);
    // The preset has to outlast the analysable it was made from, which is why its existence is
    // checked after this reset.
    settings.reset();
    ASSERT_TRUE (choice.presetFile.existsAsFile());

    runner->addFiles ({ six, hot });
    ASSERT_TRUE (runner->start (choice));
    runAll();

    const auto rows = runner->getRows();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0].state, BatchFile::inputFailed);
    EXPECT_EQ (rows[0].problem, "More than 2 channels (6): six_ch.wav");
    EXPECT_FALSE (home().getChildFile ("in/six_ch Brisquel.wav").exists());

    // An ASSERT, because the lines below read the output file and mean nothing without it.
    ASSERT_EQ (rows[1].state, BatchFile::done);
    const auto processed = qv_test::audio::readFile (rows[1].output);
    ASSERT_GT (processed.getNumSamples(), 0);
    EXPECT_LT (processed.getMagnitude (0, processed.getNumSamples()), 0.95f) << "no sample at or near full scale";
    // A factor of 2.5 is a rise of about 8 dB. Plain gain of that size would lift the input's peak
    // of 0.56 to about 1.4, so passing both this and the peak check takes more than turning the
    // level up.
    EXPECT_GT (processed.getRMSLevel (0, 0, processed.getNumSamples()), 2.5f * audio.getRMSLevel (0, 0, audio.getNumSamples()));
}

// Starts two jobs by hand, without a runner, to control when the analysable of the first one is
// released.
TEST_F (AnalysableBatchFileJobTest, aJobWaitsForTheAnalysableOfTheFileBefore)
{
    const auto first = wav ("first.wav", 2.0, 44100.0);
    const auto second = wav ("second.wav", 2.0, 44100.0);
    auto* manager = controller->getAnalysisManager();
    // Begins as a failure, so the success asserted below can only come from the callback.
    batch::JobResult result = batch::jobAnalysisFailed;
    bool finished = false;

    auto job = std::make_unique<AnalysableBatchFileJob> (manager);
    job->start (first, home().getChildFile ("first out.wav"), {},
                { [] (double, bool) {}, [&] (batch::JobResult r) { result = r, finished = true; } });
    // At most 3000 slices of 20 ms, about a minute.
    for (int i = 0; i < 3000 && ! finished; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (finished);
    ASSERT_EQ (result, batch::jobWritten);

    // Keeps the analysable alive beyond the job that made it, which is reset on the next line.
    auto held = job->getAnalysable(); // a view still holds the analysis
    job.reset();

    auto next = std::make_unique<AnalysableBatchFileJob> (manager);
    next->start (second, home().getChildFile ("second out.wav"), {}, { [] (double, bool) {}, [] (batch::JobResult) {} });
    // Gives the second job time to begin; it must not use it while the first analysable is held.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (next->getState(), AnalysableBatchFileJob::waiting);
    EXPECT_EQ (next->getAnalysable(), nullptr);

    held.reset();
    // Half the job's own wait in every build (waitFor stretches its limit by the build's
    // factor), so that it is the release that lets the job begin, not the end of that wait.
    const auto halfTheJobsWaitMs = AnalysableBatchFileJob::previousAnalysableWaitMs / 2 / qv_test::timingFactor();
    EXPECT_TRUE (qv_test::waitFor ([&] { return next->getState() != AnalysableBatchFileJob::waiting; }, halfTheJobsWaitMs));
    // The analysable is made when the wait ends, not by start, where it was still null.
    EXPECT_NE (next->getAnalysable(), nullptr);
}

// The decoded WAV is read through its descriptor alone: no name of it is left on the disk
// while the job runs or after it, whatever ends the program.
TEST_F (AnalysableBatchFileJobTest, aDecodedInputLeavesNoFileBehindWhileTheJobReadsIt)
{
    // A compressed input makes the job decode to a WAV of its own, and that WAV is what this test
    // follows.
    const auto input = ogg ("take.ogg", 2.0, 32000.0);
    const auto output = home().getChildFile ("take out.wav");
    auto job = std::make_unique<AnalysableBatchFileJob> (controller->getAnalysisManager());
    // Empty until the callback runs, so "not finished" differs from every result, failures
    // included.
    std::optional<batch::JobResult> result;
    job->start (input, output, {}, { [] (double, bool) {}, [&] (batch::JobResult r) { result = r; } });

    // A job first waits while the analysis of the file before it is still held, which the
    // previous test's may be for a moment; the input is decoded once the job begins (the
    // job's own wait for that is 10 s).
    ASSERT_TRUE (qv_test::waitFor ([&] { return job->getState() != AnalysableBatchFileJob::waiting; }, 20000));
    // Held until the end of the test, so the later look at the transcode folder is made while the
    // decoded audio still has an owner.
    const auto analysable = job->getAnalysable();
    ASSERT_NE (analysable, nullptr);
    EXPECT_TRUE (analysable->getDryAudio().isHeld());
    // The dry file is the decoded WAV and not the input; its path is remembered although nothing
    // exists there any more.
    EXPECT_NE (analysable->getDryFile(), input);
    EXPECT_FALSE (analysable->getDryFile().exists()) << "the decoded WAV keeps no name";
    const auto transcodes = WavTranscoder::getTranscodeFolder();
    EXPECT_TRUE (transcodes.findChildFiles (juce::File::findFiles, false).isEmpty());

    for (int i = 0; i < 3000 && ! result.has_value(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (result, std::optional (batch::jobWritten));
    // Equal sample counts show that the job read the decoded audio to its end, even though the
    // file had no name.
    EXPECT_EQ (qv_test::audio::readFile (output).getNumSamples(), WavTranscoder::loadWholeFile (input, {}).audio.getNumSamples())
        << "the decoded audio was read";
    job.reset();
    EXPECT_TRUE (transcodes.findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_TRUE (input.existsAsFile());
}

TEST_F (AnalysableBatchFileJobTest, theSettingsPresetLiesInTheProductsTemporaryFolderUnderAnUnguessableName)
{
    auto analysable = Analysable::create ("settings", controller.get(), wav ("s.wav", 1.0, 44100.0), nullptr, {});
    // Two presets are made from the same analysable, so a name derived only from its content or
    // title would collide.
    const auto first = AnalysableBatchFileJob::makeBatchSettingsPreset (*analysable);
    const auto second = AnalysableBatchFileJob::makeBatchSettingsPreset (*analysable);
    ASSERT_TRUE (first.existsAsFile());
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_TRUE (first.isAChildOf (qv_util::folders::getTemporaryFolder()));
    EXPECT_NE (first.getFileName(), second.getFileName());
    // The fixed part has 24 characters, so at least 55 are needed in all.
    EXPECT_GT (first.getFileNameWithoutExtension().length(), juce::String ("Brisquel batch settings ").length() + 30)
        << "a random part, not a counter";
}
