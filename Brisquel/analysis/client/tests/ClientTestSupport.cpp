/*
 * Sets up the tests' fake worker through environment variables and observes it through the log
 * file it writes. SetUp points the worker at a log in the temporary home, events reads that log
 * afresh at each call, and countEvents and workerPids are built on it. makeSnapshot and runToEnd
 * supply a request's audio and wait for its completion.
 */
#include "ClientTestSupport.h"

#include <support/TestAudio.h>
#include <support/TimingFactor.h>

#include <csignal>
#include <cstdlib>

namespace client_test
{
void FakeWorkerTest::SetUp()
{
    // Must come first: the log path below is taken from home().
    TempHomeTest::SetUp();
    logFile = home().getChildFile ("fake_worker.log");
    environment.set ("FAKE_WORKER_LOG", logFile.getFullPathName());
    environment.set ("FAKE_WORKER_IDLE_MS", "20000");
    setMode ("echo");
}

void FakeWorkerTest::TearDown()
{
    // Undoes SetUp in reverse, so the variables no longer name the log when the base class tears
    // down its home.
    environment.restore();
    TempHomeTest::TearDown();
}

void FakeWorkerTest::setMode (const juce::String& mode)
{
    environment.set ("FAKE_WORKER_MODE", mode);
}

juce::StringArray FakeWorkerTest::events() const
{
    juce::StringArray lines;
    // Before a worker has written anything the text is empty, which yields no events.
    lines.addLines (logFile.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

int FakeWorkerTest::countEvents (const juce::String& prefix) const
{
    // A shorter prefix counts more: "request" also matches lines starting with "request
    // Detection".
    int count = 0;
    for (auto& line : events())
        count += line.startsWith (prefix) ? 1 : 0;
    return count;
}

juce::Array<int> FakeWorkerTest::workerPids() const
{
    juce::Array<int> pids;
    // "start 123" gives 123. Ended workers stay listed, so a restart shows as a second entry.
    for (auto& line : events())
        if (line.startsWith ("start "))
            pids.add (line.fromFirstOccurrenceOf (" ", false, false).getIntValue());
    return pids;
}

InferenceChunkProcessor::Options FakeWorkerTest::fakeOptions()
{
    InferenceChunkProcessor::Options options;
    options.workerProgram = juce::File (BQ_FAKE_WORKER_PATH);
    // Stretched like the tests' waits: under a sanitizer on a loaded machine the fake worker
    // can take longer than these to start (writing its standard error first) or to answer.
    options.requestConnectTimeoutMs = qv_test::scaledTimeoutMs (5000);
    options.heartbeatConnectTimeoutMs = qv_test::scaledTimeoutMs (5000);
    options.answerTimeoutMs = qv_test::scaledTimeoutMs (10000);
    return options;
}

std::shared_ptr<AnalysableChunk::AnalysisData> FakeWorkerTest::makeSnapshot (double seconds, int channels)
{
    const double rate = 48000.0;
    const auto folder = home().getChildFile ("analysable");
    // Also creates the parent folder, which the dry file needs. The paths are fixed, so snapshots
    // made in one test share the same dry.wav.
    folder.getChildFile ("analysis").createDirectory();
    const auto dry = folder.getChildFile ("dry.wav");
    qv_test::audio::writeWav (dry, qv_test::audio::sine (rate, seconds, 440.0, 0.5f, channels), rate, 24);

    auto data = std::make_shared<AnalysableChunk::AnalysisData> (folder.getChildFile ("analysis"));
    data->dryFile = dry;
    data->sampleRate = rate;
    data->range = { 0.0, seconds };
    data->rangeWithoutOverlap = data->range;
    data->lengthInSeconds = seconds;
    return data;
}

bool FakeWorkerTest::runToEnd (InferenceChunkProcessor& client, std::shared_ptr<AnalysableChunk::AnalysisData> data,
                               juce::Array<InferenceStep> steps, int timeoutMs)
{
    // Shared with the callback, which may still run after the wait below has given up and this
    // function has returned.
    auto outcome = std::make_shared<std::optional<InferenceChunkProcessor::Outcome>>();
    client.inferAsync (std::move (data), std::move (steps), [outcome] (const InferenceChunkProcessor::Outcome& o) { *outcome = o; });
    waitFor ([&] { return outcome->has_value(); }, timeoutMs);
    // A timeout leaves this empty, replacing any earlier outcome, so callers can tell it from a
    // failed run.
    lastOutcome = *outcome;
    return lastOutcome.has_value() && lastOutcome->result == InferenceChunkProcessor::Result::Success;
}

bool isProcessAlive (int pid)
{
    // Signal 0 only checks that the process exists. Zero and negative ids would address process
    // groups.
    if (pid <= 0 || ::kill (pid, 0) != 0)
        return false;
    // A zombie (ended, not yet reaped) counts as gone.
    const auto status = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    // The state letter follows the program name in parentheses. The name may itself hold a ")", so
    // the last one is used: "42 (a) b) Z 1" leaves "Z 1".
    return ! status.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
}
} // namespace client_test
