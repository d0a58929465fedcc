// What a long ARA document leaves resident once the host has closed it: a document of one
// recording (200 minutes, mono, 48 kHz by default) is opened as a host opens it (sample access,
// the cache copy, the analysis and its processed file), given some time to analyse, and closed;
// the resident memory is printed before, while open and after closing, with the page blocks
// kept for reuse then, and the peak of the whole run at the end.
//
//   bq_ara_document_memory_bench [--minutes 200] [--analyse-seconds 20] [--rounds 1]
//
// Run by hand; it writes the cache copy and the processed file (about 2.3 GB each for 200
// minutes) into a fresh HOME, removed at the end.
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/ara/LyrAraController.h>
#include <Brisquel/ara/LyrAudioModification.h>
#include <Brisquel/ara/LyrAudioSource.h>
#include <Brisquel/ara/LyrDocument.h>
#include <Brisquel/processor/AudioProcessor.h>

#include <qv_util/diagnostics/ProcessMemory.h>
#include <qv_util/misc/AllocatorArenas.h>
#include <qv_util/misc/PageBlocks.h>
#include <support/ara/AraTestHost.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

const ARA::ARAFactory* JUCE_CALLTYPE createARAFactory();

namespace
{
using qv_test::ara::AraTestHost;
using qv_test::ara::HostAudio;

constexpr double rate = 48000.0;

std::unique_ptr<HostAudio> toneOf (double minutes)
{
    auto audio = std::make_unique<HostAudio>();
    audio->sampleRate = rate;
    audio->numChannels = 1;
    audio->numSamples = (juce::int64) (rate * 60.0 * minutes);
    audio->generate = [] (float* const* out, int numChannels, juce::int64 position, int count)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < count; ++i)
                out[ch][i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * (double) ((position + i) % 100) / 100.0);
    };
    return audio;
}

void dispatchFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

double argument (int argc, char** argv, const std::string& name, double fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name)
            return std::atof (argv[i + 1]);
    return fallback;
}

/** The highest resident memory of the process so far in MB (VmHWM); 0 when unreadable. */
double peakResidentMB()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::atof (line.c_str() + 6) / 1024.0;
    return 0.0;
}

/** Where the resident memory is, from /proc/self/smaps, in MB. The C library's heaps are the
    main one and the 64 MB-aligned reservations of the thread heaps; a thread's stack is the
    mapping right above its guard page; the rest of the anonymous memory holds the page blocks
    and the allocations the allocator mapped on their own. */
struct Resident
{
    double heaps = 0.0, stacks = 0.0, otherAnonymous = 0.0, files = 0.0;
};

Resident residentByKind()
{
    struct Mapping
    {
        unsigned long start = 0, end = 0;
        std::string permissions, path;
        double rssKB = 0.0;
    };
    std::vector<Mapping> mappings;
    std::ifstream smaps ("/proc/self/smaps");
    for (std::string line; std::getline (smaps, line);)
    {
        std::istringstream fields (line);
        std::string first;
        fields >> first;
        if (const auto dash = first.find ('-'); dash != std::string::npos && first.find (':') == std::string::npos)
        {
            Mapping m;
            m.start = std::stoul (first.substr (0, dash), nullptr, 16);
            m.end = std::stoul (first.substr (dash + 1), nullptr, 16);
            std::string offset, device, inode;
            fields >> m.permissions >> offset >> device >> inode;
            std::getline (fields >> std::ws, m.path);
            mappings.push_back (m);
        }
        else if (first == "Rss:" && ! mappings.empty())
            fields >> mappings.back().rssKB;
    }

    constexpr unsigned long threadHeapAlignment = 64ul << 20;
    Resident r;
    for (std::size_t i = 0; i < mappings.size(); ++i)
    {
        const auto& m = mappings[i];
        const auto mb = m.rssKB / 1024.0;
        const bool anonymous = m.path.empty();
        const bool afterGuard = i > 0 && mappings[i - 1].end == m.start && mappings[i - 1].permissions.rfind ("---", 0) == 0
                                && mappings[i - 1].end - mappings[i - 1].start <= (64ul << 10);
        if (m.path == "[heap]" || (anonymous && m.start % threadHeapAlignment == 0))
            r.heaps += mb;
        else if (m.path == "[stack]" || (anonymous && afterGuard))
            r.stacks += mb;
        else if (anonymous || m.path.front() == '[')
            r.otherAnonymous += mb;
        else
            r.files += mb;
    }
    return r;
}

double megabytes (std::size_t bytes)
{
    return static_cast<double> (bytes) / 1.0e6;
}

struct WhileOpen
{
    double residentMB = 0.0;
    qv_util::pageBlocks::Counts blocks;
};

/** One document opened, analysed for a while and closed; the resident memory while open. */
WhileOpen openAnalyseAndClose (double minutes, double analyseSeconds)
{
    AudioProcessor processor { HostWrapper::vst3 };
    auto host = AraTestHost::create (AraTestHost::wrapFactory (createARAFactory()), "Memory bench");
    const auto* instance = host->bind (processor, AraTestHost::allRoles);
    AraTestHost::Source* source = nullptr;
    {
        const auto guard = host->edit();
        auto& track = host->addRegionSequence (host->addMusicalContext(), "track");
        source = &host->addAudioSource (toneOf (minutes), "long");
        auto& modification = host->addAudioModification (*source, "long-modification");
        auto& region = host->addPlaybackRegion (modification, track, { 0.0, minutes * 60.0, 0.0, minutes * 60.0 });
        AraTestHost::addToPlaybackRenderer (*instance, region);
        AraTestHost::addToEditorRenderer (*instance, region);
    }
    host->enableSamplesAccess (*source, true);

    auto* controller = LyrAraController::getFromDocumentController (processor.getDocumentController());
    auto* modification = controller->getDocument<LyrDocument>()->getAudioSources<LyrAudioSource>().front()
                             ->getAudioModifications<LyrAudioModification>().front();
    while (modification->getAnalysable() == nullptr)
        dispatchFor (50);
    while (modification->getAnalysable()->processedFileCopyPending.load())
        dispatchFor (50);
    dispatchFor (analyseSeconds * 1000.0);

    const WhileOpen open { qv_util::getProcessMemoryUsageMB(), qv_util::pageBlocks::getCounts() };
    host.reset(); // the host closes the project: the document controller ends
    return open;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bq_bench_home", "");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto minutes = argument (argc, argv, "--minutes", 200.0);
    const auto analyseSeconds = argument (argc, argv, "--analyse-seconds", 20.0);
    const auto rounds = (int) argument (argc, argv, "--rounds", 1.0);
    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::printf ("document of %.0f minutes, analysed for %.0f s\n", minutes, analyseSeconds);
        std::printf ("resident before: %.0f MB\n", qv_util::getProcessMemoryUsageMB());
        {
            const auto resident = residentByKind();
            std::printf ("  by kind: allocator heaps %.0f MB, thread stacks %.0f MB, other anonymous %.0f MB, files %.0f MB\n",
                         resident.heaps, resident.stacks, resident.otherAnonymous, resident.files);
        }
        for (int round = 0; round < rounds; ++round)
        {
            const auto open = openAnalyseAndClose (minutes, analyseSeconds);
            dispatchFor (3000.0); // what the closed document handed to the message thread
            const auto usage = qv_util::getAllocatorUsage();
            const auto blocks = qv_util::pageBlocks::getCounts();
            std::printf ("round %d: resident while open %.0f MB (page blocks kept %.0f MB), after closing %.0f MB "
                         "(allocations live %.0f MB, held free by the allocator %.0f MB, page blocks kept %.0f MB, "
                         "page blocks still held %zu)\n",
                         round + 1, open.residentMB, megabytes (open.blocks.keptBytes), qv_util::getProcessMemoryUsageMB(),
                         usage.inUseBytes / 1.0e6, usage.heldFreeBytes / 1.0e6, megabytes (blocks.keptBytes), blocks.inUse);
            const auto resident = residentByKind();
            std::printf ("  resident after closing by kind: allocator heaps %.0f MB, thread stacks %.0f MB, other anonymous %.0f MB, "
                         "files %.0f MB\n",
                         resident.heaps, resident.stacks, resident.otherAnonymous, resident.files);
        }
        const auto blocks = qv_util::pageBlocks::getCounts();
        std::printf ("peak resident %.0f MB; page blocks mapped %zu, reused %zu\n", peakResidentMB(), blocks.mapped, blocks.reused);
    }
    home.deleteRecursively();
    return 0;
}
