// The playback renderer's block: 48 kHz, 128-sample blocks, 1, 4 and 16 overlapping regions,
// each set also with a region of 44.1 kHz material and a region stretched to twice its length.
// Time per block, and the allocations of the timed blocks (which must stay at 0).
#include "../support/TemporaryHomeMain.h"

#include <Brisquel/ara/LyrAraController.h>
#include <Brisquel/ara/LyrAudioModification.h>
#include <Brisquel/ara/LyrAudioSource.h>
#include <Brisquel/ara/LyrDocument.h>
#include <Brisquel/ara/LyrRenderers.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/tests/AllocationCounter.h>

#include <support/ara/AraTestHost.h>

#include <cmath>

const ARA::ARAFactory* JUCE_CALLTYPE createARAFactory();

namespace
{
using qv_test::ara::AraTestHost;
using qv_test::ara::HostAudio;

constexpr double hostRate = 48000.0;
constexpr int blockSize = 128;

juce::AudioBuffer<float> tone (double rate, double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (rate * seconds));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
    return buffer;
}

void playbackBlock (benchmark::State& state)
{
    const auto regionCount = (int) state.range (0);
    auto host = AraTestHost::create (AraTestHost::wrapFactory (createARAFactory()), "Benchmark", {});
    AudioProcessor processor { HostWrapper::vst3 };
    const auto* instance = host->bind (processor, AraTestHost::allRoles);

    auto& source48 = host->addAudioSource (HostAudio::fromBuffer (tone (hostRate, 20.0), hostRate), "a");
    auto& source44 = host->addAudioSource (HostAudio::fromBuffer (tone (44100.0, 20.0), 44100.0), "b");
    auto* m48 = &host->addAudioModification (source48, "a-modification");
    auto* m44 = &host->addAudioModification (source44, "b-modification");
    host->enableSamplesAccess (source48, true);
    host->enableSamplesAccess (source44, true);

    std::vector<AraTestHost::Region*> regions;
    {
        const auto guard = host->edit();
        auto& context = host->addMusicalContext();
        auto& track = host->addRegionSequence (context, "track");
        for (int i = 0; i < regionCount; ++i)
        {
            // with more than one region: one resampled, one stretched, the rest plain
            const auto resampled = regionCount > 1 && i == 1;
            const auto stretched = regionCount > 1 && i == 2;
            regions.push_back (&host->addPlaybackRegion (resampled ? *m44 : *m48, track, { 0.0, stretched ? 5.0 : 10.0, 0.0, 10.0 }));
            AraTestHost::addToPlaybackRenderer (*instance, *regions.back());
        }
    }
    // the analyses are made on the message thread, a step after the cache copies
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    processor.setNonRealtime (true);
    processor.prepareToPlay (hostRate, blockSize);
    auto& renderer = *processor.getPlaybackRenderer<LyrPlaybackRenderer>();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::AudioPlayHead::PositionInfo position;
    position.setIsPlaying (true);
    juce::int64 time = 0;
    const auto render = [&]
    {
        position.setTimeInSamples (time);
        renderer.processBlock (buffer, juce::AudioProcessor::Realtime::no, position);
        time = (time + blockSize) % (juce::int64) (9.0 * hostRate);
    };
    for (int i = 0; i < 64; ++i)
        render(); // the first blocks size the stretcher

    std::size_t allocations = 0;
    for (auto _ : state)
    {
        const qv_test::ScopedNoAllocation guard;
        render();
        allocations += guard.getCount();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["allocations"] = (double) allocations;
    state.counters["regions"] = regionCount;

    for (auto* region : regions)
        AraTestHost::removeFromPlaybackRenderer (*instance, *region);
    processor.releaseResources();
}
} // namespace

BENCHMARK (playbackBlock)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
