// The host's document archive of a document holding one hour of audio with its analysis (its
// 120 chunks, parameters and lanes): storing it, and restoring it into the same document; and
// restoring archives of outside bytes: an entry for the hour with millions of empty chunks
// (refused from its count), and millions of empty entries (each built alone, one at a time).
#include "../support/PeakResident.h"
#include "../support/TemporaryHomeMain.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/ara/LyrAraController.h>
#include <Brisquel/ara/LyrAudioModification.h>
#include <Brisquel/ara/LyrAudioSource.h>
#include <Brisquel/ara/LyrDocument.h>
#include <Brisquel/processor/AudioProcessor.h>

#include <support/WireBytes.h>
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
/** range(0): 0 an entry for the hour's modification with range(1) empty chunks (field 8 of its
    analysis) after the archive as stored; 1 range(1) empty entries and no stored count. */
void restoreArchiveOfOutsideBytes (benchmark::State& state)
{
    auto& doc = getDocument();
    juce::MemoryBlock stored;
    if (doc.modification->getAnalysable() == nullptr || ! doc.host->storeObjects (stored))
    {
        state.SkipWithError ("no archive");
        return;
    }

    const auto repeated = qv_test::wire::emptyEntries (state.range (0) == 0 ? '\x42' : '\x0a', state.range (1));

    juce::MemoryOutputStream archive;
    archive.writeInt (4);
    if (state.range (0) == 0)
    {
        // The stored entries and their count, then one more entry under the same ID: the count
        // no longer matches, but the entry is counted first.
        archive.write (static_cast<const char*> (stored.getData()) + 4, stored.getSize() - 4);
        using qv_test::wire::field;
        const auto entry = field ('\x0a', field ('\x0a', "hour-modification") + field ('\x12', repeated));
        archive.write (entry.data(), entry.size());
    }
    else
    {
        archive.write (repeated.data(), repeated.size());
    }
    const juce::MemoryBlock bytes (archive.getData(), archive.getDataSize());

    double peakAdded = 0.0;
    bool restored = false;
    for (auto _ : state)
    {
        qv_bench::resetPeakResident();
        const auto before = qv_bench::peakResidentMb();
        restored = doc.host->restoreObjects (bytes);
        peakAdded = juce::jmax (peakAdded, qv_bench::peakResidentMb() - before);
    }
    if (restored != (state.range (0) == 1))
        state.SkipWithError ("unexpected outcome");
    state.counters["archive_MB"] = (double) bytes.getSize() / 1.0e6;
    state.counters["peak_added_MB"] = peakAdded;
}
} // namespace

BENCHMARK (storeArchiveOfOneHour)->Iterations (5)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (restoreArchiveOfOneHour)->Iterations (5)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (restoreArchiveOfOutsideBytes)
    ->ArgsProduct ({ { 0, 1 }, { 1000000, 10000000, 50000000 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
