#include <Brisquel/processor/transfer/TransferController.h>
#include <Brisquel/processor/tests/AllocationCounter.h>

#include <qv_dsp/playback/PlayHeadState.h>

#include <benchmark/benchmark.h>

#include "../support/TemporaryHomeMain.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
constexpr int blockSize = 512;

/** Records `seconds` of a tone at the host's rate and stops, as a host would. */
void record (TransferController& controller, qv_dsp::PlayHeadState& head, const std::shared_ptr<qv_dsp::PlayHeadState>& shared,
             juce::int64 from, double rate, double seconds)
{
    juce::AudioBuffer<float> block (2, blockSize);
    head.isPlaying = true;
    const auto total = (juce::int64) (rate * seconds);
    for (juce::int64 t = 0; t < total; t += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, 0.25f * std::sin ((float) (t + i) * 0.05f));
        head.setTimeInSamples (from + t);
        controller.process (block, shared, true);
    }
    head.isPlaying = false;
    controller.process (block, shared, true);
    for (int i = 0; i < 100 && controller.isRecording(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** Playback with fades: the host plays from before the region across its start and end, so
    most blocks cross a fade, at 48000 Hz (the dry file is at 44100 Hz, so it resamples). */
void transferPlaybackWithFades (benchmark::State& state)
{
    const double rate = 48000.0;
    auto controller = std::make_shared<TransferController> (TransferController::HostJumpRule::strict);
    auto head = std::make_shared<qv_dsp::PlayHeadState>();
    controller->prepare ({ rate, (juce::uint32) blockSize, 2 });
    const juce::int64 regionStart = 48000;
    record (*controller, *head, head, regionStart, rate, 1.0);
    if (controller->getActivePlaybackRegions().size() != 1)
    {
        state.SkipWithError ("no region was recorded");
        return;
    }

    // From 200 ms before the region's start through the fade-in, then through the fade-out.
    const juce::int64 spans[][2] = { { regionStart - 9600, regionStart + 9600 }, { regionStart + 38400, regionStart + 57600 } };
    juce::AudioBuffer<float> block (2, blockSize);
    head->isPlaying = true;
    double worstMs = 0.0;
    std::size_t allocations = 0;
    int span = 0;
    juce::int64 t = spans[0][0];
    for (auto _ : state)
    {
        if (t >= spans[span][1])
        {
            span = (span + 1) % 2;
            t = spans[span][0];
        }
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, blockSize);
        head->setTimeInSamples (t);

        const auto start = std::chrono::steady_clock::now();
        {
            const qv_test::ScopedNoAllocation counter;
            controller->process (block, head, true);
            allocations += counter.getCount();
        }
        worstMs = std::max (worstMs, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (block.getReadPointer (0));
        t += blockSize;
    }

    state.counters["worst_block_ms"] = worstMs;
    state.counters["block_duration_ms"] = 1000.0 * blockSize / rate;
    state.counters["allocations"] = (double) allocations;
}
BENCHMARK (transferPlaybackWithFades)->Iterations (2000)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // The controller makes the product's folders.
    return qv_bench::runInTemporaryHome (argc, argv);
}
