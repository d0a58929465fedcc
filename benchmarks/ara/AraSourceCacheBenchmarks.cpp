// The cache copy of a long host recording through the host's audio access, and the
// low-resolution outline of it: time, throughput and the peak memory each adds.
#include "../support/PeakResident.h"
#include "../support/TemporaryHomeMain.h"
#include "RepeatedTone.h"

#include <Brisquel/ara/LyrAraController.h>
#include <Brisquel/ara/LyrAudioSource.h>
#include <Brisquel/ara/LyrDocument.h>
#include <Brisquel/processor/AudioProcessor.h>

#include <qv_ara/host/HostType.h>
#include <qv_util/diagnostics/ProcessMemory.h>
#include <support/ara/AraTestHost.h>

const ARA::ARAFactory* JUCE_CALLTYPE createARAFactory();

namespace
{
using qv_test::ara::AraTestHost;
using qv_test::ara::HostAudio;
using qv_bench::peakResidentMb;
using qv_bench::resetPeakResident;

constexpr double rate = 48000.0;
constexpr int channels = 2;
// 48,000 × 3,600 = 172,800,000 samples per channel, which as stereo float is about 1.38 GB an
// hour.
constexpr juce::int64 oneHour = (juce::int64) (rate * 3600.0);

std::unique_ptr<HostAudio> oneHourOfTone()
{
    return qv_bench::repeatedTone (rate, channels, oneHour);
}

struct Document
{
    Document() : host (AraTestHost::create (AraTestHost::wrapFactory (createARAFactory()), "Benchmark"))
    {
        host->bind (processor, ARA::kARAPlaybackRendererRole);
    }

    // Goes from the processor to its document controller and takes the first source there. At
    // least one source must have been added before the call, since front() on an empty list is
    // undefined.
    LyrAudioSource* pluginSource()
    {
        auto* controller = LyrAraController::getFromDocumentController (processor.getDocumentController());
        return controller->getDocument<LyrDocument>()->getAudioSources<LyrAudioSource>().front();
    }

    // Declared before the processor, so it is built first and destroyed last: the processor bound
    // to this host goes before the host does.
    std::unique_ptr<AraTestHost> host;
    AudioProcessor processor { HostWrapper::vst3 };
};

void cacheCopyOfOneHourStereo (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Document doc;
        AraTestHost::Source* source = nullptr;
        {
            // The guard lives only in this block, so the edit is closed before sample access is
            // switched on below.
            const auto guard = doc.host->edit();
            source = &doc.host->addAudioSource (oneHourOfTone(), "long");
        }
        // The baseline comes after the document and its source exist, so that their memory is not
        // counted as added by the copy.
        const auto before = qv_util::getProcessMemoryUsageMB();
        resetPeakResident();
        state.ResumeTiming();

        doc.host->enableSamplesAccess (*source, true); // the whole copy runs inside this call

        state.PauseTiming();
        // Assigned rather than summed, so the reported figure is that of the last iteration.
        state.counters["peak_added_MB"] = peakResidentMb() - before;
        if (! doc.pluginSource()->hasCacheFile())
            state.SkipWithError ("no cache file was written");
        state.ResumeTiming();
    }
    // The 64-bit factor matters: three iterations make 4,147,200,000 bytes, more than a 32-bit int
    // holds.
    state.SetBytesProcessed (state.iterations() * oneHour * channels * (juce::int64) sizeof (float));
}

void lowResolutionOutlineOfOneHourStereo (benchmark::State& state)
{
    qv_ara::setHostKindOverride ([] { return qv_ara::HostKind::cubaseOrNuendo; }); // computed on the calling thread
    Document doc;
    AraTestHost::Source* source = nullptr;
    {
        const auto guard = doc.host->edit();
        source = &doc.host->addAudioSource (oneHourOfTone(), "long");
    }
    // Makes the cache copy before the loop, so that its time and memory stay out of the outline's
    // figures.
    doc.host->enableSamplesAccess (*source, true);

    for (auto _ : state)
    {
        const auto before = qv_util::getProcessMemoryUsageMB();
        resetPeakResident();
        {
            // Closing the edit at the end of this block is part of the timed work.
            const auto guard = doc.host->edit();
            doc.host->updateAudioSourceProperties (*source); // a new outline, measured at once
        }
        state.PauseTiming();
        state.counters["peak_added_MB"] = peakResidentMb() - before;
        if (! doc.pluginSource()->getLowResSource()->hasLowResBuffer())
            state.SkipWithError ("no outline");
        state.ResumeTiming();
    }
    // Counts the hour of source audio that the outline stands for, not the size of the outline
    // itself.
    state.SetBytesProcessed (state.iterations() * oneHour * channels * (juce::int64) sizeof (float));
    // An empty function replaces the override, so the choice made for this benchmark does not stay
    // set after it.
    qv_ara::setHostKindOverride ({});
}
} // namespace

BENCHMARK (cacheCopyOfOneHourStereo)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (lowResolutionOutlineOfOneHourStereo)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
