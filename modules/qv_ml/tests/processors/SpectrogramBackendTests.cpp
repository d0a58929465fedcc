/*
 * Takes the forward and inverse spectrogram backends from unloaded, through failed loads, to a
 * full round trip, with an identity in place of the network between them. Wrong use at run time
 * must give an empty result, while a bad path makes setup throw. The same two objects serve
 * throughout, so a failed setup must leave them able to load later.
 */
#include "ProcessorTestSupport.h"

#include <qv_ml/spectrogram/SpecOnnxBackend.h>

using namespace qv_ml_test;

class SpectrogramBackends : public ModelTest
{
};

TEST_F (SpectrogramBackends, theThreeStagesRunAndBadInputsGiveEmptyResults)
{
    qv_ml::SpecOnnxBackend spec;
    qv_ml::ISpecOnnxBackend inverse;
    std::vector<Ort::Value> none;

    EXPECT_TRUE (spec.runInference (std::vector<float> (529200)).empty());
    EXPECT_TRUE (inverse.runInference (std::vector<float> (529200), none, none).empty());
    EXPECT_TRUE (logText().contains ("SpecOnnxBackend: Cannot run inference - model not initialized"));

    try
    {
        spec.setup (home().getFullPathName());
        // FAIL returns from the test at once, so a setup that does not throw cannot slip through.
        FAIL() << "a folder loaded";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Model file not found");
    }

    try
    {
        inverse.setup (home().getChildFile ("none.onnx").getFullPathName());
        FAIL() << "a missing file loaded";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Failed to load encrypted model");
    }

    spec.setup (writeModel ("spectrogram_stage.onnx", qv_model_maker::makeSpectrogramStageModel()).getFullPathName());
    inverse.setup (writeModel ("inverse.onnx", qv_model_maker::makeInverseSpectrogramStageModel()).getFullPathName());

    EXPECT_TRUE (spec.runInference (std::vector<float> (529199)).empty());
    EXPECT_TRUE (logText().contains ("SpecOnnxBackend: Invalid input size. Expected 529200 samples, got 529199"));

    std::vector<float> segment (529200);
    // A ramp that repeats every 100 samples: index 12345 holds 0.001 * 45 = 0.045, the value
    // expected back after the round trip.
    for (size_t i = 0; i < segment.size(); ++i)
        segment[i] = 0.001f * (float) (i % 100);

    auto specOutputs = spec.runInference (segment);
    ASSERT_EQ (specOutputs.size(), 6u);

    // The stand-in network is an identity of its inputs: spectrum [1, 4, 2048, 259] and mix.
    std::vector<Ort::Value> separation;
    // Ort::Value can be moved but not copied, so the two tensors leave specOutputs here.
    separation.push_back (std::move (specOutputs[0]));
    separation.push_back (std::move (specOutputs[1]));
    // The emptied slots stay in the vector because the inverse stage checks for six entries.
    specOutputs[0] = Ort::Value (nullptr);
    specOutputs[1] = Ort::Value (nullptr);

    const auto voice = inverse.runInference (segment, specOutputs, separation);
    ASSERT_EQ (voice.size(), segment.size());
    EXPECT_FLOAT_EQ (voice[12345], segment[12345]);

    std::vector<Ort::Value> tooFew;
    EXPECT_TRUE (inverse.runInference (segment, tooFew, separation).empty());
    EXPECT_TRUE (logText().contains ("ISpecOnnxBackend: Invalid spec outputs count. Expected 6, got 0"));
}
