/*
 * Tests source separation from the segment arithmetic up to complete runs. EchoBackend returns its
 * input, so whatever DemucsProcessor does around the model must add up to the band-limited input,
 * which bandLimited() computes for comparison. The echo tests use segments of 1000 samples, small
 * enough to follow by hand. The model tests write generated files and check loading, rates, shapes
 * and batches started from two threads. Where buffers are reused or channels share work, results
 * are compared bit for bit.
 */
#include "ProcessorTestSupport.h"

#include <qv_dsp/qv_dsp.h>
#include <qv_ml/qv_ml.h>
#include <qv_ml/separation/DemucsBackend.h>
#include <qv_ml/separation/DemucsBackendOnnx.h>

#include <gmock/gmock.h>

#include <cstring>
#include <thread>

using namespace qv_ml_test;

namespace
{
/** Hands every segment back unchanged, recording what it saw; fails where told to. */
class EchoBackend : public qv_ml::DemucsBackend
{
public:
    // Segments are counted from 0, so the default of -1 never matches and no segment fails.
    explicit EchoBackend (int segment, int failAt = -1) : length (segment), failingSegment (failAt) {}

    void setup (const qv_ml::DemucsConfig&) override {}

    std::vector<float> runInference (const std::vector<float>& segment) override
    {
        // The index is taken before counting up, and the segment is recorded before the failure is
        // decided, so a failing segment is counted and kept too.
        const int index = calls++;
        segments.push_back (segment);
        return index == failingSegment ? std::vector<float>() : segment;
    }

    // This is the length of one channel; with two channels a segment vector holds twice as many
    // values.
    int getSegmentLength() override { return length; }
    int getNumChannels() override { return 2; }
    int getNumSources() override { return 1; }
    juce::String getBackendName() override { return "echo"; }

    int length, failingSegment, calls = 0;
    std::vector<std::vector<float>> segments;
};

/** The input through the processor's own filters: 20 Hz high-pass, 19 kHz low-pass. */
juce::AudioBuffer<float> bandLimited (juce::AudioBuffer<float> audio, double rate)
{
    // The buffer was passed by value, so filtering in place leaves the caller's input as it was.
    qv_dsp::applyLinearPhaseHighPass (audio, rate, 20.0, 20.0, 60.0);
    qv_dsp::applyLinearPhaseLowPass (audio, rate, 19000.0, 257, 80.0);
    return audio;
}

// At 1000 Hz these values give segments of 1000 samples that overlap by 250, so a new one starts
// every 750 samples.
qv_ml::DemucsConfig smallConfig()
{
    qv_ml::DemucsConfig config;
    config.modelPath = "unused";
    config.sampleRate = 1000;
    config.segmentSeconds = 1;
    config.overlapSeconds = 0.25f;
    return config;
}
} // namespace

TEST (DemucsSegmenting, segmentCountFollowsTheOverlapRule)
{
    struct Case
    {
        const char* name;
        int samples, expected;
    };

    // These are 6 s and 0.5 s at 44.1 kHz, a step of 242550 samples. The count is 1 plus the whole
    // steps in samples - O: exactly S leaves one step and gives 2, and 30 s leaves 1300950 /
    // 242550 = 5.4 steps and gives 6.
    constexpr int S = 264600, O = 22050;
    const Case cases[] = {
        { "empty", 0, 1 },          { "at most the overlap", O, 1 }, { "one past the overlap", O + 1, 1 },
        { "exactly a segment", S, 2 }, { "30 s at 44.1 kHz", 30 * 44100, 6 }, { "one step more", S + (S - O), 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qv_ml::DemucsProcessor::segmentCount (c.samples, S, O), c.expected);
    }
}

class DemucsWithEcho : public LoggedTest
{
};

TEST (SeparationResampling, everyChannelGetsWhatAResamplerOfItsOwnGivesItWhateverTheDestinationHeld)
{
    // Channel layouts as the requests and the model's outputs come: distinct, dual mono, a
    // third channel equal to the first; lengths as asked (the natural one, shorter, longer,
    // none at all).
    struct Case
    {
        const char* name;
        std::vector<int> copyOf; // -1: a signal of its own
        int requiredLength;
    };
    // The natural length is 12000 x 44100 / 48000 = 11025. The layouts with repeated channels
    // matter because equal channels must still each get the full result, wherever the copy stands.
    const Case cases[] = {
        { "stereo, natural length", { -1, -1 }, 11025 },
        { "dual mono, shorter", { -1, 0 }, 11000 },
        { "first channel twice of three, longer", { -1, -1, 0 }, 11200 },
        { "mono, no samples asked for", { -1 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto channels = (int) c.copyOf.size();
        juce::AudioBuffer<float> source (channels, 12000);
        // The fixed seed makes a failure repeatable.
        juce::Random random (5);
        // Channels are filled in ascending order, so an entry in copyOf must name an earlier
        // channel.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (ch, i, c.copyOf[(size_t) ch] < 0 ? random.nextFloat() - 0.5f : source.getSample (c.copyOf[(size_t) ch], i));

        // A destination left from a longer job, full of stale values.
        juce::AudioBuffer<float> destination (channels + 1, 48000);
        for (int ch = 0; ch < destination.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (destination.getWritePointer (ch), 7.0f, destination.getNumSamples());
        // The destination has one channel too many and is far too long, so resampleInto() has to
        // set both its dimensions; the 7.0 would show in any sample it failed to write.
        qv_ml::resampleInto (source, destination, 48000.0, 44100.0, c.requiredLength);

        ASSERT_EQ (destination.getNumChannels(), channels);
        for (int ch = 0; ch < channels; ++ch)
        {
            qv_dsp::ResamplerWrapper alone;
            alone.targetOutputLength = c.requiredLength;
            alone.prepare (48000.0, 44100.0, source.getNumSamples(), 1);
            juce::AudioBuffer<float> expected (1, source.getNumSamples());
            expected.copyFrom (0, 0, source, ch, 0, source.getNumSamples());
            // When no samples are asked for, the reference is simply an empty buffer and the
            // resampler is not run.
            if (c.requiredLength == 0)
                expected.setSize (1, 0);
            else
                ASSERT_TRUE (alone.process (expected));

            ASSERT_EQ (destination.getNumSamples(), expected.getNumSamples());
            EXPECT_EQ (destination.getNumSamples(), c.requiredLength);
            // Comparing the bytes demands identical results, where a tolerance would hide a
            // channel that took a slightly different path.
            EXPECT_EQ (std::memcmp (destination.getReadPointer (ch), expected.getReadPointer (0), sizeof (float) * (size_t) expected.getNumSamples()), 0)
                << "channel " << ch;
        }
    }
}

TEST_F (DemucsWithEcho, crossFadesAddUpSoThatAnEchoModelGivesTheHighPassedInputBack)
{
    qv_ml::DemucsProcessor processor;
    auto backend = std::make_unique<EchoBackend> (1000);
    auto* echo = backend.get();
    processor.setBackendForTesting (std::move (backend), smallConfig());

    auto input = tones (1000.0, 3.3, 2);
    const auto expected = bandLimited (input, 1000.0);
    auto buffer = input;
    processor.process (buffer, 1000.0);

    ASSERT_EQ (buffer.getNumChannels(), 2);
    ASSERT_EQ (buffer.getNumSamples(), input.getNumSamples());
    // (3300 - 250) / 750 is 4.07, so there are 5 segments, starting at 0, 750, 1500, 2250 and
    // 3000.
    EXPECT_EQ (echo->calls, qv_ml::DemucsProcessor::segmentCount (3300, 1000, 250));

    // The last segment's tail beyond the input is zero-padded.
    const auto& last = echo->segments.back();
    // The last segment begins at sample 3000 and has 300 samples of input left. The rest of its
    // 1000 samples per channel must be zero, and the vector must still have its full size.
    EXPECT_EQ (last.size(), 2000u);
    EXPECT_FLOAT_EQ (last[999], 0.0f);

    // In each overlap one segment fades out while the next fades in. If the two gains did not sum
    // to 1, the level would dip or swell there and the error would exceed the limit.
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (relativeError (buffer, expected, c, 0, buffer.getNumSamples()), 1.0e-4) << "channel " << c;
}

TEST_F (DemucsWithEcho, aShorterRequestAfterALongerOneGivesWhatAFreshProcessorGives)
{
    // The working buffers are kept from one request to the next: nothing of the longer one
    // may show in the shorter one, through the resampling to the model's rate and back.
    auto longer = tones (2000.0, 9.0, 2);
    // The longer request also has another level, so a scale kept from it would show up as well as
    // leftover samples.
    longer.applyGain (0.5f);
    const auto shorter = tones (2000.0, 3.3, 2);

    qv_ml::DemucsProcessor reused;
    reused.setBackendForTesting (std::make_unique<EchoBackend> (1000), smallConfig());
    // At the model's 1000 Hz this is 9000 samples and 12 segments, against 3300 samples and 5
    // segments for the shorter request, so the kept buffers hold old data beyond what the second
    // run fills.
    reused.process (longer, 2000.0);
    auto again = shorter;
    reused.process (again, 2000.0);

    qv_ml::DemucsProcessor fresh;
    fresh.setBackendForTesting (std::make_unique<EchoBackend> (1000), smallConfig());
    auto expected = shorter;
    fresh.process (expected, 2000.0);

    // The sizes are settled first, because memcmp() below reads as many samples from the one
    // buffer as the other has.
    ASSERT_EQ (again.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (again.getNumSamples(), expected.getNumSamples());
    for (int c = 0; c < again.getNumChannels(); ++c)
        EXPECT_EQ (std::memcmp (again.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * (size_t) again.getNumSamples()), 0)
            << "channel " << c;
}

TEST_F (DemucsWithEcho, monoInputComesBackAsTwoEqualChannels)
{
    qv_ml::DemucsProcessor processor;
    processor.setBackendForTesting (std::make_unique<EchoBackend> (1000), smallConfig());
    auto buffer = tones (1000.0, 1.5, 1);
    processor.process (buffer, 1000.0);

    // The processor changes the caller's buffer from one channel to two. ASSERT in the loop stops
    // at the first difference instead of reporting each sample.
    ASSERT_EQ (buffer.getNumChannels(), 2);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
}

TEST_F (DemucsWithEcho, anEmptySegmentResultFailsAfterItsBatchNamingTheSegment)
{
    qv_ml::DemucsProcessor processor;
    // 10000 samples make 14 segments, so the failing one, number 7 counted from 0, lies in the
    // middle of the job.
    auto backend = std::make_unique<EchoBackend> (1000, 7);
    auto* echo = backend.get();
    processor.setBackendForTesting (std::move (backend), smallConfig());
    auto buffer = tones (1000.0, 10.0, 2);

    try
    {
        processor.process (buffer, 1000.0);
        FAIL() << "no failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "DemucsProcessor: Inference failed for segment 7");
    }

    // Segments 0 to 7 ran and the other six did not: the failure is raised once the batch that
    // holds segment 7 is done.
    EXPECT_EQ (echo->calls, 8);
}

TEST_F (DemucsWithEcho, levelsFarAboveFullScaleOrSilenceStayFinite)
{
    struct Case
    {
        const char* name;
        float gain;
    };

    // At 1e30 the square of a sample is near 1e60, far beyond the largest float of about 3.4e38,
    // so a level measured with squares in float would become infinite.
    const Case cases[] = { { "silence", 0.0f }, { "normal", 0.1f }, { "1e6 x full scale", 1.0e6f }, { "1e30", 1.0e30f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv_ml::DemucsProcessor processor;
        processor.setBackendForTesting (std::make_unique<EchoBackend> (1000), smallConfig());
        auto input = tones (1000.0, 2.0, 2, c.gain);
        const auto expected = bandLimited (input, 1000.0);
        auto buffer = input;
        processor.process (buffer, 1000.0);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << i;

        // Silence has no energy to relate an error to, so there it is enough that the samples are
        // finite.
        if (c.gain > 0.0f)
            EXPECT_LT (relativeError (buffer, expected, 0, 0, buffer.getNumSamples()), 1.0e-3);
    }
}

class DemucsWithModel : public ModelTest
{
protected:
    qv_ml::DemucsConfig pipelineConfig (const juce::File& model)
    {
        qv_ml::DemucsConfig config;
        config.modelPath = model.getFullPathName();
        config.optimiseGraphOnGpu = false;
        config.directMlSelfCheck = true;
        config.requiredVideoMemoryMb = 2500;
        return config;
    }
};

TEST_F (DemucsWithModel, standInModelReturnsTheBandLimitedInputAtAnyRateAndChannelCount)
{
    qv_ml::DemucsProcessor processor;
    processor.setup (pipelineConfig (writeModel ("593.ort", qv_model_maker::makeSeparationModel())));
    // With 0 MB free against the 2500 MB demanded by pipelineConfig(), the back-end must choose
    // the CPU and log the reason.
    EXPECT_TRUE (logText().contains ("DemucsBackendOnnx: 0 MB of video memory free, 2500 MB needed - using the CPU"));
    EXPECT_TRUE (logText().contains ("DemucsProcessor: Using ONNX Runtime (CPU) backend"));

    struct Case
    {
        const char* name;
        double rate;
        double seconds;
        int channels;
        double tolerance;
    };

    // The 44.1 kHz case needs no resampling and gets the tight tolerance; the others are converted
    // to the model's rate and back. 6 s is exactly one segment length and so gives two segments,
    // while 0.3 s is 13230 samples, less than the overlap of 22050.
    const Case cases[] = {
        { "44.1 kHz stereo, two segments", 44100.0, 6.0, 2, 1.0e-3 },
        { "48 kHz mono, shorter than the overlap", 48000.0, 0.3, 1, 2.0e-2 },
        { "32 kHz stereo", 32000.0, 7.0, 2, 2.0e-2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = tones (c.rate, c.seconds, c.channels);
        const auto expected = bandLimited (input, c.rate);
        auto buffer = input;
        processor.process (buffer, c.rate);

        ASSERT_EQ (buffer.getNumChannels(), 2);
        ASSERT_EQ (buffer.getNumSamples(), input.getNumSamples());
        // The first and last 50 ms are not compared, 2400 of the 14400 samples at each end in the
        // 0.3 s case.
        const int margin = (int) (0.05 * c.rate); // the filters' edges

        // For mono input the reference has a single channel, so jmin() compares both output
        // channels with channel 0.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (relativeError (buffer, expected, juce::jmin (ch, c.channels - 1), margin, buffer.getNumSamples() - margin), c.tolerance)
                << "channel " << ch;
    }
}

TEST_F (DemucsWithModel, loadFailuresAreModelLoadExceptionsWithThePath)
{
    qv_ml::DemucsProcessor processor;
    const auto missing = home().getChildFile ("models/none.ort");

    try
    {
        processor.setup (pipelineConfig (missing));
        FAIL() << "no failure";
    }
    catch (const qv_ml::QuorvaneModelLoadException& e)
    {
        EXPECT_EQ (e.modelPath, missing.getFullPathName());
        EXPECT_STREQ (e.what(), "Failed to load encrypted model");
    }

    qv_ml::DemucsConfig empty;
    EXPECT_THROW (
        {
            try
            {
                processor.setup (empty);
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ (e.what(), "DemucsConfig: modelPath must be specified");
                // The inner block checks the text and then throws the same exception on, since
                // EXPECT_THROW would otherwise see nothing thrown.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_TRUE (logText().contains ("DemucsConfig: modelPath is empty"));
}

TEST_F (DemucsWithModel, backEndRefusesSegmentsOfTheWrongSizeAndRunsBeforeSetup)
{
    qv_ml::DemucsBackendOnnx unready;
    EXPECT_THROW (unready.runInference (std::vector<float> (10)), std::runtime_error);

    qv_ml::DemucsBackendOnnx backend;
    auto config = pipelineConfig (writeModel ("593.ort", qv_model_maker::makeSeparationModel()));
    backend.setup (config);
    EXPECT_EQ (backend.getSegmentLength(), 264600);
    EXPECT_EQ (qv_ml::DemucsBackendOnnx::spectralFrames (264600), 263);

    // A segment holds both channels in one vector, hence 2 x 264600 = 529200 values in the
    // message. A wrong size is an exception here and not an empty result.
    try
    {
        (void) backend.runInference (std::vector<float> (264599));
        FAIL() << "no failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "DemucsBackendOnnx: Invalid input size. Expected 529200 samples, got 264599");
    }
}

TEST_F (DemucsWithModel, modelWithTheWrongShapesFailsCleanly)
{
    qv_ml::DemucsBackendOnnx backend;
    // Setup succeeds with this model; the wrong shapes are noticed when a segment is run.
    backend.setup (pipelineConfig (writeModel ("wrong.onnx", qv_model_maker::makeWrongShapeSeparationModel())));

    // More failures than there are working sets to lend: a failed segment must give its set back.
    for (int i = 0; i < 9; ++i)
        EXPECT_THROW ((void) backend.runInference (std::vector<float> (529200, 0.01f)), std::runtime_error) << i;

    // The batch must pass the failure on to its caller, and this comes after nine single failures
    // on the same back-end.
    EXPECT_THROW ((void) backend.runBatch (std::vector<std::vector<float>> (6, std::vector<float> (529200, 0.01f))), std::runtime_error);
}

TEST_F (DemucsWithModel, batchesFromTwoThreadsWithMoreSegmentsThanWorkingSetsGiveEachSegmentItsOwnResult)
{
    qv_ml::DemucsBackendOnnx backend;
    backend.setup (pipelineConfig (writeModel ("593.ort", qv_model_maker::makeSeparationModel())));

    std::vector<std::vector<float>> batches[2];
    juce::Random random (37);

    // Random segments all differ, so a result delivered to the wrong segment or the wrong batch
    // cannot go unnoticed.
    for (auto& batch : batches)
        for (int k = 0; k < 6; ++k)
        {
            std::vector<float> segment (529200);
            for (auto& v : segment)
                v = random.nextFloat() - 0.5f;
            batch.push_back (std::move (segment));
        }

    std::vector<std::vector<float>> results[2];
    // Each thread writes its own element of results and reads its own batch, so the two share
    // nothing but the back-end.
    std::thread other ([&] { results[1] = backend.runBatch (batches[1]); });
    results[0] = backend.runBatch (batches[0]);
    // results[1] may be read only after the other thread has finished.
    other.join();

    for (int b = 0; b < 2; ++b)
    {
        // A missing result must stop the test here, because the loop below indexes results by the
        // size of the batch.
        ASSERT_EQ (results[b].size(), batches[b].size());

        for (size_t k = 0; k < batches[b].size(); ++k)
            EXPECT_TRUE (results[b][k] == backend.runInference (batches[b][k])) << "batch " << b << ", segment " << k;
    }
}
