/*
 * Runs whole requests through an InferencePipeline on synthetic audio and small generated models,
 * and checks outputs, error and warning texts, log lines and crash events. The fixture writes the
 * models into the test's home folder, makePipeline builds a pipeline over injected probes, and run
 * sends one request and gathers its results in a Reply. Tests steer the pipeline by deleting or
 * replacing model files, by changing what the probes report, or by holding the GPU lock
 * themselves. Model files are changed before the request that first needs them, and most checks on
 * the log read the text of the whole test so far.
 */
#include "../InferencePipeline.h"
#include "../../gpu/GpuLock.h"

#include <ModelMaker.h>
#include <qv_ml/qv_ml.h>
#include <qv_sedtools/qv_sedtools.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <tuple>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The test models of the model library's own tests.
#include "../../../modules/qv_ml/tests/processors/TestModels.h"

namespace
{
// The variable exists for its initialiser, which runs during static initialisation and so before a
// fixture creates a logger. The checks on log text need INFO lines to be written; the last
// argument of setenv overrides a level already set in the environment.
const bool infoLogged = [] { return ::setenv ("QV_LOG_LEVEL", "INFO", 1) == 0; }();
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 44100.0;

/** A 220 Hz tone with harmonics for `toneSeconds`, then silence; the same on every channel. */
juce::AudioBuffer<float> toneThenSilence (double toneSeconds, double silenceSeconds, int channels = 2)
{
    // The length is cut to whole samples: 1.5 s and 1.0 s at 44100 Hz give 110250.
    juce::AudioBuffer<float> buffer (channels, (int) ((toneSeconds + silenceSeconds) * rate));
    // juce::AudioBuffer leaves its samples uninitialised, and the loop below writes only the tone.
    // Without this the silent part would hold arbitrary values.
    buffer.clear();

    for (int i = 0; i < (int) (toneSeconds * rate); ++i)
    {
        double v = 0.0;
        // Partials at 220, 440, 660 and 880 Hz, each weighted by 1/h. After the gain of 0.2 their
        // amplitudes are 0.2, 0.1, 0.067 and 0.05; the CPU bandwidth test relies on the first and
        // the last.
        for (int h = 1; h <= 4; ++h)
            v += std::sin (2 * pi * 220.0 * h * i / rate) / h;

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, 0.2f * (float) v);
    }

    return buffer;
}

// What one request hands back. It starts out empty, so a step that did not run or was skipped
// shows as a buffer with no samples, null labels or an empty pitch array.
struct Reply
{
    juce::AudioBuffer<float> isolation, bandwidth;
    std::shared_ptr<qv_sedtools::LabelLane> labels;
    juce::Array<float> pitch;
    juce::String error, warning;
};

// One call of the environment's crash callback, kept in the order of arrival.
struct Event
{
    juce::String type, message;
};
} // namespace

// Owns the pipeline together with the state that its environment callbacks reach through the
// captured this pointer, so the fixture has to outlive the pipeline.
class PipelineTest : public qv_test::TempHomeTest
{
protected:
    // The base class goes first because the model folder lies under home(). If the models cannot
    // be written, the fatal failure here makes GoogleTest skip the test body.
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        logger = qv_util::Logger::create ("pipeline_tests");
        models = home().getChildFile ("models");
        ASSERT_TRUE (qv_model_maker::writeAllModels (models.getFullPathName().toStdString()));
    }

    // Undoes SetUp in reverse: the pipeline goes while the logger and the home folder still exist,
    // and the base class comes last.
    void TearDown() override
    {
        pipeline.reset();
        logger.reset();
        qv_test::TempHomeTest::TearDown();
    }

    /** A pipeline on a machine with a graphics adapter (free video memory as given), or without one. */
    InferencePipeline& makePipeline (std::optional<uint64_t> freeMb, bool adapter = true)
    {
        // The adapter flag is captured by value, while free memory and events go through the
        // fixture. The memory callback reads the field at each call, so a test can change it
        // between two requests. The lock timeout is passed as it stands now, so a test that wants
        // a short one sets it before calling makePipeline.
        InferencePipeline::Environment environment { models, [adapter] { return adapter; }, [this] { return freeVideoMemory; },
                                                     [this] (const juce::String& type, const juce::String& message)
                                                     { events.push_back ({ type, message }); },
                                                     lockTimeoutMs };
        freeVideoMemory = freeMb;
        // The new pipeline is built before the old one is destroyed, so tests that call this in a
        // loop have two of them for a moment.
        pipeline = std::make_unique<InferencePipeline> (environment);
        return *pipeline;
    }

    // Needs a pipeline from makePipeline, as the pointer is not checked. The fresh Reply ensures
    // that nothing from an earlier request can pass for a result of this one.
    Reply run (const juce::AudioBuffer<float>& input, const juce::Array<InferenceStep>& steps)
    {
        Reply reply;
        pipeline->runInferencePipeline (input, reply.isolation, reply.bandwidth, reply.labels, reply.pitch, rate, steps, reply.error,
                                        reply.warning);
        return reply;
    }

    juce::String logText() const
    {
        // Flushed first, so that lines still waiting to be written are in the file when it is
        // read. The text grows over a test's requests.
        qv_util::flushLog();
        return qv_util::readLatestLogFile();
    }

    std::shared_ptr<qv_util::Logger> logger;
    juce::File models;
    // In megabytes; an empty optional means that the amount cannot be read.
    std::optional<uint64_t> freeVideoMemory;
    // Tests that hold the GPU lock themselves lower this to 100, or a request that needs the lock
    // could wait a full minute.
    int lockTimeoutMs = 60000;
    std::vector<Event> events;
    // Declared after the fields its callbacks use, so that it is destroyed before them even if
    // TearDown did not reset it.
    std::unique_ptr<InferencePipeline> pipeline;
};

// Sends all four steps in one request. Isolation and bandwidth have to keep the input's two
// channels and its length, while detection and pitch fill outputs of their own; no warning and no
// event may arise on the way.
TEST_F (PipelineTest, aFullRequestRunsEveryStepInOrderWithTheStandInModels)
{
    makePipeline (6000);
    const auto input = toneThenSilence (1.5, 1.0);
    const auto reply = run (input, { InferenceStep::Isolation, InferenceStep::Bandwidth, InferenceStep::Detection, InferenceStep::Pitch });

    ASSERT_TRUE (reply.error.isEmpty()) << reply.error;
    EXPECT_TRUE (reply.warning.isEmpty()) << reply.warning;
    EXPECT_TRUE (events.empty());

    ASSERT_EQ (reply.isolation.getNumChannels(), 2);
    ASSERT_EQ (reply.isolation.getNumSamples(), input.getNumSamples());
    ASSERT_EQ (reply.bandwidth.getNumChannels(), 2);
    ASSERT_EQ (reply.bandwidth.getNumSamples(), input.getNumSamples());

    // The pass-through separation returns the tone; the stand-in bandwidth models add to it.
    const int mid = (int) (0.75 * rate);
    EXPECT_NEAR (reply.isolation.getSample (0, mid), input.getSample (0, mid), 0.01f);
    // Measured over the first second, which is all tone. The bound has one side only, since added
    // bands raise the level; the factor 0.9 leaves room for slight cancellation.
    EXPECT_GT (reply.bandwidth.getRMSLevel (0, 0, (int) rate), 0.9f * input.getRMSLevel (0, 0, (int) rate));

    ASSERT_NE (reply.labels, nullptr);
    ASSERT_EQ (reply.labels->getNumLabels(), 2) << reply.labels->toJson (true);
    EXPECT_EQ (reply.labels->getLabel (0).name, "Dynamics");
    EXPECT_EQ (reply.labels->getLabel (1).name, "Gate");
    // The second label has to begin where the tone ends, give or take 40 ms. The extra 0.0001
    // keeps an offset of just 40 ms from failing through rounding.
    EXPECT_NEAR (reply.labels->getLabel (1).startSec, 1.5, 0.0401);

    // Fatal on failure because the next check reads element 70.
    ASSERT_GT (reply.pitch.size(), 200);
    // The deviation in cents: 15 cents around 220 Hz allows about 218.1 to 221.9 Hz.
    EXPECT_NEAR (1200.0 * std::log2 (reply.pitch[70] / 220.0), 0.0, 15.0) << reply.pitch[70];

    const auto log = logText();
    EXPECT_TRUE (log.contains ("Running inference pipeline - 4 steps on 2ch, " + juce::String (input.getNumSamples()) + " samples"));
    EXPECT_TRUE (log.contains ("Bandwidth step: 6000 MB of video memory free"));
    EXPECT_TRUE (log.contains ("Inference completed successfully"));
    EXPECT_TRUE (pipeline->hasBandwidthProcessor());
}

// For the whole test the GPU lock is taken and a waiter is registered, which on the GPU path would
// lead to a skipped step or to released models. Both bandwidth requests still have to succeed and
// keep their models.
TEST_F (PipelineTest, withoutAGraphicsAdapterTheBandwidthStepRunsOnTheCpuWhateverOtherWorkersDo)
{
    // Another worker holds the GPU lock and a third waits for it: neither concerns the CPU.
    lockTimeoutMs = 100;
    // Unreadable video memory does not matter without an adapter. The next test passes the same
    // empty value with an adapter and gets a warning instead.
    makePipeline (std::nullopt, false);
    const GpuLock otherWorker;
    ASSERT_TRUE (otherWorker.ownsLock());
    // The file may not exist yet, hence O_CREAT. The descriptor stays open until the end of the
    // test because closing it would give up the flock.
    const int fd = ::open (GpuLock::getWaitersFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE (fd, 0);
    // A shared lock, which several waiters can hold at once.
    ASSERT_EQ (::flock (fd, LOCK_SH), 0);
    auto* counter = GpuLock::getWaitersCounter();
    ASSERT_NE (counter, nullptr);
    *counter += 1;

    const auto input = toneThenSilence (2.0, 0.0);

    // The first request has to load the models, the second finds them kept.
    for (int request = 0; request < 2; ++request)
    {
        SCOPED_TRACE (request);
        const auto reply = run (input, { InferenceStep::Bandwidth });
        EXPECT_TRUE (reply.error.isEmpty()) << reply.error;
        EXPECT_TRUE (reply.warning.isEmpty()) << reply.warning;
        ASSERT_EQ (reply.bandwidth.getNumChannels(), 2);
        ASSERT_EQ (reply.bandwidth.getNumSamples(), input.getNumSamples());
        EXPECT_TRUE (pipeline->hasBandwidthProcessor()) << "models on the CPU are kept for the next block";

        // The stand-in lows model passes its input, so the step adds the 20-300 Hz band once
        // more: the tone's 220 Hz partial (amplitude 0.2) comes again, its 880 Hz one does not.
        const auto addedAmplitude = [&] (double hz)
        {
            // Correlates what the step added, output minus input, with a cosine and a sine at the
            // given frequency. The hypotenuse makes the result independent of phase, and the
            // factor 2 / N scales it so that a sinusoid of amplitude 0.2 yields 0.2.
            double re = 0.0, im = 0.0;
            // Samples 22050 to 66150, one second away from both ends of the tone. The tone's
            // partials all complete whole cycles in it, so one does not leak into the measurement
            // of another.
            const int from = (int) (0.5 * rate), to = (int) (1.5 * rate);

            for (int i = from; i < to; ++i)
            {
                const double d = reply.bandwidth.getSample (1, i) - input.getSample (1, i);
                re += d * std::cos (2 * pi * hz * i / rate);
                im += d * std::sin (2 * pi * hz * i / rate);
            }

            return 2.0 * std::hypot (re, im) / (to - from);
        };
        EXPECT_NEAR (addedAmplitude (220.0), 0.2, 0.02);
        // The input holds 0.05 at 880 Hz, so the limit is a tenth of what a second copy of that
        // partial would add.
        EXPECT_LT (addedAmplitude (880.0), 0.005);
    }

    *counter -= 1;
    ::flock (fd, LOCK_UN);
    ::close (fd);

    // Covers both requests. The lines that must be absent show that neither the taken lock nor the
    // waiter led to a skip or a release.
    const auto log = logText();
    EXPECT_TRUE (log.contains ("BandwidthExtensionProcessor: models on ONNX Runtime (CPU)")) << log;
    EXPECT_TRUE (log.contains ("Bandwidth step completed in ")) << log;
    EXPECT_FALSE (log.contains ("Bandwidth step skipped")) << log;
    EXPECT_FALSE (log.contains ("Releasing the bandwidth extension's models")) << log;
    EXPECT_FALSE (log.contains ("DirectML")) << log;
}

// An adapter whose free memory is unknown gives a warning but no error, and the bandwidth buffer
// stays without channels.
TEST_F (PipelineTest, anAdapterWhoseVideoMemoryCannotBeReadSkipsTheBandwidthStepWithItsWarning)
{
    makePipeline (std::nullopt, true);
    const auto input = toneThenSilence (0.5, 0.0);
    auto reply = run (input, { InferenceStep::Bandwidth });

    EXPECT_TRUE (reply.error.isEmpty()) << reply.error;
    EXPECT_EQ (reply.warning, "Recover Highs and Recover Lowend were skipped: they need a graphics card that supports DirectML.");
    EXPECT_EQ (reply.bandwidth.getNumChannels(), 0);
    EXPECT_TRUE (logText().contains ("Bandwidth step skipped: Recover Highs and Recover Lowend were skipped: they need a graphics card"));

    // Each skipped step adds its own warning, even when the texts are equal, and a blank line
    // separates them.
    reply = run (input, { InferenceStep::Bandwidth, InferenceStep::Bandwidth });
    EXPECT_EQ (reply.warning, "Recover Highs and Recover Lowend were skipped: they need a graphics card that supports DirectML.\n\n"
                              "Recover Highs and Recover Lowend were skipped: they need a graphics card that supports DirectML.");
}

// The step needs 2012 MB when the fifth model is present and 5212 MB when it is not. Two cases lie
// one megabyte below these limits; the third has exactly 2012 MB and has to run, so that limit is
// inclusive.
TEST_F (PipelineTest, videoMemoryLimitsDependOnTheFifthModel)
{
    struct Case
    {
        const char* name;
        bool fifthModel;
        uint64_t freeMb;
        juce::String warning;
    };

    const Case cases[] = {
        { "five models, 2011 MB", true, 2011,
          "Recover Highs and Recover Lowend were skipped: they need 2012 MB of free video memory on your graphics card, 2011 MB are free. "
          "Close other applications that use the graphics card, then reopen the project to try again." },
        { "four models, 5211 MB", false, 5211,
          "Recover Highs and Recover Lowend were skipped: they need 5212 MB of free video memory on your graphics card, 5211 MB are free. "
          "Close other applications that use the graphics card, then reopen the project to try again." },
        { "five models, 2012 MB", true, 2012, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The presence of this file selects the limit. Each case writes or deletes it anew, since
        // the case before may have left it in the other state.
        const auto fifth = models.getChildFile ("605/5.onnx");

        if (c.fifthModel)
            ASSERT_TRUE (qv_model_maker::writeFile (fifth.getFullPathName().toStdString(), qv_model_maker::makeMapperModel()));
        else
            fifth.deleteFile();

        makePipeline (c.freeMb);
        const auto reply = run (toneThenSilence (0.5, 0.0), { InferenceStep::Bandwidth });
        EXPECT_TRUE (reply.error.isEmpty()) << reply.error;
        EXPECT_EQ (reply.warning, c.warning);
        // Ties output to warning: there are samples exactly when no warning is expected.
        EXPECT_EQ (reply.bandwidth.getNumSamples() > 0, c.warning.isEmpty());
    }
}

// Each bad request has to raise one crash event with the same text as the reply's error. The last
// case has neither samples nor steps and gets the text for empty input, so that check comes before
// the one for steps.
TEST_F (PipelineTest, badRequestsGiveTheirErrorTextsAndCrashEvents)
{
    makePipeline (6000);
    const juce::AudioBuffer<float> empty;

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> input;
        juce::Array<InferenceStep> steps;
        juce::String error;
    };

    const Case cases[] = {
        { "no steps", toneThenSilence (0.1, 0.0), {}, "Inference failed with exception: No inference steps specified in the input message" },
        { "no samples", juce::AudioBuffer<float> (2, 0), { InferenceStep::Pitch }, "Inference failed with exception: Input buffer is empty" },
        { "empty and no steps", empty, {}, "Inference failed with exception: Input buffer is empty" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One pipeline serves all cases and its events pile up, so they are cleared before each
        // count.
        events.clear();
        const auto reply = run (c.input, c.steps);
        EXPECT_EQ (reply.error, c.error);
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].type, "InferenceException");
        EXPECT_EQ (events[0].message, c.error);
        EXPECT_EQ (reply.labels, nullptr);
        EXPECT_TRUE (reply.pitch.isEmpty());
    }

    // An unknown step is accepted and changes nothing.
    events.clear();
    const auto reply = run (toneThenSilence (0.1, 0.0), { (InferenceStep) 7 });
    EXPECT_TRUE (reply.error.isEmpty());
    EXPECT_TRUE (events.empty());
    EXPECT_TRUE (logText().contains ("Running inference pipeline - 1 steps"));
}

// The replacement is observed through its log line alone. The unknown step 7 lets the request pass
// through the channel check without running a model.
TEST_F (PipelineTest, aSilentChannelIsReplacedByTheOtherOne)
{
    struct Case
    {
        const char* name;
        float leftRms, rightRms;
        bool replaced;
    };

    // The level differences are 20 * log10 of the ratios: 0.00001 to 0.01 is 60 dB and triggers
    // the replacement, 0.00001 to 0.001 is 40 dB and does not. Two silent channels leave nothing
    // to copy from.
    const Case cases[] = {
        { "left far below the right", 0.00001f, 0.01f, true },
        { "not 50 dB down", 0.00001f, 0.001f, false },
        { "digital silence on both", 0.0f, 0.0f, false },
    };

    makePipeline (6000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> input (2, 4410);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float sign = (i & 1) ? 1.0f : -1.0f; // a square wave has its amplitude as RMS
            input.setSample (0, i, sign * c.leftRms);
            input.setSample (1, i, sign * c.rightRms);
        }

        // The log keeps the lines of earlier cases. Only the text added after this length is
        // searched, or the first case's line would be found in the later ones.
        const auto before = logText().length();
        (void) run (input, { (InferenceStep) 7 });
        EXPECT_EQ (logText().substring (before).contains ("Channel 0 is silent - processing channel 1 as mono"), c.replaced);
    }
}

// Runs a stereo block once and then each of its channels as a block with two equal channels. The
// results are compared without a tolerance, so state shared between the channels that alters the
// sound would show up as a difference.
TEST_F (PipelineTest, aStereoBlockGivesEachChannelWhatItsDualMonoCopyGives)
{
    // Different tones left and right, so that the block is real stereo and its channels go
    // through isolation and bandwidth extension at the same time.
    juce::AudioBuffer<float> stereo (2, (int) (7.0 * rate));

    for (int i = 0; i < stereo.getNumSamples(); ++i)
    {
        stereo.setSample (0, i, 0.2f * (float) std::sin (2 * pi * 220.0 * i / rate));
        stereo.setSample (1, i, 0.1f * (float) (std::sin (2 * pi * 330.0 * i / rate) + std::sin (2 * pi * 1250.0 * i / rate)));
    }

    makePipeline (6000);
    const juce::Array<InferenceStep> steps { InferenceStep::Isolation, InferenceStep::Bandwidth };
    const auto both = run (stereo, steps);
    ASSERT_TRUE (both.error.isEmpty()) << both.error;
    ASSERT_TRUE (both.warning.isEmpty()) << both.warning;
    ASSERT_EQ (both.isolation.getNumChannels(), 2);
    ASSERT_EQ (both.bandwidth.getNumChannels(), 2);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        juce::AudioBuffer<float> dualMono (2, stereo.getNumSamples());
        dualMono.copyFrom (0, 0, stereo, c, 0, stereo.getNumSamples());
        dualMono.copyFrom (1, 0, stereo, c, 0, stereo.getNumSamples());
        const auto one = run (dualMono, steps);
        ASSERT_TRUE (one.error.isEmpty()) << one.error;

        // The tuples hold pointers, so the long buffers are not copied into the list. Channel c of
        // the stereo result is compared with channel 0 of the copy's result.
        for (const auto& [name, mine, alone] : { std::tuple { "isolation", &both.isolation, &one.isolation },
                                                 std::tuple { "bandwidth", &both.bandwidth, &one.bandwidth } })
        {
            ASSERT_EQ (mine->getNumSamples(), alone->getNumSamples()) << name;
            // Gathers the largest difference and checks it once, so that a mismatch gives one
            // failure with its size and not one for each of 308700 samples.
            float worst = 0.0f;

            for (int i = 0; i < mine->getNumSamples(); ++i)
                worst = std::max (worst, std::abs (mine->getSample (c, i) - alone->getSample (0, i)));

            EXPECT_EQ (worst, 0.0f) << name;
        }
    }
}

// The lock is held for the whole request, so the pipeline's wait of 100 ms runs out. Isolation has
// to deliver its output all the same, while each of the two bandwidth steps is skipped with its
// own warning.
TEST_F (PipelineTest, aBusyGpuRunsIsolationUnlockedAndSkipsBandwidth)
{
    lockTimeoutMs = 100;
    makePipeline (6000);
    const GpuLock otherWorker;
    ASSERT_TRUE (otherWorker.ownsLock());

    const auto input = toneThenSilence (0.5, 0.0);
    const auto reply = run (input, { InferenceStep::Isolation, InferenceStep::Bandwidth, InferenceStep::Bandwidth });

    EXPECT_TRUE (reply.error.isEmpty()) << reply.error;
    EXPECT_EQ (reply.isolation.getNumSamples(), input.getNumSamples());
    EXPECT_EQ (reply.bandwidth.getNumSamples(), 0);
    const juce::String busy = "Recover Highs and Recover Lowend were skipped for this block: other Brisquel instances kept the graphics card busy.";
    EXPECT_EQ (reply.warning, busy + "\n\n" + busy);
}

// Each case deletes one model and asks twice on the same pipeline. A failed load must not be
// remembered: both attempts name the missing file, and once it is written again the third request
// succeeds.
TEST_F (PipelineTest, failedModelLoadsAreReportedAndTriedAgainOnTheNextRequest)
{
    struct Case
    {
        const char* name;
        InferenceStep step;
        juce::String file;
        std::string bytes;
    };

    const Case cases[] = {
        { "separation", InferenceStep::Isolation, "593.ort", qv_model_maker::makeSeparationModel() },
        { "bandwidth lows", InferenceStep::Bandwidth, "605/1.onnx", qv_model_maker::makeLowsModel() },
        { "pitch", InferenceStep::Pitch, "826.onnx", qv_model_maker::makePitchModel() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makePipeline (6000);
        events.clear();
        const auto file = models.getChildFile (c.file);
        ASSERT_TRUE (file.deleteFile());
        const auto input = toneThenSilence (0.5, 0.0);

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const auto reply = run (input, { c.step });
            EXPECT_TRUE (reply.error.startsWith ("QuorvaneModelLoadException: ")) << reply.error;
            EXPECT_TRUE (reply.error.contains ("Model load error for: " + file.getFullPathName())) << reply.error;
            EXPECT_TRUE (reply.error.contains ("Absolute path: ")) << reply.error;
        }

        // One event for each attempt, unlike the detection model in the next test.
        ASSERT_EQ (events.size(), 2u);
        EXPECT_EQ (events[0].type, "ModelLoadException");

        // The model comes back: the next request sets the step up again and succeeds.
        ASSERT_TRUE (qv_model_maker::writeFile (file.getFullPathName().toStdString(), c.bytes));
        const auto reply = run (input, { c.step });
        EXPECT_TRUE (reply.error.isEmpty()) << reply.error;
    }
}

// Each of the three requests gets the error text, but only one event is raised. The events are not
// cleared in the loop, so the count covers all three.
TEST_F (PipelineTest, aMissingDetectionModelIsReportedOnce)
{
    makePipeline (6000);
    const auto file = models.getChildFile ("482.onnx");
    ASSERT_TRUE (file.deleteFile());

    for (int i = 0; i < 3; ++i)
    {
        const auto reply = run (toneThenSilence (0.2, 0.0), { InferenceStep::Detection });
        EXPECT_TRUE (reply.error.startsWith ("QuorvaneModelLoadException: "));
        EXPECT_TRUE (reply.error.contains ("Model load error for: " + file.getFullPathName()));
    }

    EXPECT_EQ (events.size(), 1u);
}

// Pitch fails as the second of three steps. The labels from detection have to survive, isolation
// must not start, and the line for success must be missing from the log.
TEST_F (PipelineTest, outputsOfStepsBeforeAFailureAreKept)
{
    makePipeline (6000);
    ASSERT_TRUE (models.getChildFile ("826.onnx").deleteFile());
    const auto input = toneThenSilence (0.5, 0.5);
    const auto reply = run (input, { InferenceStep::Detection, InferenceStep::Pitch, InferenceStep::Isolation });

    EXPECT_TRUE (reply.error.startsWith ("QuorvaneModelLoadException: "));
    ASSERT_NE (reply.labels, nullptr);
    EXPECT_EQ (reply.labels->getNumLabels(), 2);
    EXPECT_EQ (reply.isolation.getNumSamples(), 0) << "a step after the failure ran";
    EXPECT_FALSE (logText().contains ("Inference completed successfully"));
}

// The first two failures skip the step for their block only and drop the processor. After the
// second one the pipeline gives the step up, which the third request shows by its different
// warning.
TEST_F (PipelineTest, gpuFailuresSkipTheStepTwiceThenForGood)
{
    // Implausible lows output counts as a graphics-card failure when the GPU path is verified.
    ASSERT_TRUE (qv_model_maker::writeFile (models.getChildFile ("605/1.onnx").getFullPathName().toStdString(),
                                            qv_ml_test::models::scaledLows (3.0f)));
    makePipeline (6000);
    const auto input = toneThenSilence (0.5, 0.0);
    const juce::String failed = "Recover Highs and Recover Lowend were skipped for this block: the graphics card failed while running them.";
    const juce::String forGood = "Recover Highs and Recover Lowend were skipped: they need the graphics card, which failed while running them.";

    EXPECT_EQ (run (input, { InferenceStep::Bandwidth }).warning, failed);
    EXPECT_FALSE (pipeline->hasBandwidthProcessor());
    EXPECT_TRUE (logText().contains ("Bandwidth step skipped (1): BandwidthExtensionProcessor: implausible output of the lows model"));
    EXPECT_EQ (run (input, { InferenceStep::Bandwidth }).warning, failed);
    EXPECT_EQ (run (input, { InferenceStep::Bandwidth }).warning, forGood);
    // Still 2 after three requests: the last one was turned away without another failure being
    // counted.
    EXPECT_EQ (pipeline->getBandwidthGpuFailures(), 2);
}

// Output that is not a number must give neither an error nor a buffer, only a warning of its own.
TEST_F (PipelineTest, aNonFiniteBandwidthResultIsASkippedStepNotADoneOne)
{
    ASSERT_TRUE (qv_model_maker::writeFile (models.getChildFile ("605/1.onnx").getFullPathName().toStdString(),
                                            qv_ml_test::models::scaledLows (std::numeric_limits<float>::quiet_NaN())));
    makePipeline (6000);
    pipeline->bandwidthSettings.useGpu = false; // no plausibility checks: the NaN reaches the result

    // A real stereo block goes through the step one channel at a time.
    auto stereo = toneThenSilence (0.5, 0.0);
    // The helper gives both channels the same signal. Fading in the second one makes them differ,
    // so the block counts as real stereo.
    stereo.applyGainRamp (1, 0, stereo.getNumSamples(), 0.0f, 1.0f);

    for (const auto& input : { toneThenSilence (0.5, 0.0), stereo })
    {
        const auto reply = run (input, { InferenceStep::Bandwidth });

        EXPECT_TRUE (reply.error.isEmpty()) << reply.error;
        EXPECT_EQ (reply.warning, "Recover Highs and Recover Lowend were skipped for this block: they produced an invalid result.");
        EXPECT_EQ (reply.bandwidth.getNumSamples(), 0);
    }
}

// Covers two reasons for giving up loaded bandwidth models: another process waiting for the GPU,
// and an isolation that finds too little free memory. Before each part the test asserts that the
// processor is there, as its absence afterwards would otherwise prove nothing.
TEST_F (PipelineTest, bandwidthModelsAreReleasedWhenAnotherWorkerWaitsOrIsolationNeedsTheMemory)
{
    makePipeline (6000);
    const auto input = toneThenSilence (0.5, 0.0);
    ASSERT_TRUE (run (input, { InferenceStep::Bandwidth }).error.isEmpty());
    ASSERT_TRUE (pipeline->hasBandwidthProcessor());

    // Another worker blocked on the lock: counted, and holding its share of the waiters file.
    const int fd = ::open (GpuLock::getWaitersFile().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::flock (fd, LOCK_SH), 0);
    auto* counter = GpuLock::getWaitersCounter();
    ASSERT_NE (counter, nullptr);
    *counter += 1;

    // The request itself has to end without an error; the processor must be gone once it returns.
    ASSERT_TRUE (run (input, { InferenceStep::Bandwidth }).error.isEmpty());
    EXPECT_FALSE (pipeline->hasBandwidthProcessor());
    EXPECT_TRUE (logText().contains ("Releasing the bandwidth extension's models: another Brisquel process waits for the GPU"));

    *counter -= 1;
    ::flock (fd, LOCK_UN);
    ::close (fd);

    // Before the first isolation, with too little video memory.
    ASSERT_TRUE (run (input, { InferenceStep::Bandwidth }).error.isEmpty());
    // With the waiter gone the models stay loaded after a request again, which the second part
    // needs.
    ASSERT_TRUE (pipeline->hasBandwidthProcessor());
    // Takes effect on the existing pipeline, because its callback reads this field at each call.
    freeVideoMemory = 2400;
    ASSERT_TRUE (run (input, { InferenceStep::Isolation }).error.isEmpty());
    EXPECT_FALSE (pipeline->hasBandwidthProcessor());
    EXPECT_TRUE (logText().contains ("Releasing the bandwidth extension's models for isolation: 2400 MB of video memory free"));
}
