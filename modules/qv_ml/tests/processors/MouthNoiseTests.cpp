/*
 * Checks mouth-noise detection stage by stage on hand-made numbers, then from end to end with a
 * generated model. The signal is covered by overlapping windows of 16000 samples, the back-end's
 * logits become one probability per 20 ms frame, and buildResult() turns the probabilities into
 * alternating "clean" and "mouth_noise" labels. The static helpers need no processor, while the
 * frame test swaps in a back-end that returns zeros. Frame numbers in the expectations become
 * seconds by a factor of 0.02.
 */
#include "ProcessorTestSupport.h"

#include <qv_ml/mouthnoise/MouthNoiseBackend.h>
#include <qv_ml/mouthnoise/MouthNoiseBackendOnnx.h>
#include <qv_ml/qv_ml.h>
#include <qv_sedtools/qv_sedtools.h>

#include <gmock/gmock.h>

using namespace qv_ml_test;
using MN = qv_ml::MouthNoiseProcessor;

namespace
{
/** Returns 49 logits of 0 for every window, counting the windows. */
class ZeroLogits : public qv_ml::MouthNoiseBackend
{
public:
    void setup (const qv_ml::MouthNoiseConfig&) override {}
    std::vector<float> runInference (const std::vector<float>&) override
    {
        ++windows;
        // A logit of 0 is a probability of 0.5, so frames that a window has filled can be told
        // from frames still at 0.
        return std::vector<float> (50, 0.0f);
    }
    int getExpectedInputSize() override { return 16000; }
    juce::String getBackendName() override { return "zero"; }
    int windows = 0;
};

// Each run is a half-open range of frames that overwrites the base value, and a later run
// overwrites an earlier one. The ranges must lie inside n, since the index is not checked. The
// range { 10, 20 } with 0.8 sets frames 10 to 19.
std::vector<float> probabilities (int n, float base, std::initializer_list<std::pair<std::pair<int, int>, float>> runs)
{
    std::vector<float> p ((size_t) n, base);
    for (auto& [range, value] : runs)
        for (int i = range.first; i < range.second; ++i)
            p[(size_t) i] = value;
    return p;
}

struct ExpectedLabel
{
    const char* name;
    int frame;
};
} // namespace

TEST (MouthNoiseWindows, startsEndExactlyAtTheSignalsEnd)
{
    struct Case
    {
        int samples;
        std::vector<int> starts;
    };

    // Windows start every 4000 samples, and a last one is placed to end with the signal if the
    // steps do not land there. For 20800 samples that is 20800 - 16000 = 4800, after 0 and 4000. A
    // signal shorter than one window still gets the start 0.
    const Case cases[] = {
        { 8000, { 0 } },
        { 16000, { 0 } },
        { 16001, { 0, 1 } },
        { 20800, { 0, 4000, 4800 } },
        { 32000, { 0, 4000, 8000, 12000, 16000 } },
        { 33600, { 0, 4000, 8000, 12000, 16000, 17600 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MN::getWindowStarts (c.samples), c.starts) << c.samples;
}

TEST (MouthNoiseFrames, windowsFillTheFirst49FramesAtTheirRoundedOffsets)
{
    MN processor;
    auto backend = std::make_unique<ZeroLogits>();
    // The processor takes ownership of the back-end, so this plain pointer is kept to read the
    // counter and is valid only while the processor holds that back-end.
    auto* zero = backend.get();
    processor.setBackendForTesting (std::move (backend));

    auto p = processor.computeGlobalFrameProbabilities (std::vector<float> (16000, 0.0f));
    // 16000 samples make 16000 / 320 = 50 frames, but the one window fills only frames 0 to 48,
    // which leaves frame 49 at 0.
    ASSERT_EQ (p.size(), 50u);
    EXPECT_FLOAT_EQ (p[48], 0.5f);
    EXPECT_FLOAT_EQ (p[49], 0.0f);

    p = processor.computeGlobalFrameProbabilities (std::vector<float> (32000, 0.0f));
    // The last window starts at sample 16000, which is frame 50, and fills frames 50 to 98. Frame
    // 49 is covered by the overlapping windows this time, so just frame 99 stays at 0.
    ASSERT_EQ (p.size(), 100u);
    EXPECT_FLOAT_EQ (p[98], 0.5f);
    EXPECT_FLOAT_EQ (p[99], 0.0f);

    // An empty signal still runs one window and has no frames.
    zero->windows = 0;
    EXPECT_TRUE (processor.computeGlobalFrameProbabilities ({}).empty());
    EXPECT_EQ (zero->windows, 1);
}

TEST (MouthNoiseSmoothing, sigmoidAndGaussian)
{
    EXPECT_NEAR (MN::sigmoid (0.0f), 0.5f, 1e-4f);
    EXPECT_NEAR (MN::sigmoid (2.0f), 0.8808f, 1e-3f);
    EXPECT_NEAR (MN::sigmoid (-2.0f), 0.1192f, 1e-3f);
    EXPECT_GT (MN::sigmoid (10.0f), 0.999f);
    EXPECT_LT (MN::sigmoid (-10.0f), 0.001f);

    EXPECT_THAT (MN::gaussianSmooth (std::vector<float> (20, 0.0f), 2.0f, 3), ::testing::Each (::testing::FloatNear (0.0f, 1e-4f)));
    const auto ones = MN::gaussianSmooth (std::vector<float> (20, 1.0f), 2.0f, 3);
    // Weights that fall outside the signal are lost and not made up for, so a constant 1 sags at
    // the edges. With deviation 2 and radius 3 the weights sum to about 4.63, of which the first
    // frame sees 2.81: 2.81 / 4.63 = 0.608.
    EXPECT_NEAR (ones[0], 0.608f, 0.002f);
    EXPECT_NEAR (ones[1], 0.799f, 0.002f);
    EXPECT_NEAR (ones[2], 0.930f, 0.002f);
    for (int i = 4; i <= 15; ++i)
        EXPECT_NEAR (ones[(size_t) i], 1.0f, 0.01f) << i;

    const auto gap = MN::gaussianSmooth ({ 1, 1, 1, 1, 0, 1, 1, 1, 1 }, 2.0f, 3);
    // The zero in the middle removes just the centre weight, 1 / 4.63 = 0.216, which leaves about
    // 0.78.
    EXPECT_NEAR (gap[4], 0.78f, 0.01f);
}

TEST (MouthNoiseSegments, buildMergeAndRemove)
{
    using S = MN::Segments;
    // Segments are half-open: frames 2 to 4 exceed 0.1 and give { 2, 5 }, while 0.05 ends the run.
    EXPECT_EQ (MN::buildSegments ({ 0, 0, 0.5f, 0.8f, 0.3f, 0.05f, 0, 0 }, 0.1f), (S { { 2, 5 } }));
    EXPECT_EQ (MN::buildSegments ({ 0.5f, 0.5f, 0, 0, 0.5f, 0.5f }, 0.1f), (S { { 0, 2 }, { 4, 6 } }));
    // NaN compares false with the threshold, so it splits a run instead of extending it.
    EXPECT_EQ (MN::buildSegments ({ 0.5f, std::nanf (""), 0.5f }, 0.1f), (S { { 0, 1 }, { 2, 3 } }));
    EXPECT_TRUE (MN::buildSegments ({}, 0.1f).empty());

    struct Case
    {
        const char* name;
        S in;
        float seconds;
        S merged, kept;
    };

    const Case cases[] = {
        { "touching segments join", { { 0, 5 }, { 5, 10 } }, 0.03f, { { 0, 10 } }, { { 0, 10 } } },
        { "a gap keeps them apart", { { 0, 5 }, { 15, 20 } }, 0.03f, { { 0, 5 }, { 15, 20 } }, { { 0, 5 }, { 15, 20 } } },
        { "one-frame segments go", { { 0, 1 }, { 5, 7 }, { 10, 11 } }, 0.03f, { { 0, 1 }, { 5, 7 }, { 10, 11 } }, { { 5, 7 } } },
        { "a limit of exactly two frames keeps two", { { 5, 7 }, { 10, 11 } }, 0.04f, { { 5, 7 }, { 10, 11 } }, { { 5, 7 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto segments = c.in;
        // The allowed gap of 0.0102 s is less than one frame of 0.02 s, so only segments that
        // touch are joined. Both helpers change the list in place, hence the copy of c.in.
        MN::mergeCloseSegments (segments, 0.0102f, 0.02f);
        EXPECT_EQ (segments, c.merged);
        // Removal sees the merged segments. One frame is 0.02 s and falls below 0.03 s, whereas
        // two frames are 0.04 s and survive a limit of exactly 0.04 s.
        MN::removeShortSegments (segments, c.seconds, 0.02f);
        EXPECT_EQ (segments, c.kept);
    }
}

TEST (MouthNoiseResult, probabilitiesBecomeCleanAndMouthNoiseLabels)
{
    struct Case
    {
        const char* name;
        std::vector<float> p;
        std::vector<ExpectedLabel> labels;
        std::vector<float> confidences;
    };

    // Smoothing widens a run by two frames on each side: frames 10 to 19 are labelled from 8 up to
    // 22. A label has only a start and lasts until the next one, so a run at frame 0 has no
    // "clean" label before it.
    const Case cases[] = {
        { "empty", {}, {}, {} },
        { "all clean", probabilities (50, 0.1f, {}), { { "clean", 0 } }, {} },
        { "one frame widened by the smoothing", probabilities (50, 0.1f, { { { 25, 26 }, 0.9f } }),
          { { "clean", 0 }, { "mouth_noise", 23 }, { "clean", 28 } }, { 0.9f } },
        { "a run", probabilities (30, 0.1f, { { { 10, 20 }, 0.8f } }), { { "clean", 0 }, { "mouth_noise", 8 }, { "clean", 22 } }, { 0.8f } },
        { "two runs", probabilities (60, 0.1f, { { { 10, 20 }, 0.7f }, { { 40, 50 }, 0.9f } }),
          { { "clean", 0 }, { "mouth_noise", 8 }, { "clean", 22 }, { "mouth_noise", 38 }, { "clean", 52 } }, { 0.7f, 0.9f } },
        { "all above", { 0.6f, 0.7f, 0.95f, 0.8f, 0.6f, 0.55f, 0.51f, 0.6f, 0.7f, 0.65f }, { { "mouth_noise", 0 } }, { 0.95f } },
        { "at the start", probabilities (40, 0.1f, { { { 0, 1 }, 0.9f } }), { { "mouth_noise", 0 }, { "clean", 3 } }, { 0.9f } },
    };

    MN processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = processor.buildResult (c.p);
        ASSERT_NE (result.labelLane, nullptr);
        EXPECT_EQ (result.labelLane->getName(), "mouth_noise_detection");
        ASSERT_EQ (result.labelLane->getNumLabels(), (int) c.labels.size()) << result.labelLane->toJson (true);

        for (int i = 0; i < (int) c.labels.size(); ++i)
        {
            EXPECT_EQ (result.labelLane->getLabel (i).name, c.labels[(size_t) i].name);
            EXPECT_NEAR (result.labelLane->getLabel (i).startSec, c.labels[(size_t) i].frame * 0.02, 1e-6);
            EXPECT_FALSE (result.labelLane->getLabel (i).confidence.has_value());
        }

        // The confidence of a run is the highest probability in it before smoothing, so 0.95 comes
        // back for the "all above" case and exact comparison is possible. The values stay in this
        // separate list, one for each "mouth_noise" label.
        EXPECT_EQ (result.confidences, c.confidences);
    }
}

TEST (MouthNoiseResult, runsSeparatedByAFewFramesAreBridged)
{
    MN processor;

    for (int gap = 1; gap <= 7; ++gap)
    {
        const auto p = probabilities (60, 0.1f, { { { 10, 20 }, 0.9f }, { { 20 + gap, 30 + gap }, 0.9f } });
        // Widening by two frames a side closes gaps of up to 4. A gap of 5 leaves one frame in the
        // middle, next to the tails of both runs, and must still be bridged; a gap of 6 must not.
        EXPECT_EQ (processor.buildResult (p).confidences.size(), gap <= 5 ? 1u : 2u) << "gap " << gap;
    }
}

class MouthNoiseWithModel : public ModelTest
{
};

TEST_F (MouthNoiseWithModel, loadsRunsAndFailsWithItsTexts)
{
    MN processor;
    qv_ml::MouthNoiseConfig config;
    // The default configuration has no model path, and setup refuses it before there is a file to
    // look for.
    EXPECT_THROW (processor.setup (config), std::runtime_error);

    config.modelPath = home().getChildFile ("none.onnx").getFullPathName();
    try
    {
        processor.setup (config);
        FAIL() << "no failure";
    }
    catch (const qv_ml::QuorvaneModelLoadException& e)
    {
        EXPECT_STREQ (e.what(), "Failed to load encrypted model");
    }

    // The unloaded back-end stays: every window yields nothing, so all is clean.
    juce::AudioBuffer<float> second (1, 44100);
    second.clear();
    auto result = processor.runInference (second, 44100.0);
    ASSERT_EQ (result.labelLane->getNumLabels(), 1);
    EXPECT_EQ (result.labelLane->getLabel (0).name, "clean");
    EXPECT_TRUE (logText().contains ("MouthNoiseBackendOnnx: Cannot infer - model not initialized"));

    config.modelPath = writeModel ("mouth_noise.onnx", qv_model_maker::makeMouthNoiseModel()).getFullPathName();
    processor.setup (config);
    result = processor.runInference (tones (44100.0, 2.0, 2, 0.3f), 44100.0);
    // The exact labels depend on the generated model, so the test asks just for a lane that is not
    // empty.
    EXPECT_GE (result.labelLane->getNumLabels(), 1);

    juce::AudioBuffer<float> none;
    EXPECT_THROW (processor.runInference (none, 44100.0), std::runtime_error);

    qv_ml::MouthNoiseBackendOnnx backend;
    backend.setup (config);
    // A window of the wrong size is answered with an empty result and a log line, not with an
    // exception.
    EXPECT_TRUE (backend.runInference (std::vector<float> (15999)).empty());
    EXPECT_TRUE (logText().contains ("MouthNoiseBackendOnnx: Invalid input size. Expected 16000 samples, got 15999"));
    EXPECT_EQ (backend.runInference (std::vector<float> (16000)).size(), 50u);
}
