#pragma once

#include <Brisquel/analysis/client/InferenceChunkProcessor.h>

#include <support/TempHome.h>
#include <support/TestEnvironment.h>

#include <functional>
#include <optional>

namespace client_test
{
using qv_test::ScopedEnvironment;
using qv_test::waitFor;

/** A fresh HOME with the stand-in worker configured: its mode, its event log and a short
    idle limit, so that no test leaves a worker behind for long. */
class FakeWorkerTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    void setMode (const juce::String& mode);
    /** The worker's events so far, one per line. */
    juce::StringArray events() const;
    int countEvents (const juce::String& prefix) const;
    /** The process ids of the workers started so far. */
    juce::Array<int> workerPids() const;

    static InferenceChunkProcessor::Options fakeOptions();
    /** A dry file of the given length in a fresh folder and a snapshot over all of it. */
    std::shared_ptr<AnalysableChunk::AnalysisData> makeSnapshot (double seconds = 2.0, int channels = 2);

    /** Runs one request to its completion; true when that tells of a success. The completion's
        outcome is kept in lastOutcome. */
    bool runToEnd (InferenceChunkProcessor& client, std::shared_ptr<AnalysableChunk::AnalysisData> data,
                   juce::Array<InferenceStep> steps, int timeoutMs = 20000);

    std::optional<InferenceChunkProcessor::Outcome> lastOutcome;
    juce::File logFile;
    qv_test::EnvironmentOverrides environment;
};

[[nodiscard]] bool isProcessAlive (int pid);
} // namespace client_test
