#include <ModelMaker.h>
#include <qv_ml/qv_ml.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace
{
/** Runs a stand-in model on the CPU with named float inputs. */
class ModelRun
{
public:
    explicit ModelRun (const std::string& bytes)
    {
        session = std::make_unique<Ort::Session> (env, bytes.data(), bytes.size(), qv_ml::createSessionOptions ({}));
    }

    // One named input. The vector is pointed to, not copied, so it must stay alive and keep its
    // size until run() returns, and it must hold as many floats as the shape multiplies out to.
    struct Input
    {
        const char* name;
        std::vector<int64_t> shape;
        std::vector<float>* data;
    };

    // Results come back in the order of the requested output names. A failure inside the runtime
    // leaves as Ort::Exception, which the failing-model test relies on.
    std::vector<Ort::Value> run (const std::vector<Input>& inputs, const std::vector<const char*>& outputs)
    {
        const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
        std::vector<Ort::Value> values;
        std::vector<const char*> names;

        for (auto& in : inputs)
        {
            // This overload wraps the caller's memory without copying, which is why Input carries
            // a non-const pointer.
            values.push_back (Ort::Value::CreateTensor<float> (memory, in.data->data(), in.data->size(), in.shape.data(), in.shape.size()));
            names.push_back (in.name);
        }

        return session->Run (Ort::RunOptions { nullptr }, names.data(), values.data(), values.size(), outputs.data(), outputs.size());
    }

    // Copies the tensor out in its flat row-major order, last dimension fastest, so the result
    // stays valid after the Ort::Value is gone.
    static std::vector<float> values (const Ort::Value& v)
    {
        const auto* d = v.GetTensorData<float>();
        return { d, d + v.GetTensorTypeAndShapeInfo().GetElementCount() };
    }

    static std::vector<int64_t> shape (const Ort::Value& v) { return v.GetTensorTypeAndShapeInfo().GetShape(); }

private:
    // Members are built in declaration order and destroyed in reverse, so this has to stay
    // declared above the session.
    Ort::Env env { ORT_LOGGING_LEVEL_ERROR, "model_maker_tests" }; // outlives the session

public:
    // Public so that the contract test can ask the session for its input and output names and
    // types.
    std::unique_ptr<Ort::Session> session;
};

// The phase starts at zero and gain is the peak value; a gain of 0 gives digital silence.
std::vector<float> sine (int n, double hz, double rate, float gain)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = gain * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return v;
}

TEST (StandInModels, everyFileIsWrittenWithTheWorkersNames)
{
    qv_test::ScopedTempFolder folder;
    ASSERT_TRUE (qv_model_maker::writeAllModels (folder.get().getFullPathName().toStdString()));

    for (const char* name : { "593.ort", "605/1.onnx", "605/2.onnx", "605/3.onnx", "605/4.onnx", "605/5.onnx",
                              "482.onnx", "826.onnx", "mouth_noise.onnx", "spectrogram_stage.onnx",
                              "separation_network.onnx", "inverse_spectrogram_stage.onnx" })
    {
        const auto f = folder.child (name);
        // The size floor catches a file that was created but left empty or nearly so.
        EXPECT_TRUE (f.existsAsFile() && f.getSize() > 50) << name;
        // No sibling with ".partial" added to its name may remain beside a finished file.
        EXPECT_FALSE (f.getSiblingFile (f.getFileName() + ".partial").exists()) << name;
    }
}

TEST (StandInModels, everyModelLoadsWithTheTensorContractOfItsStep)
{
    // name: shape, with symbolic dimensions by name.
    struct Case
    {
        const char* file;
        std::vector<std::string> inputs, outputs;
    } cases[] = {
        { "593.ort", { "x_in: 2x264600", "xt_in: 2x2049x263x2" }, { "x_out: 2x264600", "xt_out: 2x2049x263x2" } },
        { "605/1.onnx", { "x: 1x882000" }, { "y: 1x882000" } },
        { "605/2.onnx", { "x: 1xsamples" }, { "z: 1x1024xframes" } },
        { "605/3.onnx", { "latent: 1x1024xframes" }, { "y: 1xsamples" } },
        { "605/4.onnx", { "x: 1x264600", "cutoff: 1" }, { "y: 1x264600" } },
        { "605/5.onnx", { "z: 1x1024xframes" }, { "latent: 1x1024xframes" } },
        { "482.onnx", { "audio: 1xsamples" }, { "logits: 1x3xframes" } },
        { "826.onnx", { "frames: batchx1024" }, { "probabilities: batchx360" } },
        { "mouth_noise.onnx", { "audio: 1x16000" }, { "logits: 1x50" } },
        { "spectrogram_stage.onnx", { "mix: 1x2x264600" },
          { "spec: 1x4x2048x259", "mix_out: 1x2x264600", "mean: 1x1x1x1", "std: 1x1x1x1", "mean_t: 1x1x1", "std_t: 1x1x1" } },
        { "separation_network.onnx", { "spec: 1x4x2048x259", "mix: 1x2x264600" }, { "spec_out: 1x4x2048x259", "wave_out: 1x2x264600" } },
        { "inverse_spectrogram_stage.onnx",
          { "mix: 1x2x264600", "spec_out: 1x4x2048x259", "wave_out: 1x2x264600", "mean: 1x1x1x1", "std: 1x1x1x1", "mean_t: 1x1x1", "std_t: 1x1x1" },
          { "voice: 1x2x264600" } },
    };

    // Turns a tensor's type into the text used in the table. The runtime reports a symbolic
    // dimension as a negative size, so its name is printed instead: { 1, 1024, -1 } with the
    // symbol "frames" on z becomes "z: 1x1024xframes".
    const auto describe = [] (const std::string& name, const Ort::ConstTensorTypeAndShapeInfo& info)
    {
        const auto shape = info.GetShape();
        std::vector<const char*> symbols (shape.size());
        info.GetSymbolicDimensions (symbols.data(), symbols.size());
        std::string text = name + ": ";
        for (size_t d = 0; d < shape.size(); ++d)
            text += (d > 0 ? "x" : "") + (shape[d] < 0 ? std::string (symbols[d]) : std::to_string (shape[d]));
        return text;
    };

    const auto models = qv_model_maker::makeAllModels();
    // The file names in the table are distinct, so equal counts plus a match for each case also
    // rule out an extra model that the table doesn't list.
    ASSERT_EQ (models.size(), std::size (cases));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto model = std::find_if (models.begin(), models.end(), [&] (auto& m) { return m.relativePath == c.file; });
        ASSERT_NE (model, models.end());
        ModelRun run (model->bytes);
        Ort::AllocatorWithDefaultOptions allocator;
        std::vector<std::string> inputs, outputs;

        // The allocated name and the type info are temporaries that live until the end of the
        // whole push_back statement, long enough for describe to read them.
        for (size_t i = 0; i < run.session->GetInputCount(); ++i)
            inputs.push_back (describe (run.session->GetInputNameAllocated (i, allocator).get(),
                                        run.session->GetInputTypeInfo (i).GetTensorTypeAndShapeInfo()));
        for (size_t i = 0; i < run.session->GetOutputCount(); ++i)
            outputs.push_back (describe (run.session->GetOutputNameAllocated (i, allocator).get(),
                                         run.session->GetOutputTypeInfo (i).GetTensorTypeAndShapeInfo()));

        // Vector equality compares order as well as content, so swapped inputs fail too.
        EXPECT_EQ (inputs, c.inputs);
        EXPECT_EQ (outputs, c.outputs);
    }
}

TEST (StandInModels, separationThroughTheSpectralPathsGivesTheSegmentBack)
{
    // What the separation back-end does with the model: pad, transform, run, add the waveform
    // output and the inverse of the spectral output.
    constexpr int L = qv_model_maker::separationSegmentSamples;
    // Rounds the segment up to whole steps of 1024 and adds 1536 on each side: 264600 rounds up to
    // 265216, which makes padRight 2152 and P 268288, or 262 steps of 1024.
    constexpr int padRight = 1536 + (L + 1023) / 1024 * 1024 - L;
    constexpr int P = 1536 + L + padRight;
    ASSERT_EQ (P, 268288);

    // Serves here only as a two-channel signal buffer; the transform runs on the padded copy.
    qv_ml::Stft segment (L);
    // The fixed seed gives the same noise on each run, so the error measured at the end is
    // repeatable.
    std::mt19937 random (3);
    std::normal_distribution<float> gauss (0.0f, 0.1f);
    for (int t = 0; t < L; ++t)
        for (int c = 0; c < 2; ++c)
            segment.signal (c, t) = gauss (random);

    qv_ml::Stft padded (P);
    qv_ml::reflectPadding (padded.signal, segment.signal, 1536, padRight);
    padded.forward();
    const auto specReal = qv_ml::viewAsReal (padded.spectrum);
    ASSERT_EQ (padded.frameCount, 263);

    // Eigen is column-major, the model row-major: reorder both ways.
    std::vector<float> wave ((size_t) 2 * L), spec ((size_t) 2 * 2049 * 263 * 2);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < L; ++t)
            wave[(size_t) c * L + t] = segment.signal (c, t);
    // Running index in the model's order: element (c, b, f, r) lands at ((c * 2049 + b) * 263 + f)
    // * 2 + r, so channel 1 starts at 2049 * 263 * 2 = 1077774. The loop nesting must keep this
    // order.
    size_t i = 0;
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 2049; ++b)
            for (int f = 0; f < 263; ++f)
                for (int r = 0; r < 2; ++r)
                    spec[i++] = specReal (c, b, f, r);

    ModelRun model (qv_model_maker::makeSeparationModel());
    auto out = model.run ({ { "x_in", { 2, L }, &wave }, { "xt_in", { 2, 2049, 263, 2 }, &spec } }, { "x_out", "xt_out" });
    ASSERT_EQ (ModelRun::shape (out[1]), (std::vector<int64_t> { 2, 2049, 263, 2 }));
    const auto waveOut = ModelRun::values (out[0]);
    const auto specOut = ModelRun::values (out[1]);

    Eigen::Tensor<float, 4> specOutTensor (2, 2049, 263, 2);
    // The copy back uses the same nesting from zero; a different order would scramble bins and
    // frames without any shape error.
    i = 0;
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 2049; ++b)
            for (int f = 0; f < 263; ++f)
                for (int r = 0; r < 2; ++r)
                    specOutTensor (c, b, f, r) = specOut[i++];

    // Has the padded length, so that the inverse yields P samples and the segment starts at sample
    // 1536.
    qv_ml::Stft back (P);
    back.spectrum = qv_ml::viewAsComplex (specOutTensor);
    back.inverse();

    float worst = 0.0f;
    // Adds both paths sample by sample and skips the padding on either side. The tolerance leaves
    // room for float rounding in the forward and inverse transforms, against noise with a
    // deviation of 0.1.
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < L; ++t)
            worst = std::max (worst, std::abs (waveOut[(size_t) c * L + t] + back.signal (c, 1536 + t) - segment.signal (c, t)));
    EXPECT_LT (worst, 1.0e-5f);
}

// The expected class is the row of the logits: 0 Gate, 1 Dynamics, 2 Breath. As sine levels, a
// gain of 0.3 is about -13.5 dB RMS and 0.008 about -45 dB RMS relative to 1.0.
TEST (StandInModels, detectionScoresFollowTheFrameLevel)
{
    struct Case
    {
        const char* name;
        float gain;
        int expectedClass;
    } cases[] = {
        { "silence", 0.0f, 0 },
        { "speech level", 0.3f, 1 },
        { "breath level", 0.008f, 2 },
    };

    ModelRun model (qv_model_maker::makeDetectionModel());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 16100 samples make 50 full frames and one of 100 samples, and (16100 + 319) / 320 gives
        // 51. At 300 Hz a full frame holds exactly 6 periods, so the full frames share one level.
        constexpr int n = 16000 + 100; // not a multiple of 320: the last frame is partial
        auto audio = sine (n, 300.0, 16000.0, c.gain);
        auto out = model.run ({ { "audio", { 1, n }, &audio } }, { "logits" });
        const auto shape = ModelRun::shape (out[0]);
        ASSERT_EQ (shape, (std::vector<int64_t> { 1, 3, (n + 319) / 320 }));
        const auto scores = ModelRun::values (out[0]);
        const auto frames = (size_t) shape[2];

        // Scores are stored class by class: class k of frame f sits at k * frames + f, so with 51
        // frames class 2 begins at 102. The partial last frame has to get the right class as well.
        for (size_t f = 0; f < frames; ++f)
        {
            // The strict comparison gives a tie to the lower class.
            int best = 0;
            for (int k = 1; k < 3; ++k)
                if (scores[(size_t) k * frames + f] > scores[(size_t) best * frames + f])
                    best = k;
            ASSERT_EQ (best, c.expectedClass) << "frame " << f;
        }
    }
}

TEST (StandInModels, pitchPeaksAtTheBinOfTheFundamental)
{
    ModelRun model (qv_model_maker::makePitchModel());

    for (double hz : { 110.0, 220.0, 440.0, 800.0 })
    {
        SCOPED_TRACE (hz);
        // Two frames: a voice-like tone with harmonics, and the same one octave lower.
        std::vector<float> frames;
        // Appends the frames one after the other, 2048 floats in all, to match the { 2, 1024 }
        // shape. Different pitches in one batch show that each row is scored from its own frame.
        for (double f0 : { hz, hz / 2 })
            for (int i = 0; i < 1024; ++i)
                frames.push_back ((float) (std::sin (2 * M_PI * f0 * i / 16000.0) + 0.5 * std::sin (4 * M_PI * f0 * i / 16000.0)
                                           + 0.25 * std::sin (6 * M_PI * f0 * i / 16000.0)));

        auto out = model.run ({ { "frames", { 2, 1024 }, &frames } }, { "probabilities" });
        ASSERT_EQ (ModelRun::shape (out[0]), (std::vector<int64_t> { 2, 360 }));
        const auto p = ModelRun::values (out[0]);

        for (int frame = 0; frame < 2; ++frame)
        {
            const auto begin = p.begin() + frame * 360;
            const auto best = (int) (std::max_element (begin, begin + 360) - begin);
            // Distance from the true fundamental in cents. The limit of 60 is three bins of 20
            // cents; picking the second harmonic would be 1200 cents off and fail. At 55 Hz, the
            // lowest tone here, 60 cents is only about 1.9 Hz.
            const auto cents = 1200.0 * std::log2 (qv_model_maker::pitchBinHz (best) / (frame == 0 ? hz : hz / 2));
            EXPECT_LT (std::abs (cents), 60.0) << "frame " << frame << " bin " << best;
            // The scaling is per frame, so both rows must peak at 1, not just the stronger one.
            EXPECT_NEAR (*(begin + best), 1.0f, 1.0e-5f);
        }
    }
}

TEST (StandInModels, theCodecChainAndTheBandModelsPassAudioThrough)
{
    // A whole number of codec frames: 7 * 512 = 3584 samples become 7 latent frames, and the
    // decoder can return exactly the input length.
    constexpr int chunkFrames = 7;
    auto audio = sine (chunkFrames * 512, 1000.0, 44100.0, 0.5f);

    ModelRun encoder (qv_model_maker::makeEncoderModel());
    auto z = encoder.run ({ { "x", { 1, chunkFrames * 512 }, &audio } }, { "z" });
    ASSERT_EQ (ModelRun::shape (z[0]), (std::vector<int64_t> { 1, 1024, chunkFrames }));

    auto latent = ModelRun::values (z[0]);
    // The mapper's values are checked through the decoder: a change that matters to the audio
    // shows up in the comparison below.
    ModelRun mapper (qv_model_maker::makeMapperModel());
    auto mapped = mapper.run ({ { "z", { 1, 1024, chunkFrames }, &latent } }, { "latent" });
    auto mappedValues = ModelRun::values (mapped[0]);

    ModelRun decoder (qv_model_maker::makeDecoderModel());
    auto y = decoder.run ({ { "latent", { 1, 1024, chunkFrames }, &mappedValues } }, { "y" });
    // Exact equality, length included: the chain may not even round a sample.
    EXPECT_EQ (ModelRun::values (y[0]), audio);

    auto highsIn = sine (qv_model_maker::highsWindowSamples, 5000.0, 44100.0, 0.1f);
    // The 5000 Hz tone lies above this cutoff, and the output must still equal the input exactly.
    std::vector<float> cutoff { 3000.0f };
    ModelRun highs (qv_model_maker::makeHighsModel());
    auto h = highs.run ({ { "x", { 1, (int64_t) highsIn.size() }, &highsIn }, { "cutoff", { 1 }, &cutoff } }, { "y" });
    EXPECT_EQ (ModelRun::values (h[0]), highsIn);
}

TEST (StandInModels, theFailingVariantLoadsButCannotRun)
{
    // Loading stays outside EXPECT_THROW, so a model that cannot even be opened fails the test
    // instead of passing as the expected error.
    ModelRun model (qv_model_maker::makeFailingModel());
    std::vector<float> audio (100, 0.0f);
    EXPECT_THROW (model.run ({ { "x", { 1, 100 }, &audio } }, { "y" }), Ort::Exception);
}
} // namespace
