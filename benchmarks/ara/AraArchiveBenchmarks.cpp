// The host's document archive of a document holding one hour of audio with its analysis (its
// 120 chunks, parameters and lanes): storing it, and restoring it into the same document.
#include "../support/TemporaryHomeMain.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/ara/LyrAraController.h>
#include <Brisquel/ara/LyrAudioModification.h>
#include <Brisquel/ara/LyrAudioSource.h>
#include <Brisquel/ara/LyrDocument.h>
#include <Brisquel/processor/AudioProcessor.h>

#include <support/ara/AraTestHost.h>

#include <cmath>

const ARA::ARAFactory* JUCE_CALLTYPE createARAFactory();

namespace
{
using qv_test::ara::AraTestHost;
using qv_test::ara::HostAudio;

constexpr double rate = 48000.0;

std::unique_ptr<HostAudio> oneHourOfTone()
{
    auto audio = std::make_unique<HostAudio>();
    audio->sampleRate = rate;
    audio->numChannels = 1;
    audio->numSamples = (juce::int64) (rate * 3600.0);
    audio->generate = [] (float* const* out, int numChannels, juce::int64 position, int count)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < count; ++i)
                out[ch][i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * (double) ((position + i) % 100) / 100.0);
    };
    return audio;
}

/** A document with one hour of audio whose modification has its analysis. */
struct AnalysedHour
{
    AnalysedHour() : host (AraTestHost::create (AraTestHost::wrapFactory (createARAFactory()), "Benchmark"))
    {
        host->bind (processor, ARA::kARAPlaybackRendererRole);
        {
            const auto guard = host->edit();
            source = &host->addAudioSource (oneHourOfTone(), "hour");
            host->addAudioModification (*source, "hour-modification");
        }
        host->enableSamplesAccess (*source, true);
        auto* controller = LyrAraController::getFromDocumentController (processor.getDocumentController());
        modification = controller->getDocument<LyrDocument>()
                           ->getAudioSources<LyrAudioSource>()
                           .front()
                           ->getAudioModifications<LyrAudioModification>()
                           .front();
        for (int i = 0; i < 200 && modification->getAnalysable() == nullptr; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    std::unique_ptr<AraTestHost> host;
    AudioProcessor processor { HostWrapper::vst3 };
    AraTestHost::Source* source = nullptr;
    LyrAudioModification* modification = nullptr;
};

AnalysedHour& getDocument()
{
    static AnalysedHour document;
    return document;
}

void storeArchiveOfOneHour (benchmark::State& state)
{
    auto& doc = getDocument();
    if (doc.modification->getAnalysable() == nullptr)
    {
        state.SkipWithError ("no analysis");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state)
    {
        juce::MemoryBlock archive;
        if (! doc.host->storeObjects (archive))
            state.SkipWithError ("store failed");
        bytes = archive.getSize();
    }
    state.counters["archive_KB"] = (double) bytes / 1024.0;
    state.counters["chunks"] = doc.modification->getAnalysable()->getChunks().size();
}

void restoreArchiveOfOneHour (benchmark::State& state)
{
    auto& doc = getDocument();
    juce::MemoryBlock archive;
    if (doc.modification->getAnalysable() == nullptr || ! doc.host->storeObjects (archive))
    {
        state.SkipWithError ("no archive");
        return;
    }
    for (auto _ : state)
        if (! doc.host->restoreObjects (archive))
            state.SkipWithError ("restore failed");
    state.counters["archive_KB"] = (double) archive.getSize() / 1024.0;
}
} // namespace

BENCHMARK (storeArchiveOfOneHour)->Iterations (5)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (restoreArchiveOfOneHour)->Iterations (5)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
