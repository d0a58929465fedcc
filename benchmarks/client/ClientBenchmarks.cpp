// One request of a 30 s stereo chunk and its answer through the pipe: the request's hand-off
// WAV written and read by the stand-in worker, the answer's written by it and read here,
// and (with Isolation) the isolated voice kept in the analysis folder. Goal: under 150 ms.

#include <Brisquel/analysis/client/InferenceChunkProcessor.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>

namespace
{
juce::File benchmarkHome()
{
    static const auto folder = juce::File::createTempFile ("bq_client_benchmark");
    return folder;
}

std::shared_ptr<AnalysableChunk::AnalysisData> makeSnapshot()
{
    const double rate = 48000.0;
    const auto folder = benchmarkHome().getChildFile ("analysable");
    folder.getChildFile ("analysis").createDirectory();
    const auto dry = folder.getChildFile ("dry.wav");

    if (! dry.existsAsFile())
    {
        juce::AudioBuffer<float> audio (2, static_cast<int> (rate * 30.0));
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (dry);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    auto data = std::make_shared<AnalysableChunk::AnalysisData> (folder.getChildFile ("analysis"));
    data->dryFile = dry;
    data->sampleRate = rate;
    data->range = { 0.0, 30.0 };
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

// One client, and so one worker, for every run: its start and first connection are not part
// of a round trip, and a first request is answered before anything is timed.
std::unique_ptr<InferenceChunkProcessor>& sharedClient()
{
    static std::unique_ptr<InferenceChunkProcessor> client;
    return client;
}

InferenceChunkProcessor& startedClient()
{
    auto& client = sharedClient();
    if (client == nullptr)
    {
        InferenceChunkProcessor::Options options;
        options.workerProgram = juce::File (BQ_FAKE_WORKER_PATH);
        client = std::make_unique<InferenceChunkProcessor> (options);
        const auto warmUp = makeSnapshot();
        roundTrip (*client, warmUp, { InferenceStep::Detection });
    }
    return *client;
}

void runRoundTrip (benchmark::State& state, juce::Array<InferenceStep> steps)
{
    auto& client = startedClient();

    for (auto _ : state)
    {
        state.PauseTiming();
        auto data = makeSnapshot();
        state.ResumeTiming();

        if (! roundTrip (client, data, steps))
        {
            state.SkipWithError (client.getLastError().toRawUTF8());
            break;
        }

        state.PauseTiming();
        data->cache.cleanedVoiceFile.deleteFile();
        state.ResumeTiming();
    }
}

void BM_RoundTripLabels (benchmark::State& state)
{
    runRoundTrip (state, { InferenceStep::Detection });
}

void BM_RoundTripIsolation (benchmark::State& state)
{
    runRoundTrip (state, { InferenceStep::Isolation });
}
} // namespace

BENCHMARK (BM_RoundTripLabels)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_RoundTripIsolation)->Unit (benchmark::kMillisecond)->UseRealTime();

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
    sharedClient().reset(); // ends the worker while the message manager still exists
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
