// One request of a 30 s stereo chunk and its answer through the pipe: the request's hand-off
// WAV written and read by the stand-in worker, the answer's written by it and read here,
// and (with Isolation) the isolated voice kept in the analysis folder. Goal: under 150 ms.
// Beside them, the same request of speech with every step of a full analysis answered by the
// real worker and its stand-in models from the program-data folder.

#include "../support/SpeechLikeAudio.h"

#include <Brisquel/analysis/client/InferenceChunkProcessor.h>
#include <Brisquel/analysis/ipc/PipeLocation.h>

#include <qv_util/qv_util.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace
{
juce::File benchmarkHome()
{
    static const auto folder = juce::File::createTempFile ("bq_client_benchmark");
    return folder;
}

constexpr double chunkSeconds = 30.0;

juce::AudioBuffer<float> noise (double rate)
{
    juce::AudioBuffer<float> audio (2, static_cast<int> (rate * chunkSeconds));
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    return audio;
}

juce::AudioBuffer<float> speech (double rate)
{
    return qv_bench::speechLike (chunkSeconds, rate, 2, {});
}

using Snapshot = std::shared_ptr<AnalysableChunk::AnalysisData>;

/** A snapshot of a 30 s stereo chunk whose dry file, written at the first call, holds
    `makeAudio (rate)`. */
Snapshot makeSnapshot (const juce::String& name, double rate, juce::AudioBuffer<float> (*makeAudio) (double))
{
    const auto folder = benchmarkHome().getChildFile ("analysable");
    folder.getChildFile ("analysis").createDirectory();
    const auto dry = folder.getChildFile (name + ".wav");

    if (! dry.existsAsFile())
    {
        const auto audio = makeAudio (rate);
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (dry);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    auto data = std::make_shared<AnalysableChunk::AnalysisData> (folder.getChildFile ("analysis"));
    data->dryFile = dry;
    data->sampleRate = rate;
    data->range = { 0.0, chunkSeconds };
    data->lufsInfo = qv_dsp::LufsInfo(); // the loudness is not part of the round trip
    return data;
}

/** Runs one request to its end; false (with the client's error) when it failed. */
bool roundTrip (InferenceChunkProcessor& client, const std::shared_ptr<AnalysableChunk::AnalysisData>& data,
                const juce::Array<InferenceStep>& steps)
{
    auto* messages = juce::MessageManager::getInstance();
    client.inferAsync (data, steps, {});
    while (client.isBusy())
        messages->runDispatchLoopUntil (1);
    return client.getLastResult() == InferenceChunkProcessor::Result::Success;
}

/** What one benchmark sends: the worker, the chunk and the steps. */
struct Request
{
    juce::File workerProgram;
    Snapshot (*snapshot)();
    juce::Array<InferenceStep> steps;
};

Snapshot noiseSnapshot()
{
    return makeSnapshot ("dry", 48000.0, noise);
}

Snapshot speechSnapshot()
{
    return makeSnapshot ("speech", 44100.0, speech);
}

const Request& labelsRequest()
{
    static const Request request { juce::File (BQ_FAKE_WORKER_PATH), noiseSnapshot, { InferenceStep::Detection } };
    return request;
}

const Request& isolationRequest()
{
    static const Request request { juce::File (BQ_FAKE_WORKER_PATH), noiseSnapshot, { InferenceStep::Isolation } };
    return request;
}

// The steps the product asks for a chunk not analysed yet, with cleaning and the recovery of
// the highs on.
const Request& fullAnalysisRequest()
{
    static const Request request { qv_util::folders::getInferenceWorkerProgram(), speechSnapshot,
                                   { InferenceStep::Isolation, InferenceStep::Bandwidth, InferenceStep::Detection, InferenceStep::Pitch } };
    return request;
}

void deleteResultFiles (const Snapshot& data)
{
    data->cache.cleanedVoiceFile.deleteFile();
    data->cache.bandwidthExtensionFile.deleteFile();
}

/** A client of its own worker, started and connected (or failed to) when this returns. */
std::unique_ptr<InferenceChunkProcessor> startClient (const juce::File& workerProgram)
{
    InferenceChunkProcessor::Options options;
    options.workerProgram = workerProgram;
    return std::make_unique<InferenceChunkProcessor> (options);
}

// One client, and so one worker, per worker program for every run: its start and first
// connection are not part of a round trip, and a first request is answered before anything
// is timed.
std::map<juce::String, std::unique_ptr<InferenceChunkProcessor>>& sharedClients()
{
    static std::map<juce::String, std::unique_ptr<InferenceChunkProcessor>> clients;
    return clients;
}

InferenceChunkProcessor& startedClient (const Request& request)
{
    auto& client = sharedClients()[request.workerProgram.getFullPathName()];
    if (client == nullptr)
    {
        client = startClient (request.workerProgram);
        const auto warmUp = request.snapshot();
        roundTrip (*client, warmUp, request.steps);
        deleteResultFiles (warmUp);
    }
    return *client;
}

void reportRealTime (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter (chunkSeconds * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

void runRoundTrip (benchmark::State& state, const Request& request)
{
    if (! request.workerProgram.existsAsFile())
    {
        state.SkipWithError (("no worker at " + request.workerProgram.getFullPathName()).toRawUTF8());
        return;
    }

    auto& client = startedClient (request);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto data = request.snapshot();
        state.ResumeTiming();

        if (! roundTrip (client, data, request.steps))
        {
            state.SkipWithError (client.getLastError().toRawUTF8());
            break;
        }

        state.PauseTiming();
        deleteResultFiles (data);
        state.ResumeTiming();
    }
    reportRealTime (state);
    state.SetLabel (client.getLastWarning().toStdString()); // e.g. why a step gave nothing
}

/** Waits until no worker listens on the pipe any more, so that a worker told to end does not
    share the machine with the next one. */
void waitUntilWorkerGone (const juce::String& pipeName)
{
    const auto inName = pipe_location::getPipePath (pipeName) + "_in";
    for (int waited = 0; waited < 10000; waited += 10)
    {
        const int fd = ::open (inName.toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        ::close (fd);
        juce::Thread::sleep (10);
    }
}

/** The same request with the start of the worker and the first connection to it: a client and
    its worker for every iteration, ended outside the timing. */
void runRoundTripWithStart (benchmark::State& state, const Request& request)
{
    if (! request.workerProgram.existsAsFile())
    {
        state.SkipWithError (("no worker at " + request.workerProgram.getFullPathName()).toRawUTF8());
        return;
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        auto data = request.snapshot();
        state.ResumeTiming();

        auto client = startClient (request.workerProgram);
        const bool answered = roundTrip (*client, data, request.steps);

        state.PauseTiming();
        const auto error = client->getLastError();
        state.SetLabel (client->getLastWarning().toStdString());
        const auto pipeName = client->getPipeName();
        client.reset();
        waitUntilWorkerGone (pipeName);
        deleteResultFiles (data);
        state.ResumeTiming();

        if (! answered)
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
    }
    reportRealTime (state);
}

void BM_RoundTripLabels (benchmark::State& state)
{
    runRoundTrip (state, labelsRequest());
}

void BM_RoundTripIsolation (benchmark::State& state)
{
    runRoundTrip (state, isolationRequest());
}

void BM_FullAnalysisRealWorker (benchmark::State& state)
{
    runRoundTrip (state, fullAnalysisRequest());
}

void BM_FullAnalysisRealWorkerWithStart (benchmark::State& state)
{
    runRoundTripWithStart (state, fullAnalysisRequest());
}
} // namespace

BENCHMARK (BM_RoundTripLabels)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RoundTripIsolation)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_FullAnalysisRealWorker)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
BENCHMARK (BM_FullAnalysisRealWorkerWithStart)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

int main (int argc, char** argv)
{
    // Pipe, hand-off and cache files go to a throw-away home, never the user's folders.
    const auto home = benchmarkHome();
    home.deleteFile();
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    sharedClients().clear(); // ends the workers while the message manager still exists
    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}

namespace
{
// The hand-off file alone: one 30 s stereo buffer written as the sender does and read back
// (and deleted) as the receiver does.
void BM_HandOffFile (benchmark::State& state)
{
    juce::AudioBuffer<float> audio (2, 48000 * 30);
    juce::Random random (2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

    for (auto _ : state)
    {
        const auto written = IPCMessage::serialise (audio, 48000.0);
        juce::MemoryOutputStream fields;
        fields.writeBool (written.hasBuffer);
        fields.writeString (written.path);
        juce::MemoryInputStream in (fields.getData(), fields.getDataSize(), false);
        juce::AudioBuffer<float> read;
        IPCMessage::deserialize (in, read, 48000.0);
        benchmark::DoNotOptimize (read.getNumSamples());
    }
}
} // namespace

BENCHMARK (BM_HandOffFile)->Unit (benchmark::kMillisecond)->UseRealTime();
