/*
 * Feeds synthetic tones and silence through the detection processor and checks the label lane that
 * comes back. The model fixture writes a generated ONNX file and sets the processor up with it
 * before each of its tests, so these cover the way from the caller's buffer to the labels. Two
 * steps are also tested directly, without a model: decodeScores() picks a class and a confidence
 * per frame, and buildLabelLane() joins equal neighbouring classes into labels. The last test
 * takes one processor through no setup, a failed setup and a setup with an unsuitable model.
 */
#include "ProcessorTestSupport.h"

#include <qv_ml/detection/DetectionModelBackendOnnx.h>
#include <qv_ml/qv_ml.h>
#include <qv_sedtools/qv_sedtools.h>

using namespace qv_ml_test;

namespace
{
// Both arguments of clear() use the same rounded tone length, so the cleared part ends exactly at
// the buffer's end. At 44100 Hz with 1 s of each, samples 44100 to 88199 of the 88200 are zeroed.
juce::AudioBuffer<float> toneThenSilence (double rate, double toneSeconds, double silenceSeconds)
{
    auto buffer = tones (rate, toneSeconds + silenceSeconds, 1, 0.3f);
    buffer.clear ((int) std::lround (toneSeconds * rate), buffer.getNumSamples() - (int) std::lround (toneSeconds * rate));
    return buffer;
}
} // namespace

class DetectionWithModel : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        qv_ml::DetectionModelConfig config;
        config.modelPath = writeModel ("482.onnx", qv_model_maker::makeDetectionModel()).getFullPathName();
        processor.setup (config);
    }

    qv_ml::DetectionModelProcessor processor;
};

TEST_F (DetectionWithModel, toneThenSilenceIsDynamicsThenGateAtTheRightFrame)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
    };

    const Case cases[] = { { "16 kHz mono", 16000.0, 1 }, { "48 kHz mono", 48000.0, 1 }, { "44.1 kHz stereo", 44100.0, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto audio = toneThenSilence (c.rate, 1.0, 1.0);

        // Both channels carry the same signal, so the expected labels do not depend on which
        // channel is used or how the two are mixed.
        if (c.channels == 2)
        {
            juce::AudioBuffer<float> stereo (2, audio.getNumSamples());
            stereo.copyFrom (0, 0, audio, 0, 0, audio.getNumSamples());
            stereo.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
            audio = stereo;
        }

        // runInference() takes a non-const buffer; this copy is what the loop at the end compares
        // against to show that the samples were left alone.
        const auto copy = audio;
        const auto lane = processor.runInference (audio, c.rate);

        ASSERT_NE (lane, nullptr);
        EXPECT_EQ (lane->getName(), "detection_results");
        ASSERT_EQ (lane->getNumLabels(), 2) << lane->toJson (true);
        EXPECT_EQ (lane->getLabel (0).name, "Dynamics");
        EXPECT_DOUBLE_EQ (lane->getLabel (0).startSec, 0.0);
        EXPECT_EQ (lane->getLabel (1).name, "Gate");
        // A frame lasts 0.02 s, so the change may be found one frame early or late; the extra
        // 0.0001 absorbs rounding.
        EXPECT_NEAR (lane->getLabel (1).startSec, 1.0, 0.0201);
        ASSERT_TRUE (lane->getLabel (1).confidence.has_value());
        EXPECT_GT (*lane->getLabel (1).confidence, 0.9f);

        // A stride of 97 spot-checks channel 0 over its whole length without comparing each
        // sample.
        for (int i = 0; i < audio.getNumSamples(); i += 97)
            ASSERT_EQ (audio.getSample (0, i), copy.getSample (0, i)) << "the caller's buffer changed";
    }
}

TEST_F (DetectionWithModel, frameCountsFollowTheUnpaddedLength)
{
    struct Case
    {
        const char* name;
        double rate;
        int samples, frames;
    };

    // At 16 kHz a frame is 320 samples and a started frame counts: 321 samples give 2 and 16000
    // give 50. The 100 samples must give 1, although 1024 padded samples would span more than
    // three frames.
    const Case cases[] = {
        { "100 samples padded to 1024", 16000.0, 100, 1 },
        { "321 samples", 16000.0, 321, 2 },
        { "one second at 48 kHz", 48000.0, 48000, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> audio (1, c.samples);
        audio.clear();
        const auto lane = processor.runInference (audio, c.rate);
        // Silence is one unbroken run of the same class, so there is a single label however many
        // frames there are.
        ASSERT_EQ (lane->getNumLabels(), 1);
        EXPECT_EQ (lane->getLabel (0).name, "Gate");
        EXPECT_TRUE (logText().contains ("DetectionModelProcessor::runInference: " + juce::String (c.frames) + " frames"));
    }

    // One channel with no samples is valid input and gives a lane without labels, unlike the
    // buffer without channels in the next test.
    juce::AudioBuffer<float> empty (1, 0);
    EXPECT_EQ (processor.runInference (empty, 44100.0)->getNumLabels(), 0);
    EXPECT_TRUE (logText().contains ("runInference: 0 frames from 0.00 s"));
}

TEST_F (DetectionWithModel, bufferWithoutChannelsIsRefused)
{
    juce::AudioBuffer<float> none;
    // The exception is caught by hand because its text matters as well as its type. FAIL() leaves
    // the test when nothing is thrown.
    try
    {
        (void) processor.runInference (none, 44100.0);
        FAIL() << "no failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Input buffer has no channels to resample");
    }
}

TEST (DetectionLabels, runsBecomeLabelsWithTheirMeanConfidence)
{
    qv_ml::DetectionModelProcessor processor;
    // Frames 0 and 1 form a run of class 1 with mean (0.9 + 0.7) / 2 = 0.8. Frames 2 to 4 are
    // class 0 with mean 2.4 / 3 = 0.8, starting at 2 x 0.02 = 0.04 s. Class 5 has no name of its
    // own and becomes "category5".
    const auto lane = processor.buildLabelLane ({ 1, 1, 0, 0, 0, 2, 5 }, { 0.9f, 0.7f, 0.6f, 0.8f, 1.0f, 0.5f, 0.4f });

    struct Expected
    {
        const char* name;
        double start;
        float confidence;
    };

    const Expected expected[] = { { "Dynamics", 0.0, 0.8f }, { "Gate", 0.04, 0.8f }, { "Breath", 0.10, 0.5f }, { "category5", 0.12, 0.4f } };
    ASSERT_EQ (lane->getNumLabels(), 4);

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (lane->getLabel (i).name, expected[i].name);
        EXPECT_NEAR (lane->getLabel (i).startSec, expected[i].start, 1e-12);
        EXPECT_NEAR (*lane->getLabel (i).confidence, expected[i].confidence, 1e-6f);
    }

    // Without matching confidences the labels carry none.
    EXPECT_FALSE (processor.buildLabelLane ({ 0, 1 }, { 0.5f })->getLabel (0).confidence.has_value());
}

TEST (DetectionScores, argMaxPrefersTheLowerClassOnTiesAndGivesTheSoftmaxProbability)
{
    // Class-major scores of three frames: equal, class 1 ahead, class 2 tied with class 1.
    const float scores[] = { 0.0f, 0.0f, 1.0f, /* class 1 */ 0.0f, 2.0f, 3.0f, /* class 2 */ 0.0f, 0.0f, 3.0f };
    juce::Array<float> confidences;
    // The score of class c in frame f sits at index c * 3 + f, so frame 2 reads 1, 3, 3 and the
    // tie goes to class 1.
    const auto classes = qv_ml::DetectionModelBackendOnnx::decodeScores (scores, 3, 3, confidences);

    ASSERT_EQ (classes.size(), 3);
    EXPECT_EQ (classes[0], 0);
    EXPECT_NEAR (confidences[0], 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ (classes[1], 1);
    // Frame 1 has the scores 0, 2, 0. Its softmax e^2 / (e^2 + 2), divided through by e^2, is the
    // expression here, about 0.787.
    EXPECT_NEAR (confidences[1], 1.0 / (2.0 * std::exp (-2.0) + 1.0), 1e-6);
    EXPECT_EQ (classes[2], 1);
}

class DetectionFailures : public ModelTest
{
};

TEST_F (DetectionFailures, setupAndModelFailuresGiveTheirTexts)
{
    qv_ml::DetectionModelProcessor processor;
    juce::AudioBuffer<float> audio (1, 16000);
    audio.clear();

    EXPECT_THROW ((void) processor.runInference (audio, 16000.0), std::runtime_error);

    qv_ml::DetectionModelConfig config;
    config.modelPath = home().getChildFile ("missing.onnx").getFullPathName();
    EXPECT_THROW (processor.setup (config), qv_ml::QuorvaneModelLoadException);

    // The failed setup must leave the processor in the state of one never set up, so the run
    // reports that instead of using a half-loaded model.
    try
    {
        (void) processor.runInference (audio, 16000.0);
        FAIL() << "no failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "DetectionModelProcessor: the detection model is not set up");
    }

    // A model of rank-2 output is not a detector.
    config.modelPath = writeModel ("gain.onnx", qv_model_maker::makeGainModel (1.0f)).getFullPathName();
    // Setup accepts this model because its file loads; the unsuitable output shape only shows when
    // a run looks at the result.
    processor.setup (config);

    try
    {
        (void) processor.runInference (audio, 16000.0);
        FAIL() << "no failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Unexpected detection model output shape 1x16000");
    }
}
