// Standalone playback on the audio thread: 512-sample blocks of a looping transport while the
// message thread toggles Bypass (each toggle hands a new playback source over). Reports the
// worst block time against one block's duration and the allocations made while rendering.
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/tests/AllocationCounter.h>
#include <Brisquel/standalone/controller/StandaloneController.h>

#include <qv_dsp/playback/PlayHeadState.h>

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "../support/TemporaryHomeMain.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

juce::File writeTestFile (const juce::File& folder)
{
    juce::AudioBuffer<float> audio (2, (int) (rate * 20.0));
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);

    auto file = folder.getChildFile ("voice.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

void standaloneProcessWithLoopAndBypassToggles (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bq_standalone_bench", "");
    folder.createDirectory();

    auto controller = std::make_shared<StandaloneController>();
    controller->prepare ({ rate, (juce::uint32) blockSize, 2 });
    controller->initFromAudioFile (writeTestFile (folder));
    auto analysable = controller->getAnalysable();
    analysable->stopProcessedFileCopier();

    // A loop of 0.73 s makes a split every 70 blocks or so, at a varying offset.
    controller->updateLoop (true, 2.0, 2.73);
    controller->getRequestHandler()->requestPosition (2.0);
    controller->togglePlayback();

    std::atomic<bool> stop { false };
    std::atomic<int> toggles { 0 };
    std::thread messageSide ([&] {
        // Each Bypass notification makes a new playback source and hands it to the audio
        // side; the file's value itself stays, so the notification is sent directly.
        bool bypass = false;
        while (! stop)
        {
            bypass = ! bypass;
            controller->parameterChanged (analysable, bq_params::bypass, bypass, ParameterChangeSource::user);
            ++toggles;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });

    juce::AudioBuffer<float> block (2, blockSize);
    double worstMs = 0.0;
    std::size_t allocations = 0;
    juce::int64 blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            const qv_test::ScopedNoAllocation counter;
            controller->process (block);
            allocations += counter.getCount();
        }
        const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        worstMs = std::max (worstMs, ms);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        ++blocks;
        // Real time: one block per block duration, so the read-ahead keeps up as on a device.
        std::this_thread::sleep_for (std::chrono::microseconds ((int) (1.0e6 * blockSize / rate)));
    }

    stop = true;
    messageSide.join();

    state.counters["worst_block_ms"] = worstMs;
    state.counters["block_duration_ms"] = 1000.0 * blockSize / rate;
    state.counters["allocations"] = (double) allocations;
    state.counters["bypass_toggles"] = toggles.load();
    state.counters["blocks"] = (double) blocks;

    analysable.reset();
    controller.reset();
    folder.deleteRecursively();
}
BENCHMARK (standaloneProcessWithLoopAndBypassToggles)->Iterations (1000)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // The controller makes the product's folders.
    return qv_bench::runInTemporaryHome (argc, argv);
}
