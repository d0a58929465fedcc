/*
 * Checks the pitch processor with harmonic tones of known pitch and its static steps with small
 * hand-made inputs. process() brings the audio to 16 kHz, cuts it into frames of 1024 samples
 * every 160 samples, runs the model in batches and decodes the strongest of 360 bins per frame
 * into a frequency. Tests with real tones compare the median in cents, while the step tests pin
 * exact frame counts, bin numbers and tie rules. The failure tests cover a missing model and audio
 * too short for a frame.
 */
#include "ProcessorTestSupport.h"

#include <qv_ml/pitch/CrepeBackend.h>
#include <qv_ml/qv_ml.h>

#include <algorithm>

using namespace qv_ml_test;

namespace
{
// Five harmonics with amplitudes 1 / h sum to at most 2.28, so the factor 0.2 keeps the peak below
// 0.46. The channels are identical, so mixing them down does not alter the pitch.
juce::AudioBuffer<float> harmonicTone (double rate, double seconds, double f0, int channels)
{
    juce::AudioBuffer<float> buffer (channels, (int) std::lround (rate * seconds));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        double v = 0.0;

        for (int h = 1; h <= 5; ++h)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * f0 * h * i / rate) / h;

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, 0.2f * (float) v);
    }

    return buffer;
}

// An octave is 1200 cents: 440 against 220 gives 1200, and a result below the reference is
// negative. Both frequencies must be above zero.
double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

// The block is a view of the buffer's samples and not a copy, so the buffer must outlive it. That
// is why the tests keep the audio in a named variable.
juce::dsp::AudioBlock<const float> blockOf (const juce::AudioBuffer<float>& b)
{
    return { b.getArrayOfReadPointers(), (size_t) b.getNumChannels(), (size_t) b.getNumSamples() };
}
} // namespace

class PitchWithModel : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        processor.prepare (writeModel ("826.onnx", qv_model_maker::makePitchModel()).getFullPathName());
    }

    qv_ml::CrepeProcessor processor;
};

TEST_F (PitchWithModel, syntheticToneReportsItsFundamentalWithinAFewCents)
{
    struct Case
    {
        const char* name;
        double rate, f0;
        int channels;
    };

    const Case cases[] = { { "220 Hz at 44.1 kHz stereo", 44100.0, 220.0, 2 }, { "220 Hz at 16 kHz", 16000.0, 220.0, 1 },
                           { "147 Hz at 48 kHz", 48000.0, 147.0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto audio = harmonicTone (c.rate, 1.0, c.f0, c.channels);
        auto values = processor.process (blockOf (audio), c.rate);
        // 101 frames for one second at 16 kHz; the resampler keeps back a few samples.
        if (c.rate == 16000.0)
            ASSERT_EQ (values.size(), 101);
        else
            ASSERT_GE (values.size(), 95);

        // Ten frames are dropped at each end, where a frame reaches past the signal and holds
        // mirrored samples. The size checks above guarantee that enough frames remain.
        std::vector<float> inner (values.begin() + 10, values.end() - 10);
        std::sort (inner.begin(), inner.end());
        // The median ignores single frames that go astray. Neighbouring bins are 20 cents apart,
        // so the nearest bin is up to 10 cents off and 15 still rejects a result one whole bin
        // further away.
        EXPECT_LT (std::abs (cents (inner[inner.size() / 2], c.f0)), 15.0) << inner[inner.size() / 2];
    }
}

TEST_F (PitchWithModel, aTakeOfManyBatchesKeepsEachStretchsPitchInItsPlace)
{
    // 6 s at 16 kHz is 601 frames, three batches of the model that may run side by side:
    // each two-second stretch must come back where it was.
    const double rate = 16000.0;
    const double tones[] = { 220.0, 330.0, 165.0 };
    juce::AudioBuffer<float> audio (1, (int) (6 * rate));
    for (int part = 0; part < 3; ++part)
    {
        const auto stretch = harmonicTone (rate, 2.0, tones[part], 1);
        audio.copyFrom (0, part * stretch.getNumSamples(), stretch, 0, 0, stretch.getNumSamples());
    }

    const auto values = processor.process (blockOf (audio), rate);
    // 96000 samples at a hop of 160 give 96000 / 160 + 1 = 601 frames, 200 for each stretch.
    ASSERT_EQ (values.size(), 601);
    for (int part = 0; part < 3; ++part)
    {
        SCOPED_TRACE (tones[part]);
        // A frame reaches 512 samples, or 3.2 hops, to either side of its centre. Leaving out 20
        // frames at both ends of a stretch keeps frames that mix two tones out of the median.
        std::vector<float> inner (values.begin() + part * 200 + 20, values.begin() + part * 200 + 180);
        std::sort (inner.begin(), inner.end());
        EXPECT_LT (std::abs (cents (inner[inner.size() / 2], tones[part])), 15.0) << inner[inner.size() / 2];
    }
}

TEST (PitchFrames, frameCountsFollowThePaddingRule)
{
    struct Case
    {
        const char* name;
        int samples, frames;
    };

    // From 512 samples on, the count is samples / 160 rounded down, plus 1: 512 gives 3 + 1 and
    // 16000 gives 100 + 1. Very short signals give fewer, and 256 samples give none at all.
    const Case cases[] = { { "empty", 0, 0 }, { "256", 256, 0 }, { "257", 257, 1 }, { "512", 512, 4 }, { "513", 513, 4 }, { "one second", 16000, 101 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ ((int) qv_ml::CrepeProcessor::makeFrames (std::vector<float> ((size_t) c.samples, 0.5f), 160).size(), c.frames);
    }

    // The first frame is centred on sample 0 over a mirror image that skips sample 0.
    std::vector<float> ramp (2000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;
    // Each sample of the ramp equals its own index, so a value in a frame tells which sample was
    // put there. Frame 0 runs backwards from 512 to 1 and then forwards from 0; frame 1 is centred
    // one hop later, on sample 160.
    const auto frames = qv_ml::CrepeProcessor::makeFrames (ramp, 160);
    EXPECT_EQ (frames[0][0], 512.0f);
    EXPECT_EQ (frames[0][511], 1.0f);
    EXPECT_EQ (frames[0][512], 0.0f);
    EXPECT_EQ (frames[1][512], 160.0f);
}

TEST (PitchBins, binsAndFrequenciesMapBothWays)
{
    struct Case
    {
        float hz;
        int bin;
    };

    // Zero and negative frequencies have no logarithm and are mapped to bin 0, while 5000 Hz is
    // held at the top bin, 359.
    const Case toBin[] = { { -1.0f, 0 }, { 0.0f, 0 }, { 16.35f, 0 }, { 50.0f, 97 }, { 2006.0f, 359 }, { 5000.0f, 359 } };

    for (const auto& c : toBin)
        EXPECT_EQ (qv_ml::CrepeProcessor::frequencyToBin (c.hz), c.bin) << c.hz;

    // The way back gives the centre of the bin, so 50 Hz goes to bin 97 and returns as 50.14 Hz.
    EXPECT_NEAR (qv_ml::CrepeProcessor::binToFrequency (97), 50.14f, 0.01f);
    EXPECT_NEAR (qv_ml::CrepeProcessor::binToFrequency (200), 164.81f, 0.01f);
    EXPECT_NEAR (qv_ml::CrepeProcessor::binToFrequency (358), 1022.60f, 0.02f);
}

TEST (PitchDecoding, strongestBinIsSearchedOnlyInsideTheRange)
{
    // The activations lie frame after frame with 360 bins each, so bin b of frame f is at f * 360
    // + b.
    std::vector<float> activations (3 * 360, 0.0f);
    activations[10] = 5.0f;           // frame 0: strongest below the range ...
    activations[150] = 1.0f;          // ... so the strongest inside wins
    activations[360 + 359] = 9.0f;    // frame 1: at bin 359, outside; all else equal -> bin 97
    activations[720 + 200] = 2.0f;    // frame 2: a tie picks the lower bin
    activations[720 + 300] = 2.0f;

    const auto values = qv_ml::CrepeProcessor::decodePitch (activations, 3);
    ASSERT_EQ (values.size(), 3);
    EXPECT_FLOAT_EQ (values[0], qv_ml::CrepeProcessor::binToFrequency (150));
    EXPECT_FLOAT_EQ (values[1], qv_ml::CrepeProcessor::binToFrequency (97));
    EXPECT_FLOAT_EQ (values[2], qv_ml::CrepeProcessor::binToFrequency (200));
    // With no activations the result is empty even though three frames are asked for.
    EXPECT_TRUE (qv_ml::CrepeProcessor::decodePitch ({}, 3).isEmpty());
}

TEST (PitchNormalising, constantFramesBecomeZerosAndOthersUnitDeviation)
{
    std::vector<float> constant (1024, 0.25f);
    qv_ml::CrepeProcessor::normaliseFrame (constant);
    // A constant frame has a deviation of 0, and dividing by it would give NaN; the zeros must be
    // exact.
    EXPECT_TRUE (std::all_of (constant.begin(), constant.end(), [] (float v) { return v == 0.0f; }));

    std::vector<float> alternating (1024);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = 3.0f + ((i & 1) ? 0.5f : -0.5f);
    qv_ml::CrepeProcessor::normaliseFrame (alternating);
    // The values 2.5 and 3.5 have mean 3 and deviation 0.5, so they become -1 and 1.
    EXPECT_NEAR (alternating[0], -1.0f, 1e-5f);
    EXPECT_NEAR (alternating[1], 1.0f, 1e-5f);
}

class PitchFailures : public ModelTest
{
};

TEST_F (PitchFailures, aModelThatCannotBeLoadedIsReportedByPrepare)
{
    qv_ml::CrepeProcessor processor;
    const auto missing = home().getChildFile ("826.onnx").getFullPathName();

    try
    {
        processor.prepare (missing);
        FAIL() << "no failure";
    }
    catch (const qv_ml::QuorvaneModelLoadException& e)
    {
        EXPECT_EQ (e.modelPath, missing);
        EXPECT_STREQ (e.what(), "Failed to load encrypted model");
    }

    // One second of audio makes enough frames, so the run that follows gets as far as the back-end
    // and fails there.
    EXPECT_FALSE (processor.isPrepared());
    juce::AudioBuffer<float> audio (1, 16000);
    audio.clear();

    try
    {
        (void) processor.process (blockOf (audio), 16000.0);
        FAIL() << "no failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "CrepeProcessor: Backend returned no probabilities");
    }
}

TEST_F (PitchFailures, tooShortForOneFrame)
{
    qv_ml::CrepeProcessor processor;
    // A working model is loaded so that the frame count is the one thing left to fail: at 16 kHz
    // the 256 samples are not resampled, and they make no frame.
    processor.prepare (writeModel ("826.onnx", qv_model_maker::makePitchModel()).getFullPathName());
    juce::AudioBuffer<float> audio (1, 256);
    audio.clear();

    try
    {
        (void) processor.process (blockOf (audio), 16000.0);
        FAIL() << "no failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "CrepeProcessor: No frames generated from audio");
    }
}
