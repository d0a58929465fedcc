// How long the built Brisquel.vst3 holds the host's thread in each call a host makes to its ARA
// document controller, through a document's whole life: a long recording (three hours) made
// available, clipped, analysed for a while, stored and closed (once more with its sample access
// withdrawn while its outline is measured); one short recording cut into fifty clips,
// edited, stored and closed; and the same fifty clips stored every few seconds while they are
// analysed and after; and before all that, the first instance of the process, made while the
// disk is busy. Every call of the document controller's interface is
// timed on the host's side; the counters give the longest call, the longest edit cycle (from
// its begin to its end) and the longest call of each kind the scenario makes.
#include "../support/TemporaryHomeMain.h"
#include "RepeatedTone.h"

#include <support/ara/AraTestHost.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace
{
using qv_test::ara::AraTestHost;
using qv_test::ara::HostAudio;

constexpr double rate = 48000.0;

//==============================================================================
// The timing: a copy of the plug-in's factory whose document controllers answer through a copy
// of the plug-in's interface in which every entry is timed around the plug-in's own.
struct CallTimes
{
    std::map<std::string, double> longestMs;
    double editCycleStartMs = -1.0, longestEditCycleMs = 0.0;
    std::vector<double> storeMs, storeCpuMs; // every store, in order: its time and the host thread's CPU time in it

    void reset() { *this = {}; }

    void record (const char* name, double ms)
    {
        auto& longest = longestMs[name];
        longest = std::max (longest, ms);
    }

    [[nodiscard]] std::pair<std::string, double> longest() const
    {
        std::pair<std::string, double> result { "none", 0.0 };
        for (const auto& [name, ms] : longestMs)
            if (ms > result.second)
                result = { name, ms };
        return result;
    }
};

CallTimes times;
const ARA::ARADocumentControllerInterface* pluginInterface = nullptr;
ARA::ARADocumentControllerInterface timedInterface {};
const ARA::ARAFactory* pluginFactory = nullptr;
ARA::ARAFactory timedFactory {};
std::deque<ARA::ARADocumentControllerInstance> timedInstances;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

struct TimedScope
{
    explicit TimedScope (const char* n) : name (n), start (nowMs()) {}
    ~TimedScope() { times.record (name, nowMs() - start); }
    const char* name;
    double start;
};

template <auto Entry>
struct Timed;

template <typename Result, typename... Args, Result (ARA_CALL* ARA::ARADocumentControllerInterface::*Entry) (Args...)>
struct Timed<Entry>
{
    static inline const char* name = "";

    static Result ARA_CALL call (Args... args)
    {
        const TimedScope scope (name);
        return (pluginInterface->*Entry) (args...);
    }
};

template <auto Entry>
void time (const char* name)
{
    Timed<Entry>::name = name;
    timedInterface.*Entry = &Timed<Entry>::call;
}

void ARA_CALL timedBeginEditing (ARA::ARADocumentControllerRef ref)
{
    times.editCycleStartMs = nowMs();
    const TimedScope scope ("beginEditing");
    pluginInterface->beginEditing (ref);
}

void ARA_CALL timedEndEditing (ARA::ARADocumentControllerRef ref)
{
    {
        const TimedScope scope ("endEditing");
        pluginInterface->endEditing (ref);
    }
    if (times.editCycleStartMs >= 0.0)
        times.longestEditCycleMs = std::max (times.longestEditCycleMs, nowMs() - times.editCycleStartMs);
    times.editCycleStartMs = -1.0;
}

double threadCpuMs()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

ARA::ARABool ARA_CALL timedStoreObjectsToArchive (ARA::ARADocumentControllerRef ref, ARA::ARAArchiveWriterHostRef writer,
                                                  const ARA::ARAStoreObjectsFilter* filter)
{
    const auto start = nowMs();
    const auto cpuStart = threadCpuMs();
    ARA::ARABool stored = ARA::kARAFalse;
    {
        const TimedScope scope ("storeObjectsToArchive");
        stored = pluginInterface->storeObjectsToArchive (ref, writer, filter);
    }
    times.storeCpuMs.push_back (threadCpuMs() - cpuStart);
    times.storeMs.push_back (nowMs() - start);
    return stored;
}

void installTimedInterface (const ARA::ARADocumentControllerInterface& plugin)
{
    if (pluginInterface == &plugin)
        return;
    pluginInterface = &plugin;
    timedInterface = plugin;
    using I = ARA::ARADocumentControllerInterface;
    timedInterface.beginEditing = &timedBeginEditing;
    timedInterface.endEditing = &timedEndEditing;
    time<&I::destroyDocumentController> ("destroyDocumentController");
    time<&I::notifyModelUpdates> ("notifyModelUpdates");
    time<&I::updateDocumentProperties> ("updateDocumentProperties");
    time<&I::createMusicalContext> ("createMusicalContext");
    time<&I::updateMusicalContextProperties> ("updateMusicalContextProperties");
    time<&I::destroyMusicalContext> ("destroyMusicalContext");
    time<&I::createAudioSource> ("createAudioSource");
    time<&I::updateAudioSourceProperties> ("updateAudioSourceProperties");
    time<&I::updateAudioSourceContent> ("updateAudioSourceContent");
    time<&I::enableAudioSourceSamplesAccess> ("enableAudioSourceSamplesAccess");
    time<&I::deactivateAudioSourceForUndoHistory> ("deactivateAudioSourceForUndoHistory");
    time<&I::destroyAudioSource> ("destroyAudioSource");
    time<&I::createAudioModification> ("createAudioModification");
    time<&I::cloneAudioModification> ("cloneAudioModification");
    time<&I::updateAudioModificationProperties> ("updateAudioModificationProperties");
    time<&I::deactivateAudioModificationForUndoHistory> ("deactivateAudioModificationForUndoHistory");
    time<&I::destroyAudioModification> ("destroyAudioModification");
    time<&I::createPlaybackRegion> ("createPlaybackRegion");
    time<&I::updatePlaybackRegionProperties> ("updatePlaybackRegionProperties");
    time<&I::destroyPlaybackRegion> ("destroyPlaybackRegion");
    time<&I::createRegionSequence> ("createRegionSequence");
    time<&I::updateRegionSequenceProperties> ("updateRegionSequenceProperties");
    time<&I::destroyRegionSequence> ("destroyRegionSequence");
    timedInterface.storeObjectsToArchive = &timedStoreObjectsToArchive;
    time<&I::restoreObjectsFromArchive> ("restoreObjectsFromArchive");
}

const ARA::ARADocumentControllerInstance* ARA_CALL timedCreateDocumentController (const ARA::ARADocumentControllerHostInstance* host,
                                                                                const ARA::ARADocumentProperties* properties)
{
    const ARA::ARADocumentControllerInstance* made = nullptr;
    {
        const TimedScope scope ("createDocumentControllerWithDocument");
        made = pluginFactory->createDocumentControllerWithDocument (host, properties);
    }
    if (made == nullptr)
        return nullptr;
    installTimedInterface (*made->documentControllerInterface);
    auto& timed = timedInstances.emplace_back (*made);
    timed.documentControllerInterface = &timedInterface;
    return &timed;
}

/** The plug-in's factory with its document controllers timed; the plug-in's stays alive with it. */
juce::ARAFactoryWrapper timedFactoryOf (juce::AudioPluginInstance& instance)
{
    auto plugin = AraTestHost::getFactoryOf (instance);
    if (plugin.get() == nullptr)
        return {};
    pluginFactory = plugin.get();
    timedFactory = *plugin.get();
    timedFactory.createDocumentControllerWithDocument = &timedCreateDocumentController;
    return juce::ARAFactoryWrapper (std::shared_ptr<const ARA::ARAFactory> (&timedFactory, [plugin] (const ARA::ARAFactory*) {}));
}

//==============================================================================
/** The built bundle, or the one QV_BENCH_VST3_BUNDLE names (another build's, for paired runs). */
juce::File bundle()
{
    const auto* other = std::getenv ("QV_BENCH_VST3_BUNDLE");
    return juce::File (other != nullptr && *other != 0 ? juce::String (other) : juce::String (QV_TEST_VST3_BUNDLE));
}

std::unique_ptr<HostAudio> toneOf (double seconds)
{
    return qv_bench::repeatedTone (rate, 1, (juce::int64) (rate * seconds));
}

/** The bundle's instance bound in all roles to a new document of its timed factory. */
struct TimedDocument
{
    explicit TimedDocument (const juce::String& name)
    {
        times.reset();
        juce::String error;
        instance = AraTestHost::loadVst3 (bundle(), error);
        if (instance == nullptr)
            return;
        host = AraTestHost::create (timedFactoryOf (*instance), name);
        if (host != nullptr)
            extension = host->bind (*instance, AraTestHost::allRoles);
    }

    [[nodiscard]] bool isReady() const { return extension != nullptr; }

    /** The host closes the document; an instance goes before it. */
    void close()
    {
        instance.reset();
        host.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<AraTestHost> host;
    const ARA::ARAPlugInExtensionInstance* extension = nullptr;
};

/** The host idles: its model-update calls every 20 ms, its own messages in between. */
void idle (AraTestHost& host, int milliseconds)
{
    for (const auto end = nowMs() + milliseconds; nowMs() < end;)
    {
        host.notifyModelUpdates();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

/** The analyses the plug-in has made, as the file system shows them: one cache folder each. */
int analysisFolders()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    int count = 0;
    for (const auto& root : home.findChildFiles (juce::File::findDirectories, true, "analysable_cache"))
        count += root.getNumberOfChildFiles (juce::File::findDirectories);
    return count;
}

/** The host idles until the plug-in has made the given number of analyses since the document
    opened, then a while longer. */
bool idleUntilAnalysed (AraTestHost& host, int before, int analyses, int thenMs)
{
    for (const auto end = nowMs() + 120000.0; analysisFolders() < before + analyses && nowMs() < end;)
        idle (host, 100);
    const bool made = analysisFolders() >= before + analyses;
    idle (host, thenMs);
    return made;
}

/** The chunks whose voice the worker has cleaned, as the file system shows them: one result
    file each. */
int cleanedChunks()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    int count = 0;
    for (const auto& root : home.findChildFiles (juce::File::findDirectories, true, "analysable_cache"))
        count += (int) root.findChildFiles (juce::File::findFiles, true, "iso_*.wav").size();
    return count;
}

void report (benchmark::State& state)
{
    const auto [name, ms] = times.longest();
    state.counters["longest_call_ms"] = ms;
    state.counters["longest_edit_cycle_ms"] = times.longestEditCycleMs;
    juce::String label ("longest: " + juce::String (name));
    for (const auto& [call, longest] : times.longestMs)
        if (longest >= 10.0)
            label << ", " << call << " " << juce::String (longest, 1) << " ms";
    state.SetLabel (label.toStdString());
}

/** Each iteration: a new timed document with one recording of the given length, whose samples
    the plug-in may read; `alongside` adds to the document in the edit that adds the recording,
    and `play` lays out the clips in the playback renderer, waits for their analyses, edits them
    and gives them back. The host then idles, stores the document, takes the clips out and
    closes it. */
template <typename Alongside, typename Play>
void timeDocumentLife (benchmark::State& state, const juce::String& documentName, double seconds, const char* recordingName,
                       Alongside&& alongside, Play&& play)
{
    for (auto _ : state)
    {
        TimedDocument document (documentName);
        if (! document.isReady())
        {
            state.SkipWithError ("the bundle did not load");
            return;
        }
        auto& host = *document.host;
        const auto& extension = *document.extension;
        const auto analysesBefore = analysisFolders();
        AraTestHost::Source* source = nullptr;
        {
            const auto guard = host.edit();
            source = &host.addAudioSource (toneOf (seconds), recordingName);
            alongside (host, *source);
        }
        host.enableSamplesAccess (*source, true);
        const std::vector<AraTestHost::Region*> regions = play (host, extension, *source, analysesBefore);
        idle (host, 500);
        juce::MemoryBlock archive;
        if (! host.storeObjects (archive))
            state.SkipWithError ("the store failed");
        for (auto* region : regions)
            AraTestHost::removeFromPlaybackRenderer (extension, *region);
        document.close();
        report (state);
    }
}

//==============================================================================
/** Another program keeps the disk busy: blocks of 8 MiB written and flushed to it one after
    another, until the end of the scope. */
struct BusyDisk
{
    BusyDisk()
    {
        writer = std::thread ([this]
        {
            const auto path = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("busy.bin").getFullPathName();
            const std::vector<char> block (8 << 20, 'x');
            while (! stop)
            {
                const auto fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0)
                    return;
                for (int i = 0; i < 4 && ! stop; ++i)
                    if (::write (fd, block.data(), block.size()) > 0)
                        (void) ::fsync (fd);
                ::close (fd);
            }
        });
        juce::Thread::sleep (1000);
    }

    ~BusyDisk()
    {
        stop = true;
        writer.join();
    }

    std::atomic<bool> stop { false };
    std::thread writer;
};

/** The first instance of the process, as a host makes it on its thread while the disk is busy
    (the product's settings are new in a new home). Registered first: only the first instance
    of a process writes the times of its update checks into the settings. */
void firstInstanceWhileTheDiskIsBusy (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        double ms = 0.0;
        {
            const BusyDisk disk;
            juce::String error;
            const auto start = nowMs();
            instance = AraTestHost::loadVst3 (bundle(), error);
            ms = nowMs() - start;
        }
        if (instance == nullptr)
        {
            state.SkipWithError ("the bundle did not load");
            return;
        }
        state.counters["first_instance_ms"] = ms;
        instance.reset();
    }
}

void hostCallsWithAThreeHourRecording (benchmark::State& state)
{
    AraTestHost::Modification* modification = nullptr;
    timeDocumentLife (
        state, "Three hours", 3.0 * 3600.0, "long",
        [&] (AraTestHost& host, AraTestHost::Source& source) { modification = &host.addAudioModification (source, "long-modification"); },
        [&] (AraTestHost& host, const ARA::ARAPlugInExtensionInstance& extension, AraTestHost::Source&, int analysesBefore)
        {
            AraTestHost::Region* region = nullptr;
            {
                const auto guard = host.edit();
                auto& track = host.addRegionSequence (host.addMusicalContext(), "track");
                region = &host.addPlaybackRegion (*modification, track, { 0.0, 600.0, 0.0, 600.0 });
            }
            AraTestHost::addToPlaybackRenderer (extension, *region);
            if (! idleUntilAnalysed (host, analysesBefore, 1, 2000))
                state.SkipWithError ("the analysis was never made");
            {
                const auto guard = host.edit();
                host.updatePlaybackRegion (*region, { 10.0, 600.0, 5.0, 600.0 });
            }
            return std::vector<AraTestHost::Region*> { region };
        });
}

/** The host withdraws sample access to the three-hour recording as soon as its analysis is
    made, while the outline of the new copy is still being measured (a second or more), and
    allows it again half a second later. */
void hostCallsWhenAccessIsWithdrawnDuringTheOutline (benchmark::State& state)
{
    AraTestHost::Modification* modification = nullptr;
    timeDocumentLife (
        state, "Withdrawn", 3.0 * 3600.0, "long",
        [&] (AraTestHost& host, AraTestHost::Source& source) { modification = &host.addAudioModification (source, "long-modification"); },
        [&] (AraTestHost& host, const ARA::ARAPlugInExtensionInstance& extension, AraTestHost::Source& source, int analysesBefore)
        {
            AraTestHost::Region* region = nullptr;
            {
                const auto guard = host.edit();
                auto& track = host.addRegionSequence (host.addMusicalContext(), "track");
                region = &host.addPlaybackRegion (*modification, track, { 0.0, 600.0, 0.0, 600.0 });
            }
            AraTestHost::addToPlaybackRenderer (extension, *region);
            if (! idleUntilAnalysed (host, analysesBefore, 1, 0))
                state.SkipWithError ("the analysis was never made");
            host.enableSamplesAccess (source, false);
            idle (host, 500);
            host.enableSamplesAccess (source, true);
            return std::vector<AraTestHost::Region*> { region };
        });
}

/** `clips` clips of the whole recording one after another on the track, each its own
    modification added in an edit of its own, and all of them in the playback renderer. */
std::vector<AraTestHost::Region*> layOutClips (AraTestHost& host, const ARA::ARAPlugInExtensionInstance& extension,
                                               AraTestHost::Source& source, AraTestHost::RegionSequence& track, int clips,
                                               double clipSeconds)
{
    std::vector<AraTestHost::Region*> regions;
    for (int i = 0; i < clips; ++i)
    {
        const auto guard = host.edit();
        auto& modification = host.addAudioModification (source, "clip-" + std::to_string (i));
        regions.push_back (&host.addPlaybackRegion (modification, track, { 0.0, clipSeconds, i * clipSeconds, clipSeconds }));
    }
    for (auto* region : regions)
        AraTestHost::addToPlaybackRenderer (extension, *region);
    return regions;
}

void hostCallsWithFiftyClipsOfOneRecording (benchmark::State& state)
{
    constexpr int clips = 50;
    constexpr double clipSeconds = 120.0;
    AraTestHost::RegionSequence* track = nullptr;
    timeDocumentLife (
        state, "Fifty clips", clipSeconds, "recording",
        [&] (AraTestHost& host, AraTestHost::Source&) { track = &host.addRegionSequence (host.addMusicalContext(), "track"); },
        [&] (AraTestHost& host, const ARA::ARAPlugInExtensionInstance& extension, AraTestHost::Source& source, int analysesBefore)
        {
            const auto regions = layOutClips (host, extension, source, *track, clips, clipSeconds);
            if (! idleUntilAnalysed (host, analysesBefore, clips, 2000))
                state.SkipWithError ("the analyses were never made");
            for (int i = 0; i < 10; ++i)
            {
                const auto guard = host.edit();
                host.updatePlaybackRegion (*regions[(size_t) i], { 1.0, clipSeconds - 1.0, i * clipSeconds + 0.5, clipSeconds - 1.0 });
            }
            return regions;
        });
}

/** The fifty clips, each its own modification; the host stores the document every three
    seconds while the worker cleans their chunks and six times after it has cleaned them all
    (and once more as the document closes). The counters give the longest store in each phase,
    the host thread's longest CPU time in one, the median store and the stores over 100 ms. */
void hostStoresOfFiftyClipsDuringAndAfterTheirAnalysis (benchmark::State& state)
{
    constexpr int clips = 50;
    constexpr double clipSeconds = 120.0;
    constexpr int chunksPerClip = 4; // 30-second chunks
    constexpr int storeEveryMs = 3000;
    constexpr int storesAfter = 6;
    constexpr double longestAnalysisMs = 600000.0;
    AraTestHost::RegionSequence* track = nullptr;
    size_t storesDuring = 0;
    timeDocumentLife (
        state, "Fifty clips stored", clipSeconds, "recording",
        [&] (AraTestHost& host, AraTestHost::Source&) { track = &host.addRegionSequence (host.addMusicalContext(), "track"); },
        [&] (AraTestHost& host, const ARA::ARAPlugInExtensionInstance& extension, AraTestHost::Source& source, int)
        {
            const auto cleanedBefore = cleanedChunks();
            const auto regions = layOutClips (host, extension, source, *track, clips, clipSeconds);

            const auto store = [&]
            {
                idle (host, storeEveryMs);
                juce::MemoryBlock archive;
                if (! host.storeObjects (archive))
                    state.SkipWithError ("a store failed");
                state.counters["archive_mib"] = (double) archive.getSize() / (1024.0 * 1024.0);
            };
            const auto analysed = [&] { return cleanedChunks() >= cleanedBefore + clips * chunksPerClip; };
            for (const auto end = nowMs() + longestAnalysisMs; ! analysed() && nowMs() < end;)
                store();
            if (! analysed())
                state.SkipWithError ("the analyses were never made");
            storesDuring = times.storeMs.size();
            for (int i = 0; i < storesAfter; ++i)
                store();
            return regions;
        });

    const auto& all = times.storeMs;
    const auto split = all.begin() + (long) std::min (storesDuring, all.size());
    const auto longest = [] (auto from, auto to) { return from == to ? 0.0 : *std::max_element (from, to); };
    std::vector<double> sorted (all);
    std::sort (sorted.begin(), sorted.end());
    state.counters["longest_store_during_ms"] = longest (all.begin(), split);
    state.counters["longest_store_after_ms"] = longest (split, all.end());
    state.counters["longest_store_cpu_ms"] = longest (times.storeCpuMs.begin(), times.storeCpuMs.end());
    state.counters["median_store_ms"] = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    state.counters["stores"] = (double) all.size();
    state.counters["stores_over_100_ms"] = (double) std::count_if (all.begin(), all.end(), [] (double ms) { return ms > 100.0; });
}
} // namespace

BENCHMARK (firstInstanceWhileTheDiskIsBusy)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (hostCallsWithAThreeHourRecording)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (hostCallsWhenAccessIsWithdrawnDuringTheOutline)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (hostCallsWithFiftyClipsOfOneRecording)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (hostStoresOfFiftyClipsDuringAndAfterTheirAnalysis)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
