#include "LogCapture.h"

#include <ModelMaker.h>
#include <qv_ml/qv_ml.h>
#include <gtest/gtest.h>

#include <sched.h>

namespace
{
class ModelRuntimeTest : public qv_ml_test::LoggedTest
{
protected:
    juce::File writeModel (const juce::String& name, const std::string& bytes)
    {
        const auto f = home().getChildFile (name);
        f.getParentDirectory().createDirectory();
        f.deleteFile();
        f.create(); // replaceWithData deletes the file for empty data
        if (! bytes.empty())
            f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    static std::vector<float> runGain (Ort::Session& session, std::vector<float> input)
    {
        const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
        const std::array<int64_t, 2> shape { 1, (int64_t) input.size() };
        auto tensor = Ort::Value::CreateTensor<float> (memory, input.data(), input.size(), shape.data(), shape.size());
        const char* inputs[] = { "audio" };
        const char* outputs[] = { "scaled" };
        auto result = session.Run (Ort::RunOptions { nullptr }, inputs, &tensor, 1, outputs, 1);
        const auto* data = result[0].GetTensorData<float>();
        return { data, data + input.size() };
    }

    Ort::Env env { ORT_LOGGING_LEVEL_ERROR, "qv_ml_tests" };
};

TEST_F (ModelRuntimeTest, plainAndEncipheredCopiesGiveIdenticalOutputs)
{
    const auto plain = writeModel ("gain.onnx", qv_model_maker::makeGainModel (0.25f));
    const auto enciphered = home().getChildFile ("gain.enc");
    ASSERT_TRUE (qv_ml::ModelEncryption::encryptFile (plain, enciphered));

    const auto options = qv_ml::createSessionOptions ({ -1, false });
    auto a = qv_ml::loadEncryptedONNXModel (plain.getFullPathName(), env, options);
    auto b = qv_ml::loadEncryptedONNXModel (enciphered.getFullPathName(), env, options);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    const std::vector<float> input { 1.0f, -2.0f, 0.5f, 4.0f };
    const auto outA = runGain (*a, input);
    EXPECT_EQ (outA, runGain (*b, input));
    EXPECT_EQ (outA, (std::vector<float> { 0.25f, -0.5f, 0.125f, 1.0f }));
}

TEST_F (ModelRuntimeTest, aSessionsThreadsStayWithinTheProcessorsTheProcessMayUse)
{
    // The threads a session starts inherit the affinity of the thread that builds it; left to
    // itself the runtime would start one per core of the machine and pin each to its core.
    const auto plain = writeModel ("gain.onnx", qv_model_maker::makeGainModel (0.5f));
    const auto threadCount = [] { return (int) juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories); };

    cpu_set_t original;
    ASSERT_EQ (sched_getaffinity (0, sizeof (original), &original), 0);
    const int available = CPU_COUNT (&original);

    for (const int allowed : { 1, 2 })
    {
        if (allowed > available)
            continue;
        SCOPED_TRACE (juce::String (allowed) + " processor(s)");

        cpu_set_t narrow;
        CPU_ZERO (&narrow);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < allowed; ++cpu)
            if (CPU_ISSET (cpu, &original))
            {
                CPU_SET (cpu, &narrow);
                ++taken;
            }
        ASSERT_EQ (sched_setaffinity (0, sizeof (narrow), &narrow), 0);
        EXPECT_EQ (qv_ml::countProcessorsInAffinity(), allowed);
        EXPECT_EQ (qv_ml::inferenceThreadCount(), allowed);

        const auto before = threadCount();
        {
            auto session = qv_ml::loadEncryptedONNXModel (plain.getFullPathName(), env, qv_ml::createSessionOptions ({ -1, false }));
            ASSERT_NE (session, nullptr);
            EXPECT_EQ (runGain (*session, { 2.0f }), std::vector<float> { 1.0f });
            // The calling thread is one of the pool's.
            EXPECT_LE (threadCount() - before, allowed - 1);
        }
        ASSERT_EQ (sched_setaffinity (0, sizeof (original), &original), 0);
    }

    EXPECT_EQ (qv_ml::countProcessorsInAffinity(), available);
    EXPECT_EQ (qv_ml::inferenceThreadCount(), std::min (available, qv_ml::maxInferenceThreads));
}

TEST_F (ModelRuntimeTest, sessionsLendTheirTensorsFromOneArena)
{
    // What one model took and gave back is lent to the next model, instead of lying idle in
    // an arena of the first one's own while the next one's grows beside it.
    const auto model = writeModel ("gain.onnx", qv_model_maker::makeGainModel (1.0f));
    const auto options = qv_ml::createSessionOptions ({ -1, false });
    auto first = qv_ml::loadEncryptedONNXModel (model.getFullPathName(), env, options);
    auto second = qv_ml::loadEncryptedONNXModel (model.getFullPathName(), env, options);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
    Ort::Allocator fromFirst (*first, memory), fromSecond (*second, memory);
    constexpr size_t bytes = size_t { 8 } << 20;
    void* const given = fromFirst.Alloc (bytes);
    fromFirst.Free (given);
    void* const lent = fromSecond.Alloc (bytes);
    fromSecond.Free (lent);
    EXPECT_EQ (lent, given);
}

TEST_F (ModelRuntimeTest, anOnnxModelNamedOrtLoadsBecauseItIsReadFromMemory)
{
    const auto model = writeModel ("593.ort", qv_model_maker::makeGainModel (2.0f));
    auto session = qv_ml::loadEncryptedONNXModel (model.getFullPathName(), env, qv_ml::createSessionOptions ({}));
    ASSERT_NE (session, nullptr);
    EXPECT_EQ (runGain (*session, { 1.5f }), std::vector<float> { 3.0f });
}

TEST_F (ModelRuntimeTest, unloadableModelsGiveNoSessionAndAnErrorLine)
{
    struct Case
    {
        const char* name;
        std::function<juce::File()> make;
        const char* expectedLog;
    };

    const Case cases[] = {
        { "missing plain file", [this] { return home().getChildFile ("missing.onnx"); },
          "loadEncryptedONNXModel: Failed to load ONNX model: " },
        { "not a model", [this] { return writeModel ("garbage.onnx", "this is no protobuf at all"); },
          "loadEncryptedONNXModel: Failed to load ONNX model: " },
        { "container of an empty model",
          [this]
          {
              const auto empty = writeModel ("empty.onnx", "");
              const auto container = home().getChildFile ("empty.enc");
              EXPECT_TRUE (qv_ml::ModelEncryption::encryptFile (empty, container));
              return container;
          },
          "loadEncryptedONNXModel: Failed to decrypt model" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qv_ml::loadEncryptedONNXModel (c.make().getFullPathName(), env, qv_ml::createSessionOptions ({})), nullptr);
        EXPECT_TRUE (logText().contains (c.expectedLog)) << logText();
    }
}

TEST_F (ModelRuntimeTest, theGpuPathFallsBackToTheCpuAndAGivenAdapterIsRefused)
{
    EXPECT_EQ (qv_ml::findBestDirectMLAdapter().index, -1);
    EXPECT_FALSE (qv_ml::getFreeVideoMemoryMB().has_value());

    // Best adapter requested: none found, so a CPU session that still runs the model.
    const auto model = writeModel ("gain.onnx", qv_model_maker::makeGainModel (3.0f));
    auto session = qv_ml::loadEncryptedONNXModel (model.getFullPathName(), env, qv_ml::createSessionOptions ({ -1, true }));
    ASSERT_NE (session, nullptr);
    EXPECT_EQ (runGain (*session, { 1.0f }), std::vector<float> { 3.0f });

    EXPECT_THROW (qv_ml::createSessionOptions ({ 0, true }), Ort::Exception);
    EXPECT_TRUE (logText().contains ("DemucsBackendOnnx: Failed to add DirectML device: ")) << logText();
}

TEST_F (ModelRuntimeTest, describeModelNamesEveryTensorWithItsShape)
{
    const auto model = writeModel ("sep.onnx", qv_model_maker::makeWrongShapeSeparationModel());
    auto session = qv_ml::loadEncryptedONNXModel (model.getFullPathName(), env, qv_ml::createSessionOptions ({}));
    ASSERT_NE (session, nullptr);
    const auto text = qv_ml::describeModel (*session);
    EXPECT_TRUE (text.startsWith ("Model has 2 input(s)\n")) << text;
    EXPECT_TRUE (text.contains ("  Input 1 - Name: \"xt_in\", Shape: [2x2049x4x2], Elements: 32784\n")) << text;
    EXPECT_TRUE (text.contains ("Model has 2 output(s)\n  Output 0 - Name: \"x_out\", Shape: [2x1000], Elements: 2000\n")) << text;

    const auto dynamic = writeModel ("gain.onnx", qv_model_maker::makeGainModel (1.0f));
    auto gain = qv_ml::loadEncryptedONNXModel (dynamic.getFullPathName(), env, qv_ml::createSessionOptions ({}));
    ASSERT_NE (gain, nullptr);
    EXPECT_TRUE (qv_ml::describeModel (*gain).contains ("Shape: [1x-1], Elements: -1")) << qv_ml::describeModel (*gain);
}

TEST (ModelRuntimeTexts, shapesVersionsAndInstallIds)
{
    EXPECT_EQ (qv_ml::shapeToString ({ 1, 2, 44100 }), "1x2x44100");
    EXPECT_EQ (qv_ml::shapeToString ({ -1, 1, 16000 }), "-1x1x16000");
    EXPECT_EQ (qv_ml::shapeToString ({}), "");

    const auto version = qv_ml::appendOrtVersion ("");
    EXPECT_TRUE (version.startsWith (" (ONNX Runtime: ") && version.endsWith (")") && version.length() > 18) << version;

    const auto id = qv_ml::makeAnonymisedInstallId ("/some/folder/install.log", "_x");
    EXPECT_TRUE (id.startsWith ("qv_") && id.endsWith ("_x"));
    EXPECT_EQ (id.length(), 3 + 16 + 2);
    EXPECT_TRUE (id.substring (3, 19).containsOnly ("0123456789abcdef"));
    EXPECT_EQ (id, qv_ml::makeAnonymisedInstallId ("C:\\other\\install.txt", "_x")); // only the stem counts
    EXPECT_NE (id, qv_ml::makeAnonymisedInstallId ("/some/folder/other.log", "_x"));
}
} // namespace
