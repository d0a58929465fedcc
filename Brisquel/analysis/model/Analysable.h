#pragma once

#include "AnalysableChunk.h"
#include "DryAudioFile.h"
#include "KeptTreeXml.h"
#include "LevellingTarget.h"
#include "ProcessedFileCopier.h"
#include "SectionRegionLane.h"

#include <Brisquel/analysis/regions/SectionRegionList.h>
#include <Brisquel/parameters/AnalysablePresetTarget.h>
#include <Brisquel/processor/ModelTypes.h>
#include <Brisquel/processor/PluginModelObject.h>

#include <qv_dsp/loudness/LufsInfo.h>
#include <qv_util/audio/AudioFileReport.h>
#include <qv_util/misc/Serialisable.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AnalysableParameter;
class ParameterSection;
class AnalysablePresetFileManager;
class CacheFolderClaim;

namespace brisquel
{
class AnalysableState;
class LufsInfo;
} // namespace brisquel

namespace stored_analysis
{
struct Counts;
}

/** The analysis of one audio file (the dry file): its format, its 30-second chunks, its
    parameters, its two region lanes, the processed audio file that fills up chunk by chunk
    and the cache folder holding all of its files.

    Always owned by a std::shared_ptr (the factories guarantee it): several operations take
    a shared or weak reference to it. Hangs in the model tree under its controller and asks
    the tree for the sample rate, the playheads, the AnalysisManager and the undo manager.
    Everything runs on the tree's thread (JUCE's message thread, or an ARA document's host
    thread) except the processed-file copy (its own thread) and getChunks(), which any thread
    may call. Whichever thread lets go of it last, it ends on the tree's thread.
*/
class Analysable : public PluginModelObject,
                   public qv_util::Serialisable,
                   public AnalysablePresetTarget,
                   public juce::Timer,
                   public std::enable_shared_from_this<Analysable>
{
public:
    using LevellingTarget = AnalysableLevellingTarget;

    struct Playhead
    {
        juce::int64 position = 0; // file samples
        juce::int64 penalty = 0;  // how far the host playhead lies outside the region, file samples
        bool operator== (const Playhead&) const = default;
    };

    //==============================================================================
    /** A new analysis of the dry file. With a stream, restored from the older stream form
        instead. An empty cache folder makes the analysis choose its own. Always returns an
        analysis; a missing or unusable dry file is logged and leaves it without chunks. */
    [[nodiscard]] static std::shared_ptr<Analysable> create (const juce::String& id, PluginModelObject* parent,
                                                             const juce::File& dryFile, juce::InputStream* legacyStream,
                                                             const juce::File& cacheFolder);
    /** A new analysis that reads the dry recording only as `dry` reads it (a run's input, held
        open from its check on). */
    [[nodiscard]] static std::shared_ptr<Analysable> create (const juce::String& id, PluginModelObject* parent,
                                                             const DryAudioFile& dry, const juce::File& cacheFolder);
    /** The same, restored from the older stream form. */
    [[nodiscard]] static std::shared_ptr<Analysable> createFromLegacyStream (const juce::String& id, PluginModelObject* parent,
                                                                             const DryAudioFile& dry, juce::InputStream& legacyStream,
                                                                             const juce::File& cacheFolder);
    /** An analysis restored from a persisted state (see fromProto). An empty cache folder
        lets the analysis choose its own until the state names one. */
    [[nodiscard]] static std::shared_ptr<Analysable> createFromState (const juce::String& id, PluginModelObject* parent,
                                                                      const juce::File& dryFile,
                                                                      const brisquel::AnalysableState& state,
                                                                      const juce::File& cacheFolder, bool fromOtherAnalysable);
    /** The same, reading the dry recording only as `dry` reads it; never from another analysis. */
    [[nodiscard]] static std::shared_ptr<Analysable> createFromState (const juce::String& id, PluginModelObject* parent,
                                                                      const DryAudioFile& dry,
                                                                      const brisquel::AnalysableState& state,
                                                                      const juce::File& cacheFolder);
    /** A copy of this analysis with its own cache folder, holding copies of this one's
        cached results (so nothing still valid is analysed again). Marks this one as saved. */
    [[nodiscard]] std::shared_ptr<Analysable> clone();

    ~Analysable() override;

    //==============================================================================
    // Format and chunks
    [[nodiscard]] juce::int64 getLengthInSamples() const noexcept { return lengthInSamples; }
    [[nodiscard]] double getLengthInSeconds() const noexcept;
    [[nodiscard]] double getFileSampleRate() const noexcept { return sampleRate; }
    [[nodiscard]] juce::uint32 getNumChannels() const noexcept { return numChannels; }
    /** Copies, as the recording can be replaced on the message thread (a transfer folder found
        again) while background work takes it. [any thread] */
    [[nodiscard]] juce::File getDryFile() const;
    /** What every reader of the dry recording reads through; findChange() says whether a held
        one changed in place. [any thread] */
    [[nodiscard]] DryAudioFile getDryAudio() const;
    [[nodiscard]] const qv_util::AudioFileReport& getDryFileInfo() const noexcept { return dryFileInfo; }
    /** A copy of the chunk array. [any thread] */
    [[nodiscard]] juce::Array<std::shared_ptr<AnalysableChunk>> getChunks() const;
    /** {previous, next}; each empty at the ends or for a chunk of another analysis. */
    [[nodiscard]] std::pair<std::shared_ptr<AnalysableChunk>, std::shared_ptr<AnalysableChunk>>
        getAdjacentChunks (const std::shared_ptr<AnalysableChunk>& chunk) const;
    bool setFormat (juce::int64 length, double newSampleRate, juce::uint32 newNumChannels);
    void createChunks();
    void initialiseState();
    void setDryAudioFile (const juce::File& file);
    void dryAudioFileWasExternallyModified();

    [[nodiscard]] const juce::String& getId() const noexcept { return id; }
    void setID (const juce::String& newId);

    [[nodiscard]] std::optional<qv_dsp::LufsInfo> getLufsInfo() const { return lufsInfo; }
    /** The levelling target of the current parameters. */
    [[nodiscard]] LevellingTarget getLevellingTarget() const;
    /** The target minus the dry file's measured loudness (0 for the match modes). */
    [[nodiscard]] float getLevellingOffsetDb (const LevellingTarget& target) const;
    [[nodiscard]] float getLevellingOffsetDb() const;
    void setLufsInfo (std::optional<qv_dsp::LufsInfo> info) { lufsInfo = std::move (info); }

    //==============================================================================
    // Analysis queue (nothing happens without an AnalysisManager in the tree)
    void queueChunks (const juce::Array<std::shared_ptr<AnalysableChunk>>& chunksToQueue);
    void queueChunksInRange (std::optional<juce::Range<double>> range);
    void removeFromAnalysisQueue();
    void queueForAnalysis();

    //==============================================================================
    // The chunks' per-slice edits, reset for the whole file at once. Each chunk that holds
    // edits of that kind gets an undoable reset (through the tree's undo manager; nothing
    // happens without one). [message thread]
    /** The ride resets' chunks are then queued together, in one call. */
    void clearAllRideUserEdits();
    /** Curve 0: noise and room edits; any other: tone strength edits. */
    void clearAllCurveEdits (int curveIndex);
    void clearAllStrengthUserEdits();

    //==============================================================================
    // Notifications to the whole tree [message thread]
    /** The two chunk notifications may be sent from any thread: from another one they are
        delivered later, on the tree's thread (nothing, once this analysis is gone). */
    void notifyChunkAudioContentChanged (const std::shared_ptr<AnalysableChunk>& chunk);
    void notifyAllChunksAudioContentChanged();
    void notifyChunkGuiContentChanged (const std::shared_ptr<AnalysableChunk>& chunk);
    void notifySectionRegionsChanged (juce::Range<double> range);
    void notifyParameterChanged (const AnalysableParameter& parameter, ParameterChangeSource source);
    void notifyFormatChanged();

    //==============================================================================
    // Playheads and timeline mapping
    void setPlayheads (const juce::Array<Playhead>& list);
    void updatePlayheads();
    /** Follows the host's play-head once it moved by a second or more; about 3 times a second,
        from JUCE's timer or, in a tree that lives on a host's own thread (one with a later
        delivery), from that tree's own tick, which must then call it. */
    void tickPlayheads();
    [[nodiscard]] const juce::Array<Playhead>& getPlayheads() const noexcept { return playheads; }
    [[nodiscard]] juce::int64 getDistanceToPlayheads (juce::int64 samplePosition) const;
    [[nodiscard]] juce::int64 toFilePosition (const ActivePlaybackRegion& region, juce::int64 hostPosition);
    [[nodiscard]] juce::int64 toHostPosition (const ActivePlaybackRegion& region, juce::int64 filePosition);
    [[nodiscard]] juce::Range<juce::int64> toHostRange (const ActivePlaybackRegion& region, juce::Range<juce::int64> fileRange);
    [[nodiscard]] juce::Range<double> getFileExtentInHostSeconds (const ActivePlaybackRegion& region);

    //==============================================================================
    // Processed file and readers
    [[nodiscard]] juce::File getProcessedFile() const;
    [[nodiscard]] juce::File getPlaybackFile() const;
    [[nodiscard]] bool processedFileMatchesFormat (const juce::File& file) const;
    /** Copies the dry audio into the processed file on the calling thread. */
    void initProcessedFile();
    /** Starts the background copy. [message thread] */
    void initProcessedFileAsync();
    void stopProcessedFileCopier();
    [[nodiscard]] std::shared_ptr<juce::AudioFormatReader> createDryAudioFormatReader() const;
    [[nodiscard]] std::shared_ptr<juce::AudioFormatReader> createPlaybackAudioFormatReader() const;

private:
    // Shared with the copier, which may finish after this analysis is gone.
    const std::shared_ptr<ProcessedFileGuard> processedFileGuard = std::make_shared<ProcessedFileGuard>();

public:
    /** Held while the processed file is copied or written (re-entrant). */
    juce::CriticalSection& processedFileLock = processedFileGuard->lock;
    std::atomic<bool>& processedFileCopyPending = processedFileGuard->copyPending;

    //==============================================================================
    // Cache folder
    [[nodiscard]] const juce::File& getCacheFolder() const noexcept { return cacheFolder; }
    [[nodiscard]] juce::File getAnalysisFolder() const;
    void ensureAnalysisFolder();
    void markCacheAsUsed();
    /** Moves the analysis to another folder, which must lie inside one of the product's
        cache roots; any other folder is refused with a log line. */
    void setCacheFolder (const juce::File& folder);
    /** True for a folder inside the analysable or transfer cache root. */
    [[nodiscard]] static bool isAcceptableCacheFolder (const juce::File& folder);

    static void tidyCache (const juce::File& analysableCacheRoot, const juce::File& transferCacheRoot,
                           int analysisRetentionDays, int cacheRetentionDays, bool deleteAll);
    static void tidyCacheUsingSettings (bool deleteAll);
    static void clearAnalysisFolder (const juce::File& folder);
    [[nodiscard]] static juce::Time getLastUsedTime (const juce::File& folder);
    /** Whether a living analysis uses the folder (or a folder inside it), in this process or
        in another one. [any thread] */
    [[nodiscard]] static bool isCacheFolderInUse (const juce::File& folder);

    [[nodiscard]] bool isRestoredFromState() const noexcept { return restoredFromState; }
    [[nodiscard]] bool isSaved() const noexcept { return wasSaved; }
    void markAsSaved() noexcept { wasSaved = true; }
    void markAsRestored() noexcept { restoredFromState = true; }

    //==============================================================================
    // Parameters
    [[nodiscard]] juce::var getParameterValue (const AnalysableParameter& parameter) const;
    [[nodiscard]] static juce::var getParameterValue (const juce::ValueTree& tree, const AnalysableParameter& parameter);
    void setParameterValue (const AnalysableParameter& parameter, const juce::var& value, ParameterChangeSource source) override;
    void applyParameterValues (const juce::ValueTree& tree) override;
    void setRecordParameterChangesInUndo (bool shouldRecord) override { recordParameterChangesInUndo = shouldRecord; }
    void applyAllParameterValues();
    [[nodiscard]] static juce::ValueTree createDefaultParameterState();
    [[nodiscard]] static juce::ValueTree copyParameterState (const juce::ValueTree& tree);
    /** The live tree (a shared reference). */
    [[nodiscard]] juce::ValueTree getParameterState() const override { return parameterState; }
    [[nodiscard]] int getSibilanceDetectionMethod() const;
    [[nodiscard]] static int getSibilanceDetectionMethod (const juce::ValueTree& tree);
    void requestSibilanceRedetection();
    bool flagSibilanceRegionRebuild();
    void writeCurrentSibilanceDetectionMethodIfAllRegionsAreOld();
    void loadStartPreset();
    [[nodiscard]] static bool isShortTermLoudnessMode (int mode) noexcept;
    [[nodiscard]] ParameterChangeSource getLastParameterChangeSource() const noexcept { return lastParameterChangeSource; }
    [[nodiscard]] std::shared_ptr<AnalysablePresetFileManager> getPresetFileManager() const { return presetFileManager; }

    //==============================================================================
    // Region lanes
    void initialiseSectionRegions();
    bool setEditedSectionRegions (SectionRegionList list, SectionRegionLane lane);
    void setSectionRegion (SectionRegionList::NodePtr node, SectionRegionLane lane);
    void removeSectionRegion (const SectionRegionList::Node& node, SectionRegionLane lane);
    void restoreDetectedSections (const juce::Array<const ParameterSection*>& sections);
    void restoreDetectedSections (const ParameterSection& section);
    void commitEditedSectionRegions (SectionRegionList list, juce::Range<double> range, SectionRegionLane lane);
    bool updateDetectedSections (const SectionRegionList& expected, const SectionRegionList& regions,
                                 juce::Range<double> range, int mode);
    void mergeDetectedPlosives (const SectionRegionList& regions, juce::Range<double> range);
    void rebuildDetectedLanes (bool main, bool plosive);

    [[nodiscard]] const SectionRegionList& getEditedRegions (SectionRegionLane lane) const noexcept;
    [[nodiscard]] const SectionRegionList& getDetectedRegions (SectionRegionLane lane) const noexcept;
    [[nodiscard]] const juce::Array<juce::Range<double>>& getPlosiveCoveredRanges() const noexcept { return plosiveCoveredRanges; }
    [[nodiscard]] std::shared_ptr<plosive::DetectionCache> getPlosiveDetectionCache() const { return plosiveDetectionCache; }

    /** Set by the scheduler when inference failed on a chunk of this analysis. */
    std::atomic<bool> inferenceFailed { false };
    /** Set by the command line for a run that only needs the regions. */
    std::atomic<bool> regionsOnly { false };
    /** Cleared by the command line: with no window to draw them, the chunks' peaks and
        spectra are not built (a third of a headless run's time). */
    std::atomic<bool> buildsDisplayData { true };

    //==============================================================================
    // Persistence [message thread]
    /** Writes parameters, format, cache folder, lanes, covered plosive ranges, loudness
        figures and every chunk's cache. Marks the analysis as saved and its cache as used. */
    void toProto (brisquel::AnalysableState& state);
    /** Restores from a message. `fromOtherAnalysable` (cloning): the stored folder's files are
        copied into this analysis's own folder instead of the folder being adopted. A stored
        folder or file outside the product's cache roots is refused with a log line and never
        moved, copied or deleted. A damaged message restores what it can, with log lines. */
    void fromProto (const brisquel::AnalysableState& state, bool fromOtherAnalysable);
    /** Why a stored analysis that holds `counts` cannot be one of the recording it names (a
        session's audio file, as its header or decoder measures it), in words for the user
        that follow "it": a stored format that no recording has (no format at all is one),
        more chunks than the recording's length makes, more regions than it can hold, a chunk's
        curve longer than the recording, or a parameter tree larger than the parameters make.
        Empty when it can be one. [any thread] */
    [[nodiscard]] static juce::String findImpossibleStoredState (const stored_analysis::Counts& counts, juce::int64 recordingLength,
                                                                 double recordingRate);
    /** The same for the counts alone, whatever format is stored: a state restored into a host's
        recording (the plug-in's, an ARA archive's). A recording that cannot be measured (none,
        no audio) holds no chunks and a few regions at most. [any thread] */
    [[nodiscard]] static juce::String findMoreThanItsRecordingHolds (const stored_analysis::Counts& counts,
                                                                     juce::int64 recordingLength, double recordingRate);
    /** Brings the parameter tree of an older state up to date. */
    void migrateParameters();
    static void lufsInfoToProto (const qv_dsp::LufsInfo& info, brisquel::LufsInfo& message);
    static void lufsInfoFromProto (const brisquel::LufsInfo& message, qv_dsp::LufsInfo& info);

    /** The older stream form (version 1): parameter XML, format, cache folder, the Main lane,
        loudness figures and the chunk records. */
    void serialise (juce::OutputStream& stream) override;
    /** Reads the older stream form; counts that do not fit the stream end the reading with a
        log line and leave the rest of the analysis fresh. */
    void deserialise (juce::InputStream& stream) override;

private:
    friend class ParameterChangeAction;
    friend class SectionRegionChangeAction;

    /** Without `makeFolderNow` the analysis folder is made only once a restore has settled
        which cache folder it keeps (makePendingAnalysisFolder()): a state usually names its
        own, and a fresh folder made and deleted at once costs two disk round trips each. */
    Analysable (const juce::String& id, PluginModelObject* parent, const juce::File& cacheFolder, bool makeFolderNow = true);
    /** What the factories of a fresh and a restored analysis make, from the dry recording as it is read. */
    [[nodiscard]] static std::shared_ptr<Analysable> createReading (const juce::String& id, PluginModelObject* parent,
                                                                    const DryAudioFile& dry, juce::InputStream* legacyStream,
                                                                    const juce::File& cacheFolder);
    [[nodiscard]] static std::shared_ptr<Analysable> createFromStateReading (const juce::String& id, PluginModelObject* parent,
                                                                             const DryAudioFile& dry,
                                                                             const brisquel::AnalysableState& state,
                                                                             const juce::File& cacheFolder, bool fromOtherAnalysable);
    /** Owns a new analysis so that its last owner, on whatever thread, ends it on the tree's thread. */
    [[nodiscard]] static std::shared_ptr<Analysable> adopt (Analysable* made);
    static void endOnTreeThread (Analysable* analysable);
    void makePendingAnalysisFolder();

    void timerCallback() override;
    /** Broadcasts now on the message thread, else later through the tree's delivery. */
    void announceFromAnyThread (std::function<void (PluginModelObject*)> announce);
    /** Takes the cache location a stored state names; returns it when it was used (so the
        caller can tell whether it still names a file), else an empty file. */
    /** Whether a stored cache folder is the folder of another living analysis. */
    [[nodiscard]] bool isLiveCacheFolderOfAnother (const juce::String& storedPath) const;
    juce::File takeStoredCacheLocation (const juce::String& storedPath, bool fromOtherAnalysable, const char* origin);
    void removeChunksFromManager();
    /** The samples of each 30-second chunk at that rate; 0 for none below 1 Hz. */
    [[nodiscard]] static juce::int64 getChunkLength (double rate) noexcept;
    [[nodiscard]] bool takeStoredFormat (juce::int64 length, double rate, juce::int64 channels, const char* origin);
    void notifyChangedParameters (const juce::ValueTree& before);
    void registerCacheFolder();
    void unregisterCacheFolder();
    /** Claims the cache folder for other processes to see, once it exists. */
    void holdCacheFolderClaim();
    void parameterChangePerformed (const AnalysableParameter& parameter, ParameterChangeSource source);
    [[nodiscard]] SectionRegionList& editedList (SectionRegionLane lane) noexcept;
    [[nodiscard]] SectionRegionList& detectedList (SectionRegionLane lane) noexcept;

    juce::ValueTree parameterState;
    KeptTreeXml storedParameterXml { parameterState };
    juce::File cacheFolder;
    qv_util::AudioFileReport dryFileInfo;
    DryAudioFile dryAudio;
    mutable std::mutex dryAudioLock; // guards replacing `dryAudio` against its copies on other threads
    juce::int64 lengthInSamples = 0;
    juce::uint32 numChannels = 0;
    double sampleRate = 0.0;
    bool restoredFromState = false;
    bool analysisFolderPending = false;
    bool wasSaved = false;
    bool recordParameterChangesInUndo = true;
    ParameterChangeSource lastParameterChangeSource = ParameterChangeSource::loaded;
    std::map<const AnalysableParameter*, juce::var> gestureStartValues;
    juce::Array<Playhead> playheads;
    juce::int64 lastPlayheadPosition = 0;
    mutable juce::CriticalSection chunksLock; // guards `chunks`: the scheduler reads it from other threads
    juce::Array<std::shared_ptr<AnalysableChunk>> chunks;

    struct RemovedChunk
    {
        std::shared_ptr<AnalysableChunk> chunk;
        juce::int32 generation = 0;
    };
    std::vector<RemovedChunk> chunksRemovedFromQueue;

    juce::String id;
    SectionRegionList editedRegions[2];
    juce::Array<juce::Range<double>> plosiveCoveredRanges;
    SectionRegionList detectedRegions[2];
    std::shared_ptr<plosive::DetectionCache> plosiveDetectionCache;
    std::shared_ptr<AnalysablePresetFileManager> presetFileManager;
    std::optional<qv_dsp::LufsInfo> lufsInfo;
    std::unique_ptr<ProcessedFileCopier> processedFileCopier;
    juce::File registeredCacheFolder;
    std::unique_ptr<CacheFolderClaim> cacheFolderClaim;
    /** Asked of the tree when this analysis joins it, so other threads never walk the tree;
        null for JUCE's message thread. */
    const std::shared_ptr<const TreeThread> treeThread;

    JUCE_DECLARE_NON_COPYABLE (Analysable)
};
