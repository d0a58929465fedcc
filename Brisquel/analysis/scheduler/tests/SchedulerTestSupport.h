#pragma once

// The scheduler's tests run it end to end: the real manager, its inference client and the
// stand-in worker of the client's tests, under analysables made from written recordings.
#include <Brisquel/analysis/client/AnalysisStateLogger.h>
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>
#include <support/TimingFactor.h>

#include <functional>
#include <map>

namespace scheduler_test
{
/** The node the analysables hang under: answers with the manager and records what it hears. */
class TestController : public PluginModelObject
{
public:
    explicit TestController (AnalysisManager& m) : PluginModelObject (&m), manager (m) {}

    AnalysisManager* getAnalysisManager() override { return &manager; }

    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override
    {
        if (onAudioChanged)
            onAudioChanged (chunk);
    }

    void analysisManagerStateChanged (AnalysisManager* m, bool resultsChanged) override
    {
        if (onStateChanged)
            onStateChanged (resultsChanged);
        const auto state = m->getState();
        if (state.chunkInAlgorithmicProcessing != nullptr && state.chunkInAlgorithmicProcessing != lastAlgorithmic)
        {
            ++algorithmicStarts[state.chunkInAlgorithmicProcessing.get()];
            if (onAlgorithmicStart)
                onAlgorithmicStart (state.chunkInAlgorithmicProcessing);
        }
        lastAlgorithmic = state.chunkInAlgorithmicProcessing;
    }

    AnalysisManager& manager;
    std::function<void (std::shared_ptr<AnalysableChunk>)> onAudioChanged, onAlgorithmicStart;
    /** Called on the thread of the notice, as the manager tells of a change. */
    std::function<void (bool resultsChanged)> onStateChanged;
    std::map<AnalysableChunk*, int> algorithmicStarts;
    std::shared_ptr<AnalysableChunk> lastAlgorithmic;
};

class SchedulerTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        logFile = home().getChildFile ("fake_worker.log");
        setEnvironment ("FAKE_WORKER_LOG", logFile.getFullPathName());
        setEnvironment ("FAKE_WORKER_IDLE_MS", "20000");
        setEnvironment ("FAKE_WORKER_MODE", "echo");
        // The state file's path is fixed on first use for the whole process, so it may lie
        // in the home of an earlier test.
        AnalysisStateLogger::getStateFile().getParentDirectory().createDirectory();
        AnalysisStateLogger::getStateFile().deleteFile();
    }

    void TearDown() override
    {
        environment.restore();
        TempHomeTest::TearDown();
    }

    void setEnvironment (const std::string& name, const juce::String& value) { environment.set (name, value); }

    static InferenceChunkProcessor::Options fakeOptions()
    {
        InferenceChunkProcessor::Options options;
        options.workerProgram = juce::File (BQ_FAKE_WORKER_PATH);
        // A worker's start can take seconds on a loaded machine; no test here waits out a failed connection.
        options.requestConnectTimeoutMs = qv_test::scaledTimeoutMs (20000);
        options.heartbeatConnectTimeoutMs = qv_test::scaledTimeoutMs (20000);
        options.answerTimeoutMs = 10000;
        return options;
    }

    juce::File writeDry (const juce::String& name, double seconds, juce::int64 seed = 1)
    {
        const auto file = home().getChildFile (name);
        qv_test::audio::writeWav (file, qv_test::audio::noise (rate, seconds, 0.3f, 2, seed), rate, 24);
        return file;
    }

    static bool isIdle (AnalysisManager& manager)
    {
        const auto state = manager.getState();
        return state.queue.isEmpty() && state.chunkInInference == nullptr && state.chunkInAlgorithmicProcessing == nullptr;
    }

    /** The requests the stand-in worker read, one line each. */
    juce::StringArray workerRequests() const
    {
        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines (logFile.loadFileAsString()))
            if (line.startsWith ("request "))
                lines.add (line);
        return lines;
    }

    const double rate = 48000.0;
    juce::File logFile;
    qv_test::EnvironmentOverrides environment;
};
} // namespace scheduler_test
