// How long the built Brisquel.vst3 holds the host's thread in each call a host makes to its ARA
// document controller, through a document's whole life: a long recording (three hours) made
// available, clipped, analysed for a while, stored and closed (once more with its sample access
// withdrawn while its outline is measured); and one short recording cut into fifty clips,
// edited, stored and closed. Every call of the document controller's interface is
// timed on the host's side; the counters give the longest call, the longest edit cycle (from
// its begin to its end) and the longest call of each kind the scenario makes.
#include "../support/TemporaryHomeMain.h"
#include "RepeatedTone.h"

#include <support/ara/AraTestHost.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <vector>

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
    time<&I::storeObjectsToArchive> ("storeObjectsToArchive");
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
        instance = AraTestHost::loadVst3 (juce::File (QV_TEST_VST3_BUNDLE), error);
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
            std::vector<AraTestHost::Region*> regions;
            for (int i = 0; i < clips; ++i)
            {
                const auto guard = host.edit();
                auto& modification = host.addAudioModification (source, "clip-" + std::to_string (i));
                regions.push_back (&host.addPlaybackRegion (modification, *track, { 0.0, clipSeconds, i * clipSeconds, clipSeconds }));
            }
            for (auto* region : regions)
                AraTestHost::addToPlaybackRenderer (extension, *region);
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
} // namespace

BENCHMARK (hostCallsWithAThreeHourRecording)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (hostCallsWhenAccessIsWithdrawnDuringTheOutline)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (hostCallsWithFiftyClipsOfOneRecording)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
