/*
 * Runs the analysis of one audio file from creation to teardown: the factories read the file's
 * format, cut it into chunks and queue these with the analysis manager, and changes are broadcast
 * through the plugin's object tree. The chunk array is swapped under a lock and read through
 * copies, so worker threads can walk it, while chunk announcements and destruction are passed to
 * one fixed tree thread, or to JUCE's message thread when there is none. Playheads derived from
 * the host position decide the order of the queue. An instance needs a shared owner, since chunks,
 * notifications and deferred calls take shared or weak pointers to it.
 */
#include "Analysable.h"

#include "ActivePlaybackRegionMapping.h"
#include "AnalysableReaderWrapper.h"
#include "CacheFolderClaim.h"
#include "ProcessedFileCopier.h"

#include <algorithm>
#include <functional>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/plosive/DetectionCache.h>

#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/files/BackgroundFileRemoval.h>
#include <qv_util/misc/GuardedCall.h>
#include <qv_util/qv_util.h>

#include <limits>
#include <mutex>

namespace
{
constexpr int chunkSeconds = 30;
// Length of the one section that the constructor puts in the main lane while the file's length is
// still unknown.
constexpr double placeholderSeconds = 0.01;

} // namespace

//==============================================================================
Analysable::Analysable (const juce::String& newId, PluginModelObject* parentNode, const juce::File& folder, bool makeFolderNow)
    : PluginModelObject (parentNode),
      parameterState (createDefaultParameterState()),
      cacheFolder (folder != juce::File() ? folder
                                          : qv_util::folders::getAnalysableCacheFolder().getChildFile (qv_util::randomLetters (16))),
      id (newId),
      treeThread (getTreeThread())
{
    registerCacheFolder();
    // The folder is postponed when a legacy stream is about to be read; createReading then makes
    // it after deserialising, if it is still pending.
    if (makeFolderNow)
        ensureAnalysisFolder();
    else
        analysisFolderPending = true;

    auto& main = editedList (SectionRegionLane::Main);
    main.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0.0, placeholderSeconds }));
    detectedList (SectionRegionLane::Main) = main;

    processedFileCopier = std::make_unique<ProcessedFileCopier> (processedFileGuard);
    // JUCE's timer would tick beside a host that edits the tree on its own thread, and past the
    // end of an analysis that the host's thread ends: such a tree ticks it there instead.
    if (treeThread == nullptr)
        startTimerHz (3);
}

// The last reference may be dropped on some other thread, so the deleter hands the object to
// endOnTreeThread instead of deleting it on the spot. Creating the shared owner here is also what
// makes shared_from_this() work, which it does not yet do in the constructor.
std::shared_ptr<Analysable> Analysable::adopt (Analysable* made)
{
    return std::shared_ptr<Analysable> (made, [] (Analysable* analysable) { endOnTreeThread (analysable); });
}

void Analysable::endOnTreeThread (Analysable* analysable)
{
    // The tree thread is fixed when the analysis is made; asking the tree here could read
    // parent links that the tree's thread is changing.
    const auto thread = analysable->treeThread;
    if (thread != nullptr ? thread->isCurrent() : isOnMessageThread())
    {
        delete analysable;
        return;
    }
    // Whoever lets go last (the scheduler on JUCE's thread, a worker): the analysis leaves the
    // tree and the queue on the tree's thread. A delivery that can no longer run ends it where
    // it is dropped.
    auto doomed = std::make_shared<std::unique_ptr<Analysable>> (analysable);
    auto end = [doomed] { doomed->reset(); };
    if (thread != nullptr)
        thread->deliver (nullptr, std::move (end));
    else
        juce::MessageManager::callAsync (std::move (end));
}

std::shared_ptr<Analysable> Analysable::create (const juce::String& newId, PluginModelObject* parent, const juce::File& file,
                                                juce::InputStream* legacyStream, const juce::File& folder)
{
    return createReading (newId, parent, DryAudioFile (file), legacyStream, folder);
}

std::shared_ptr<Analysable> Analysable::create (const juce::String& newId, PluginModelObject* parent, const DryAudioFile& dry,
                                                const juce::File& folder)
{
    return createReading (newId, parent, dry, nullptr, folder);
}

std::shared_ptr<Analysable> Analysable::createFromLegacyStream (const juce::String& newId, PluginModelObject* parent,
                                                                const DryAudioFile& dry, juce::InputStream& legacyStream,
                                                                const juce::File& folder)
{
    return createReading (newId, parent, dry, &legacyStream, folder);
}

std::shared_ptr<Analysable> Analysable::createReading (const juce::String& newId, PluginModelObject* parent, const DryAudioFile& dry,
                                                       juce::InputStream* legacyStream, const juce::File& folder)
{
    const auto& file = dry.getFile();
    auto analysable = adopt (new Analysable (newId, parent, folder, legacyStream == nullptr));
    // Made after adoption because it is handed the shared pointer.
    analysable->presetFileManager = std::make_shared<AnalysablePresetFileManager> (analysable);
    analysable->plosiveDetectionCache = std::make_shared<plosive::DetectionCache>();
    analysable->dryAudio = dry;
    // Kept as the baseline that dryAudioFileWasExternallyModified() compares a changed file with.
    analysable->dryFileInfo = dry.readInfo();

    // A restored analysis returns from this branch, so it skips both the file checks and
    // initialiseState() below.
    if (legacyStream != nullptr)
    {
        analysable->deserialise (*legacyStream);
        // A stream of another version is not read at all: the fresh folder is made here.
        analysable->makePendingAnalysisFolder();
        return analysable;
    }

    if (! dry.isAvailable())
        qv_util::logError ("Analysable::create - Dry audio file does not exist! This is required when not loading the analysable "
                           "from a previous state. File: " + file.getFullPathName());

    const auto& info = analysable->dryFileInfo;
    if (! info.isValid())
        qv_util::logError ("Analysable::create - Dry audio file does not contain valid audio content! This is required when not "
                           "loading the analysable from a previous state. File info: " + info.toString());

    // The two checks above only log. With an unreadable file initialiseState() returns early, and
    // the caller still gets an analysis, without chunks and with its placeholder section.
    analysable->initialiseState();
    return analysable;
}

Analysable::~Analysable()
{
    stopTimer(); // before anything a tick reads goes
    // A copy still running is not waited for: the host's call that ends this analysis would be.
    ProcessedFileCopier::stopInBackground (std::move (processedFileCopier));

    // The queue must let go of the chunks, or cancel the one being analysed, before the cache
    // folder is removed below.
    if (getAnalysisManager() != nullptr)
        removeFromAnalysisQueue();

    qv_util::logInfo ("Analysable::~Analysable");

    const bool emptyFolder = cacheFolder.isDirectory()
                          && cacheFolder.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty();
    // The files are kept only for an analysis that was restored or saved at some time. An empty
    // folder goes in either case, as there is nothing in it to keep.
    if ((! restoredFromState && ! wasSaved) || emptyFolder)
    {
        unregisterCacheFolder();
        // Only ever a folder of the product's own cache roots: never delete what a caller named elsewhere.
        if (isAcceptableCacheFolder (cacheFolder))
        {
            qv_util::logInfo ("Analysable::~Analysable - deleting cached files for unsaved analysable. Processed file: "
                              + cacheFolder.getFullPathName());
            // The files of a long recording take the file system a while to free.
            qv_util::removeInBackground (cacheFolder);
        }
        else
        {
            qv_util::logError ("Analysable::~Analysable - Not deleting a cache folder outside the cache roots: "
                               + cacheFolder.getFullPathName());
        }
    }
    unregisterCacheFolder();
}

//==============================================================================
double Analysable::getLengthInSeconds() const noexcept
{
    // Gives 0 rather than dividing by zero while no format is set.
    return sampleRate > 0.0 ? static_cast<double> (lengthInSamples) / sampleRate : 0.0;
}

juce::Array<std::shared_ptr<AnalysableChunk>> Analysable::getChunks() const
{
    // The lock covers just the copy. The caller's array keeps its chunks alive even if
    // createChunks() swaps in new ones meanwhile.
    const juce::ScopedLock sl (chunksLock);
    return chunks;
}

std::pair<std::shared_ptr<AnalysableChunk>, std::shared_ptr<AnalysableChunk>>
    Analysable::getAdjacentChunks (const std::shared_ptr<AnalysableChunk>& chunk) const
{
    // One snapshot serves the search and both neighbours, so the index cannot go stale in between.
    const auto all = getChunks();
    const auto index = all.indexOf (chunk);
    // A chunk from before the last createChunks() is not found and gets two null neighbours, as a
    // null chunk does. The first and last chunk of the file have a null on their outer side.
    if (chunk == nullptr || index < 0)
        return {};
    return { index > 0 ? all[index - 1] : nullptr, index + 1 < all.size() ? all[index + 1] : nullptr };
}

bool Analysable::setFormat (juce::int64 length, double newSampleRate, juce::uint32 newNumChannels)
{
    // Compared exactly, before the fields are overwritten; initialiseState() announces a new
    // format only if this is true.
    const bool changed = length != lengthInSamples || ! std::equal_to<double>() (newSampleRate, sampleRate)
                      || newNumChannels != numChannels;
    lengthInSamples = length;
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    return changed;
}

juce::int64 Analysable::getChunkLength (double rate) noexcept
{
    // The rate loses its fraction before the multiplication: 44100 gives 1323000 samples, and a
    // rate below 1 gives 0.
    return static_cast<juce::int64> (rate) * chunkSeconds;
}

void Analysable::createChunks()
{
    auto self = shared_from_this();
    juce::Array<std::shared_ptr<AnalysableChunk>> made;

    const auto chunkLength = getChunkLength (sampleRate);
    // With a chunk length of 0 the loop below would never use up the remaining samples.
    if (chunkLength > 0)
    {
        // Every chunk names its files in the analysis folder: look at the folder once for all.
        const auto analysisFolder = getAnalysisFolder();
        const bool analysisFolderExists = analysisFolder.isDirectory();

        made.ensureStorageAllocated (static_cast<int> (lengthInSamples / chunkLength + 1));
        // At 44100 Hz a file of 70 seconds has 3087000 samples and gives chunks starting at 0,
        // 1323000 and 2646000. The last one takes the 441000 samples left over.
        for (auto remaining = lengthInSamples; remaining > 0;)
        {
            const auto length = juce::jmin (remaining, chunkLength);
            made.add (AnalysableChunk::create (self, lengthInSamples - remaining, length, analysisFolder, analysisFolderExists));
            remaining -= length;
        }
    }

    // Readers on other threads take copies; they never see a half-built array.
    const juce::ScopedLock sl (chunksLock);
    // The old chunks end up in made, which was declared before the lock and so is destroyed after
    // the lock is released. No chunk is let go while other threads wait for the array.
    chunks.swapWith (made);
}

void Analysable::initialiseState()
{
    const auto reader = createDryAudioFormatReader();
    // Nothing has been changed yet at this point, so an unusable file leaves the former state as
    // it was. The lower limit of 1 Hz matches getChunkLength(), which gives 0 below it.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate < 1.0 || reader->numChannels == 0)
        return;

    qv_util::logInfo ("Analysable::setAudioReader - initialising state.");
    // The format comes first because createChunks() cuts by the stored length and rate.
    const bool formatChanged = setFormat (reader->lengthInSamples, reader->sampleRate, reader->numChannels);

    initialiseSectionRegions();
    createChunks();
    initProcessedFileAsync();
    // A restored analysis brings its own parameters, which the start preset must not replace. The
    // preset is loaded before the chunks are queued.
    if (! restoredFromState)
        loadStartPreset();

    queueChunks (getChunks());
    notifyAllChunksAudioContentChanged();

    // Static, so one throttle limits this event across all analyses in the process.
    static qv_util::Throttle throttle (50, 0);
    if (throttle.shouldSend ({}))
    {
        juce::StringPairArray properties;
        properties.set ("length_sec", juce::String (getLengthInSeconds()));
        properties.set ("channel_count", juce::String (static_cast<int> (numChannels)));
        qv_util::forwardAnalyticsEvent ("pl_analysable_added", properties);
    }

    // Announced last, so that listeners reacting to the new format already find the new chunks.
    if (formatChanged)
        notifyFormatChanged();
}

void Analysable::setDryAudioFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    {
        // The new object is built before the lock is taken and the old one destroyed after its
        // release, so getDryFile() and getDryAudio() on other threads wait for no more than the
        // swap.
        DryAudioFile replacement (file);
        const std::scoped_lock lock (dryAudioLock);
        std::swap (dryAudio, replacement);
    }
    dryAudioFileWasExternallyModified();
}

juce::File Analysable::getDryFile() const
{
    const std::scoped_lock lock (dryAudioLock);
    return dryAudio.getFile();
}

DryAudioFile Analysable::getDryAudio() const
{
    const std::scoped_lock lock (dryAudioLock);
    return dryAudio;
}

void Analysable::dryAudioFileWasExternallyModified()
{
    const auto info = dryAudio.readInfo();
    // A file whose rate, channels, length and bit depth are all as before counts as unchanged, and
    // the detections stay.
    if (info.sampleRate == dryFileInfo.sampleRate && info.numChannels == dryFileInfo.numChannels
        && info.lengthInSamples == dryFileInfo.lengthInSamples && info.bitsPerSample == dryFileInfo.bitsPerSample)
        return;

    const bool oldWasValid = dryFileInfo.isValid();
    dryFileInfo = info;

    const auto newChannels = static_cast<juce::uint32> (info.numChannels.value_or (0));
    const auto newLength = static_cast<juce::int64> (info.lengthInSamples.value_or (0));
    const auto newRate = info.sampleRate.value_or (0.0);
    // Measured against the format the chunks were made with, not against the previous file info.
    // Missing values count as 0 and so differ from a format that was set up.
    const bool sameFormat = newChannels == numChannels && newLength == lengthInSamples && std::equal_to<double>() (newRate, sampleRate);

    // Detections survive only when the old info was invalid and the new file fits the stored
    // format, as when a missing file comes back. A change of bit depth alone drops them, yet still
    // reaches the display update at the end.
    if (oldWasValid || ! sameFormat)
    {
        // Cleared, not dropped: chunk snapshots share it, and a detection still running is then not stored.
        if (plosiveDetectionCache != nullptr)
            plosiveDetectionCache->clear();
        plosiveCoveredRanges.clear();
        detectedList (SectionRegionLane::Plosive).clear();

        auto& plosives = editedList (SectionRegionLane::Plosive);
        // With the length unchanged, edits still lie at valid times: plosives the user added stay,
        // the others turn back into dynamics.
        if (newLength == lengthInSamples)
        {
            plosives.forEachNode ([] (SectionRegionList::Node& node)
            {
                if (node.value.isPlosive() && ! static_cast<bool> (node.value.getDataProperty ("PlosiveUserAdded", false)))
                    node.value = SectionRegion (&bq_sections::dynamics);
            });
            // Without the merge each converted plosive would remain as a separate dynamics section
            // beside its neighbours.
            plosives.mergeAdjacentIf ([] (const SectionRegionList::Node& a, const SectionRegionList::Node& b)
            {
                return a.value.section == &bq_sections::dynamics && b.value.section == &bq_sections::dynamics;
            });
        }
        else
        {
            plosives.clear();
        }

        // The existing chunks were cut for another format, so their display data is not refreshed
        // from the cache.
        if (! sameFormat)
            return;
    }

    AnalysableChunk::updateGuiDataFromCache (getChunks());
}

void Analysable::setID (const juce::String& newId)
{
    if (newId == id)
        return;
    qv_util::logInfo ("Analysable::setID - old ID: " + id + " new ID: " + newId);
    id = newId;
}

//==============================================================================
void Analysable::queueChunks (const juce::Array<std::shared_ptr<AnalysableChunk>>& chunksToQueue)
{
    if (auto* manager = getAnalysisManager())
        manager->queueChunks (chunksToQueue);
}

void Analysable::queueChunksInRange (std::optional<juce::Range<double>> range)
{
    auto* manager = getAnalysisManager();
    if (manager == nullptr)
        return;

    const auto all = getChunks();
    if (! range.has_value())
    {
        manager->queueChunks (all);
        return;
    }

    for (auto& chunk : all)
    {
        const auto r = chunk->getTimeRange (true);
        // Ranges that merely touch do not overlap: for 60 to 70 seconds the chunk from 30 to 60 is
        // left out. An empty range strictly inside a chunk still selects that chunk.
        if (r.getEnd() > range->getStart() && range->getEnd() > r.getStart())
            manager->queueChunks ({ chunk });
    }
}

void Analysable::removeFromAnalysisQueue()
{
    auto* manager = getAnalysisManager();
    if (manager == nullptr)
        return;

    // Each chunk that was really taken out is remembered with its generation at that moment, so
    // that queueForAnalysis() can put back the ones still worth analysing.
    for (auto& chunk : getChunks())
        if (manager->removeFromQueueOrCancelAnalysis (chunk))
            chunksRemovedFromQueue.push_back ({ chunk, chunk->analysisGeneration.load() });
}

void Analysable::queueForAnalysis()
{
    // The list is emptied even if there is no manager, so a removed chunk is considered for
    // requeueing once.
    auto removed = std::exchange (chunksRemovedFromQueue, {});
    auto* manager = getAnalysisManager();
    if (manager == nullptr)
        return;

    const auto current = getChunks();
    juce::Array<std::shared_ptr<AnalysableChunk>> batch;
    // Skips chunks that createChunks() has replaced, chunks whose generation has moved on since
    // the removal, those already queued again, and those listed twice after repeated removals.
    for (auto& entry : removed)
        if (current.contains (entry.chunk) && entry.chunk->analysisGeneration.load() == entry.generation
            && ! manager->isQueued (entry.chunk) && ! batch.contains (entry.chunk))
            batch.add (entry.chunk);

    manager->queueChunks (batch);
}

//==============================================================================
void Analysable::clearAllRideUserEdits()
{
    juce::Array<std::shared_ptr<AnalysableChunk>> cleared;
    for (const auto& chunk : getChunks())
    {
        if (! chunk->hasRideUserEdits())
            continue;
        chunk->clearRideUserEdits();
        cleared.add (chunk);
    }

    // Sent as one batch, and only the chunks that had edits are analysed again.
    if (! cleared.isEmpty())
        queueChunks (cleared);
}

void Analysable::clearAllCurveEdits (int curveIndex)
{
    // Unlike the ride edits above, nothing is queued from here; chunks without edits for this
    // curve are left alone.
    for (const auto& chunk : getChunks())
        if (chunk->hasCurveEdits (curveIndex))
            chunk->setCurveEdits (curveIndex, {}, true);
}

void Analysable::clearAllStrengthUserEdits()
{
    for (const auto& chunk : getChunks())
        if (chunk->hasStrengthUserEdits())
            chunk->setStrengthUserEdits ({}, true);
}

//==============================================================================
/** The tree hears only its own thread: a chunk result announced from a worker thread is passed
    there instead of being dropped, which would leave the views stale. In an ARA host that is
    the host's thread, not JUCE's message thread, which may run beside the host's edits. */
void Analysable::announceFromAnyThread (std::function<void (PluginModelObject*)> announce)
{
    if (treeThread != nullptr ? treeThread->isCurrent() : isOnMessageThread())
    {
        broadcast (announce);
        return;
    }
    // Holds only a weak reference, so a pending announcement neither prolongs the analysis nor
    // reaches one that has ended; it is then dropped.
    auto deliver = [owner = weak_from_this(), announce]
    {
        if (auto analysable = owner.lock())
            analysable->broadcast (announce);
    };
    if (treeThread != nullptr)
        treeThread->deliver (nullptr, std::move (deliver));
    else
        juce::MessageManager::callAsync (std::move (deliver));
}

void Analysable::notifyChunkAudioContentChanged (const std::shared_ptr<AnalysableChunk>& chunk)
{
    // The chunk is captured by value because the call may run later on another thread, after the
    // caller's reference has gone.
    announceFromAnyThread ([chunk] (PluginModelObject* node) { node->chunkAudioContentChanged (chunk); });
}

void Analysable::notifyAllChunksAudioContentChanged()
{
    for (auto& chunk : getChunks())
        notifyChunkAudioContentChanged (chunk);
}

void Analysable::notifyChunkGuiContentChanged (const std::shared_ptr<AnalysableChunk>& chunk)
{
    announceFromAnyThread ([chunk] (PluginModelObject* node) { node->chunkGuiContentChanged (chunk); });
}

void Analysable::notifySectionRegionsChanged (juce::Range<double> range)
{
    // Goes straight to broadcast without the thread hop used for chunk results, so it has to be
    // called on the tree's thread. The same holds for the parameter and format notices below.
    broadcast ([this, range] (PluginModelObject* node) { node->sectionRegionsChanged (this, range); });
}

void Analysable::notifyParameterChanged (const AnalysableParameter& parameter, ParameterChangeSource source)
{
    auto self = shared_from_this();
    const auto value = getParameterValue (parameter);
    broadcast ([&] (PluginModelObject* node) { node->parameterChanged (self, parameter, value, source); });
}

void Analysable::notifyFormatChanged()
{
    auto self = shared_from_this();
    broadcast ([self] (PluginModelObject* node) { node->formatChanged (self); });
}

//==============================================================================
void Analysable::timerCallback()
{
    qv_util::runGuarded ("Analysable::timerCallback", [this] { tickPlayheads(); });
}

void Analysable::tickPlayheads()
{
    auto* state = getPlayHeadState();
    if (state == nullptr)
        return;

    const auto position = state->getTimeInSamples().value_or (0);
    // getSampleRate() is the host's rate, so this waits for a move of one second in either
    // direction. The last position is stored in updatePlayheads() alone, so small moves add up
    // across ticks until they reach it.
    if (static_cast<double> (std::abs (position - lastPlayheadPosition)) < getSampleRate())
        return;

    updatePlayheads();
}

void Analysable::updatePlayheads()
{
    auto* state = getPlayHeadState();
    if (state == nullptr)
        return;

    const auto hostPosition = state->getTimeInSamples().value_or (0);
    lastPlayheadPosition = hostPosition;

    // Not shared_from_this(): while the last owner lets go there is no owner to share.
    const auto self = weak_from_this().lock();
    if (self == nullptr)
        return;
    const auto regions = getActivePlaybackRegionsOf (self);
    // Two rates meet here: sampleRate belongs to the file, getSampleRate() to the host.
    const auto hostRate = getSampleRate();

    juce::Array<Playhead> list;
    if (sampleRate > 0.0 && hostRate > 0.0)
    {
        const auto r = sampleRate / hostRate;
        for (const auto& region : regions)
        {
            const auto start = region.timelineStartSample;
            const auto end = region.timelineEndSample;
            // An empty region plays nothing, and a timeRatio of 0 would be divided by below.
            if (end <= start || region.timeRatio <= 0.0)
                continue;

            // Outside the region the nearest edge stands in, and the gap is added as a penalty in
            // file samples. At equal rates and ratio 1, a region from 1000 to 2000 playing from
            // file sample 500, with the host at 2300, gives position 1500 and penalty 300.
            const auto c = juce::jlimit (start, end, hostPosition);
            list.add ({ static_cast<juce::int64> (r * static_cast<double> (c - start) / region.timeRatio) + region.analysableStartSample,
                        static_cast<juce::int64> (static_cast<double> (std::abs (c - hostPosition)) * r / region.timeRatio) });
        }
    }

    // The queue is reordered only when a playhead really moved, so a stopped host causes no work.
    if (list == playheads)
        return;

    playheads = list;
    if (auto* manager = getAnalysisManager())
        manager->reorderAnalysisQueue();
}

void Analysable::setPlayheads (const juce::Array<Playhead>& list)
{
    if (list == playheads)
        return;
    playheads = list;
    if (auto* manager = getAnalysisManager())
        manager->reorderAnalysisQueue();
}

juce::int64 Analysable::getDistanceToPlayheads (juce::int64 samplePosition) const
{
    // Without playheads each position gets this maximum, so none is preferred. With position 1500
    // and penalty 300, sample 1600 is 100 + 300 = 400 away.
    auto best = std::numeric_limits<juce::int64>::max();
    for (const auto& p : playheads)
        best = juce::jmin (best, std::abs (samplePosition - p.position) + p.penalty);
    return best;
}

juce::int64 Analysable::toFilePosition (const ActivePlaybackRegion& region, juce::int64 hostPosition)
{
    // The leading :: is needed because this member hides the free function of the same name.
    return ::toFilePosition (region, hostPosition, sampleRate, getSampleRate());
}

juce::int64 Analysable::toHostPosition (const ActivePlaybackRegion& region, juce::int64 filePosition)
{
    const auto hostRate = getSampleRate();
    // Only the file rate needs a guard, being the divisor; a host rate of 0 makes the product 0
    // and gives the same region start.
    if (sampleRate <= 0.0)
        return region.timelineStartSample;
    // Inverse of toFilePosition(), so the stretch multiplies here: 100 file samples at 48000 Hz, a
    // host at 96000 Hz and a ratio of 1.5 give 300 host samples. Both directions truncate, so a
    // round trip may be off by a sample.
    return static_cast<juce::int64> (static_cast<double> (filePosition - region.analysableStartSample) * hostRate / sampleRate
                                     * region.timeRatio)
         + region.timelineStartSample;
}

juce::Range<juce::int64> Analysable::toHostRange (const ActivePlaybackRegion& region, juce::Range<juce::int64> fileRange)
{
    // An empty range stands for the whole file.
    if (fileRange.isEmpty())
        fileRange = juce::Range<juce::int64> (0, std::max<juce::int64> (lengthInSamples, 0));

    const auto start = toHostPosition (region, fileRange.getStart());
    // Keeps the end from falling before the start when the ratio is negative.
    return { start, juce::jmax (start, toHostPosition (region, fileRange.getEnd())) };
}

juce::Range<double> Analysable::getFileExtentInHostSeconds (const ActivePlaybackRegion& region)
{
    const auto hostRate = getSampleRate();
    if (sampleRate <= 0.0 || hostRate <= 0.0)
        return {};

    const auto ratio = hostRate / sampleRate;
    // Works out where the whole file would lie if the region were extended to both file ends. At
    // 48000 Hz throughout and ratio 1, a region at timeline sample 96000 playing from file sample
    // 48000 of 240000 gives 48000 to 288000, or 1 to 6 seconds. The start is negative when the
    // part before the region is longer than the timeline ahead of it.
    const auto start = region.timelineStartSample
                     - static_cast<juce::int64> (ratio * static_cast<double> (region.analysableStartSample) * region.timeRatio);
    const auto end = juce::jmax (start, static_cast<juce::int64> (static_cast<double> (std::max<juce::int64> (lengthInSamples, 0)
                                                                                       - region.analysableStartSample)
                                                                  * ratio * region.timeRatio)
                                            + region.timelineStartSample);
    return { static_cast<double> (start) / hostRate, static_cast<double> (end) / hostRate };
}
