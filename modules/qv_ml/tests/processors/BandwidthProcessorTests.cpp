/*
 * Runs qv_ml::BandwidthExtensionProcessor from setup() to process() with generated ONNX models and
 * judges it by tone levels, the chosen cutoff, log text and exceptions. The fixture writes the
 * models to disk and returns a complete config, which each test changes before setup(). process()
 * works on the buffer in place, so tests that compare before and after keep a copy. The tones at
 * 100, 1000 and 5000 Hz lie in the low band, between the bands and in the highs, so their levels
 * show which path added signal.
 */
#include "ProcessorTestSupport.h"
#include "TestModels.h"

#include <qv_ml/qv_ml.h>

using namespace qv_ml_test;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Gives every channel the same samples. The sum of the tones stays within 0.15, so doubling one of
// them stays far below full scale. Rounding the length keeps a product just under a whole number
// from losing a sample.
juce::AudioBuffer<float> threeTones (double rate, double seconds, int channels)
{
    juce::AudioBuffer<float> buffer (channels, (int) std::lround (rate * seconds));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const auto v = (float) (0.05 * std::sin (2 * pi * 100 * t) + 0.05 * std::sin (2 * pi * 1000 * t) + 0.05 * std::sin (2 * pi * 5000 * t));

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, v);
    }

    return buffer;
}

/** Amplitude of one frequency over the middle of channel 0 (quadrature correlation). */
double amplitudeAt (const juce::AudioBuffer<float>& b, double rate, double hz)
{
    // Only the middle half is measured, which keeps effects at the ends out of the result. For a 3
    // s buffer at 48000 Hz that is samples 36000 to 107999, or 150 whole periods of 100 Hz, over
    // which the other tones cancel out.
    const int from = b.getNumSamples() / 4, to = 3 * b.getNumSamples() / 4;
    double re = 0.0, im = 0.0;

    for (int i = from; i < to; ++i)
    {
        re += b.getSample (0, i) * std::cos (2 * pi * hz * i / rate);
        im += b.getSample (0, i) * std::sin (2 * pi * hz * i / rate);
    }

    // A sine of amplitude a adds up to about a * (to - from) / 2, hence the factor 2. Joining both
    // sums by their root of squares makes the result independent of phase, so a delay would not
    // change it.
    return 2.0 * std::sqrt (re * re + im * im) / (to - from);
}
} // namespace

class BandwidthProcessorTest : public ModelTest
{
protected:
    // Returns a config that setup() accepts, with all five model files written afresh. Tests call
    // it again for each case so that changes made for one do not carry over to the next.
    qv_ml::BandwidthExtensionConfig shippedForm()
    {
        qv_ml::BandwidthExtensionConfig config;
        config.lowsModelPath = writeModel ("605/1.onnx", qv_model_maker::makeLowsModel()).getFullPathName();
        config.encoderModelPath = writeModel ("605/2.onnx", qv_model_maker::makeEncoderModel()).getFullPathName();
        config.decoderModelPath = writeModel ("605/3.onnx", qv_model_maker::makeDecoderModel()).getFullPathName();
        config.highsModelPath = writeModel ("605/4.onnx", qv_model_maker::makeHighsModel()).getFullPathName();
        config.mapperModelPath = writeModel ("605/5.onnx", qv_model_maker::makeMapperModel()).getFullPathName();
        config.useDirectML = false;
        // The codec window must be a whole number of 512-sample steps. 200 of them are 102400
        // samples, the 2.32 s at 44100 Hz that the log text below mentions.
        config.codecWindowSamples = 512 * 200;
        // With context on both sides a chunk is 0.5 + 2 * 0.25 = 1 s. Rounded to steps of 512
        // samples this is 43 + 2 * 22 = 87 steps, or 44544 samples, the 1.01 s in the expected log
        // text.
        config.chunkSeconds = 0.5f;
        config.chunkContextSeconds = 0.25f;
        return config;
    }
};

TEST_F (BandwidthProcessorTest, passThroughModelsAddTheLowBandAndTheHighsInEveryCodecForm)
{
    struct Case
    {
        const char* name;
        // Edits the config in place after shippedForm() has filled it, so a case names only what
        // differs.
        std::function<void (qv_ml::BandwidthExtensionConfig&)> form;
        const char* description;
    };

    const Case cases[] = {
        { "encoder, mapper and decoder on chunks", [] (auto&) {}, "three-model codec, encoder and decoder on chunks of 1.01 s" },
        { "with a quantiser", [this] (auto& c) { c.quantiserModelPath = writeModel ("q.onnx", models::zeroQuantiser()).getFullPathName(); },
          "four-model codec" },
        { "encoder and decoder without a mapper",
          [this] (auto& c)
          {
              // The mapper is optional: with an empty path, setup() runs the codec from the
              // remaining models.
              c.mapperModelPath.clear();
              c.encoderModelPath = writeModel ("enc.onnx", models::latentEncoder()).getFullPathName();
              c.decoderModelPath = writeModel ("dec.onnx", models::latentDecoder()).getFullPathName();
          },
          "ONNX Runtime (CPU), codec, windows of 2.32 s" },
        { "one-model codec",
          [this] (auto& c)
          {
              // decoderModelPath keeps its value here, yet the one-model form is expected, so an
              // empty decoder path is not what selects it.
              c.mapperModelPath.clear();
              c.encoderModelPath = writeModel ("one.onnx", models::oneModelCodec()).getFullPathName();
          },
          "one-model codec, windows of 2.32 s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto config = shippedForm();
        c.form (config);
        qv_ml::BandwidthExtensionProcessor processor;
        processor.setup (config);
        EXPECT_TRUE (logText().contains (c.description));

        // The input is at 48000 Hz while the codec's durations count 44100 samples a second, so
        // the length check below also covers the conversion there and back.
        const auto input = threeTones (48000.0, 3.0, 2);
        auto buffer = input;
        ASSERT_TRUE (processor.process (buffer, 48000.0));
        ASSERT_EQ (buffer.getNumSamples(), input.getNumSamples());
        ASSERT_EQ (buffer.getNumChannels(), 2);

        // The stand-in lows model passes its window, which the processor adds band-limited to
        // 20-300 Hz; the pass-through codec's highs above 3 kHz are added once more.
        EXPECT_NEAR (amplitudeAt (buffer, 48000.0, 100.0) / amplitudeAt (input, 48000.0, 100.0), 2.0, 0.05);
        // 1000 Hz lies above the added low band and below the 3000 Hz cutoff, so neither path may
        // change it.
        EXPECT_NEAR (amplitudeAt (buffer, 48000.0, 1000.0) / amplitudeAt (input, 48000.0, 1000.0), 1.0, 0.03);
        EXPECT_NEAR (amplitudeAt (buffer, 48000.0, 5000.0) / amplitudeAt (input, 48000.0, 5000.0), 2.0, 0.1);
        // shippedForm() sets no cutoff field, so this holds only while the config's defaults lead
        // to 3000 Hz.
        EXPECT_EQ (processor.getLastCutoff(), std::optional<float> (3000.0f));

        // Both input channels are equal, so the outputs must match exactly; a stride of 101
        // spreads the checks over the whole buffer.
        for (int i = 0; i < buffer.getNumSamples(); i += 101)
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
    }
}

TEST_F (BandwidthProcessorTest, cutoffRulesChooseTheHighsPath)
{
    struct Case
    {
        const char* name;
        // No value means no override, whereas 0 is an override that turns the highs off. The two
        // must not be treated alike.
        std::optional<float> overrideHz;
        float fixedHz;
        std::optional<float> expected;
    };

    const Case cases[] = {
        { "override 0: lows only", 0.0f, 3000.0f, std::nullopt },
        { "override 5000 beats the fixed value", 5000.0f, 3000.0f, 5000.0f },
        { "detection on a signal too short to profile", std::nullopt, 0.0f, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto config = shippedForm();
        config.cutoffOverrideHz = c.overrideHz;
        config.fixedCutoffHz = c.fixedHz;
        qv_ml::BandwidthExtensionProcessor processor;
        processor.setup (config);

        // 0.3 s at 44100 Hz is 13230 samples, too few for a semitone profile, so the detection
        // case ends without a cutoff.
        auto buffer = threeTones (44100.0, 0.3, 1);
        const auto input = buffer;
        ASSERT_TRUE (processor.process (buffer, 44100.0));
        EXPECT_EQ (processor.getLastCutoff(), c.expected);

        // Without a cutoff nothing is added to the highs, so the 5000 Hz tone keeps its level.
        if (! c.expected)
        {
            EXPECT_TRUE (logText().contains ("BandwidthExtensionProcessor: cutoff none (lows only)"));
            EXPECT_NEAR (amplitudeAt (buffer, 44100.0, 5000.0) / amplitudeAt (input, 44100.0, 5000.0), 1.0, 0.03);
        }
    }
}

TEST_F (BandwidthProcessorTest, implausibleOutputIsAGpuFailureOnlyWhenVerifying)
{
    for (const bool verify : { true, false })
    {
        SCOPED_TRACE (verify ? "verifying" : "not verifying");
        auto config = shippedForm();
        // The same overly loud lows model serves both rounds, so verifyGpuOutput alone decides
        // between the exception and a normal result.
        config.lowsModelPath = writeModel ("loud.onnx", models::scaledLows (3.0f)).getFullPathName();
        config.verifyGpuOutput = verify;
        qv_ml::BandwidthExtensionProcessor processor;
        processor.setup (config);
        auto buffer = threeTones (44100.0, 1.0, 1);

        if (verify)
        {
            try
            {
                (void) processor.process (buffer, 44100.0);
                FAIL() << "no failure";
            }
            catch (const qv_ml::GpuUnavailableException& e)
            {
                EXPECT_STREQ (e.what(), "BandwidthExtensionProcessor: implausible output of the lows model");
            }
        }
        else
        {
            EXPECT_TRUE (processor.process (buffer, 44100.0));
        }
    }
}

TEST_F (BandwidthProcessorTest, nonFiniteExtensionLeavesTheBlockUnchangedAndIsReported)
{
    auto config = shippedForm();
    config.lowsModelPath = writeModel ("nan.onnx", models::scaledLows (std::numeric_limits<float>::quiet_NaN())).getFullPathName();
    qv_ml::BandwidthExtensionProcessor processor;
    processor.setup (config);

    const auto input = threeTones (44100.0, 1.0, 2);
    auto buffer = input;
    // Bad numbers are reported by the return value and the log, not by an exception, and the
    // caller's audio must come back sample for sample.
    EXPECT_FALSE (processor.process (buffer, 44100.0));
    EXPECT_TRUE (logText().contains ("BandwidthExtensionProcessor: non-finite output - leaving the audio unchanged"));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
}

TEST_F (BandwidthProcessorTest, setupRefusesMissingPathsFilesAndWindows)
{
    qv_ml::BandwidthExtensionProcessor processor;
    auto config = shippedForm();
    // The four required paths are lows, encoder, decoder and highs. The mapper is not among them,
    // as the codec forms above show.
    config.highsModelPath.clear();

    try
    {
        processor.setup (config);
        FAIL() << "no failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "BandwidthExtensionConfig: all four model paths must be specified");
    }

    config = shippedForm();
    config.lowsModelPath = home().getChildFile ("gone.onnx").getFullPathName();

    try
    {
        processor.setup (config);
        FAIL() << "no failure";
    }
    catch (const qv_ml::QuorvaneModelLoadException& e)
    {
        EXPECT_STREQ (e.what(), "Model file not found");
        // The exception carries the path separately from its fixed message, so a caller can name
        // the file concerned.
        EXPECT_EQ (e.modelPath, config.lowsModelPath);
    }

    // 88200 / 512 is 172.27 and 512 * 200 + 1 is one sample over, so neither window is a whole
    // number of steps.
    for (const int window : { 88200, 512 * 200 + 1 })
    {
        config = shippedForm();
        config.codecWindowSamples = window;

        try
        {
            processor.setup (config);
            FAIL() << "no failure for " << window;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ (std::string (e.what()), "BandwidthExtensionProcessor: unsupported codec window of " + std::to_string (window) + " samples");
        }
    }

    // An empty block is returned untouched.
    processor.setup (shippedForm());
    // The same processor has refused four configs by now, so this also shows that a failed setup()
    // does not prevent a later one from succeeding.
    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_TRUE (processor.process (empty, 44100.0));
}

TEST_F (BandwidthProcessorTest, chunkGeometryAndLowsMask)
{
    qv_ml::BandwidthExtensionProcessor processor;
    auto config = shippedForm();
    config.codecWindowSamples = 0;
    config.chunkSeconds = 2.0f;
    config.chunkContextSeconds = 1.0f;
    processor.setup (config);

    // A window of 0 leaves the choice to the processor: 1411584 = 2757 * 512 samples, about 32 s.
    EXPECT_EQ (processor.getCodecWindow(), 1411584);
    // At 512 samples a frame, 2 s are 172.27 frames and 1 s is 86.13. Rounding each part first
    // gives 172 + 2 * 86 = 344.
    EXPECT_EQ (processor.getChunkFrames(), 344);
    EXPECT_EQ (processor.getCoreFrames(), 172);

    const auto& mask = processor.getLowsMask();
    // 441001 bins belong to a transform of 882000 samples, 20 s at 44100 Hz, so the bins are 0.05
    // Hz apart and mask[300] lies at 15 Hz.
    ASSERT_EQ (mask.size(), 441001u);
    EXPECT_FLOAT_EQ (mask[0], 0.0f);      // 0 Hz
    EXPECT_NEAR (mask[300], 0.5f, 1e-6f); // 15 Hz, half way up
    EXPECT_FLOAT_EQ (mask[2000], 1.0f);   // 100 Hz
    EXPECT_FLOAT_EQ (mask[6000], 1.0f);   // 300 Hz
    EXPECT_NEAR (mask[7500], 0.5f, 1e-6f); // 375 Hz, half way down
    EXPECT_FLOAT_EQ (mask[9000], 0.0f);   // 450 Hz
}
