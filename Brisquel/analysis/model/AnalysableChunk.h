#pragma once

#include "ChunkAnalysisCache.h"
#include "ChunkDisplayData.h"
#include "DryAudioFile.h"
#include "LevellingTarget.h"

#include <Brisquel/analysis/regions/SectionRegionList.h>
#include <Brisquel/processor/ModelTypes.h>

#include <qv_dsp/loudness/LufsInfo.h>
#include <qv_util/audio/PagedAudioBuffer.h>
#include <qv_util/misc/Serialisable.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>

class Analysable;

namespace brisquel
{
class AnalysableChunkState;
}

namespace plosive
{
class DetectionCache;
class BlockDetection;
} // namespace plosive

/** Which audio loadAudio() reads. */
enum class ChunkAudioKind : int
{
    dry = 0,
    processed = 1,   // the analysable's playback file
    cleanedVoice = 2 // the cache's isolated voice
};

/** One piece of an Analysable (30 s of its dry audio, the last piece shorter): the unit of
    analysis, with its results and cache files. Always lives in a std::shared_ptr (create());
    refers to its Analysable weakly, so it may outlive it: every operation then gives its
    neutral result.

    The cache, the display curves and the levelling target are guarded by the chunk's lock:
    the scheduler and the views use them on the message thread, the loading pool refreshes
    display data on its threads. */
class AnalysableChunk : public qv_util::Serialisable,
                        public std::enable_shared_from_this<AnalysableChunk>
{
public:
    /** Everything one analysis step of the chunk reads, copied on the message thread so that
        the step can run on its own thread; the step writes its results into it. */
    struct AnalysisData
    {
        explicit AnalysisData (const juce::File& analysisFolder);

        /** What reads `dryFile`: the analysable's file held since its check, or for a dryFile
            set alone (a step run by itself) the file by its name. */
        [[nodiscard]] DryAudioFile getDryAudioFile() const;
        /** The dry audio of `range`, read through getDryAudioFile(); empty on failure. On a page block:
            each chunk's step reads it again, into the block the last one gave back. */
        [[nodiscard]] qv_util::PagedAudioBuffer getDryAudio() const;
        /** The whole cleaned voice file of the cache, in the file's shape or its first
            maxChannels channels, as loadAudioFile reads it (on a page block); false when it
            cannot be read. */
        [[nodiscard]] bool loadCleanedVoice (qv_util::PagedAudioBuffer& out, int maxChannels = std::numeric_limits<int>::max()) const;

        /** Makes `buffer` refer to channels x samples on a page block of its own; what they
            hold at first is undefined. Malloc'd, each chunk's buffer raised the allocator's
            thresholds, so that every smaller buffer of the steps stayed in its thread's heap,
            whose top no trim gives back. */
        void allocateBuffer (int numChannels, int numSamples);

        qv_util::PagedAudioBuffer bufferSamples; // what `buffer` refers to
        /** The chunk's audio as the steps process it. A juce copy of it refers to the same
            samples: a step that needs a copy makes one with PagedAudioBuffer::copyOf(). */
        juce::AudioBuffer<float> buffer;
        juce::ValueTree parameters;
        juce::File dryFile;
        DryAudioFile dryAudio;
        double sampleRate = 0.0;
        juce::Range<double> range;
        juce::Range<double> rangeWithoutOverlap;
        ChunkAnalysisCache cache;
        std::optional<AnalysableLevellingTarget> levellingTarget;
        std::optional<qv_dsp::LufsInfo> lufsInfo;
        SectionRegionList regions;
        SectionRegionList regionsBefore;
        SectionRegionList plosiveRegions;
        juce::Array<juce::Range<double>> plosiveDetectedRanges;
        double lengthInSeconds = 0.0;
        std::shared_ptr<plosive::DetectionCache> plosiveDetectionCache;
        std::shared_ptr<plosive::BlockDetection> plosiveDetection;
        juce::File analysisFolder;
        AnalysisOverlapData previousTailOverlap;
        AnalysisOverlapData nextHeadOverlap;
        juce::int32 analysisGeneration = 0;
        bool regionsOnly = false;
    };

    /** Holds the chunk's lock while it lives; gives access to the cache. Movable. */
    class CacheGuard
    {
    public:
        CacheGuard (juce::CriticalSection& lock, ChunkAnalysisCache& cache);
        CacheGuard (CacheGuard&& other) noexcept;
        CacheGuard& operator= (CacheGuard&&) = delete;
        CacheGuard (const CacheGuard&) = delete;
        ~CacheGuard();

        ChunkAnalysisCache* operator->() const noexcept { return cache; }
        ChunkAnalysisCache& operator*() const noexcept { return *cache; }

    private:
        juce::CriticalSection* lock;
        ChunkAnalysisCache* cache;
    };

    [[nodiscard]] static std::shared_ptr<AnalysableChunk> create (const std::shared_ptr<Analysable>& analysable,
                                                                  juce::int64 startSample, juce::int64 numSamples);
    /** The same for an analysable that makes all of its chunks at once: `analysisFolder` is
        its analysis folder and `folderExists` what the caller found when it looked at it, so
        that the chunks do not each ask the disk again. */
    [[nodiscard]] static std::shared_ptr<AnalysableChunk> create (const std::shared_ptr<Analysable>& analysable,
                                                                  juce::int64 startSample, juce::int64 numSamples,
                                                                  const juce::File& analysisFolder, bool folderExists);
    ~AnalysableChunk() override;

    [[nodiscard]] juce::Range<juce::int64> getSampleRange (bool withOverlap) const;
    [[nodiscard]] juce::Range<double> getTimeRange (bool withOverlap) const;
    [[nodiscard]] juce::int64 getNumSamples (bool withOverlap) const;
    /** One second of samples (the analysable's rate rounded); 0 without the analysable. */
    [[nodiscard]] juce::int32 getOverlapSamples() const;
    /** The scheduler's sort key: distance of the chunk's centre to the nearest playhead. */
    [[nodiscard]] juce::int64 getPlayheadDistance() const;
    [[nodiscard]] juce::int32 getChunkIndex() const;
    [[nodiscard]] bool isFirstChunk() const;
    [[nodiscard]] bool isLastChunk() const;
    [[nodiscard]] std::shared_ptr<Analysable> getAnalysable() const { return analysable.lock(); }

    [[nodiscard]] CacheGuard lockAnalysisCache();
    /** A copy taken under the lock. */
    [[nodiscard]] ChunkAnalysisCache getAnalysisCache() const;

    /** The chunk's samples with overlap, read from the file; empty on failure. */
    [[nodiscard]] juce::AudioBuffer<float> loadAudioContent (const juce::File& file) const;
    [[nodiscard]] juce::AudioBuffer<float> loadAudioContent (const DryAudioFile& file) const;
    /** The same on a page block, for the display data that the chunks rebuild one after
        another: the block is reused by the next. */
    [[nodiscard]] qv_util::PagedAudioBuffer loadPagedAudioContent (const juce::File& file) const;
    [[nodiscard]] qv_util::PagedAudioBuffer loadPagedAudioContent (const DryAudioFile& file) const;
    [[nodiscard]] qv_util::PagedAudioBuffer loadAudio (ChunkAudioKind kind) const;

    /** The spectrogram (4096-sample window, 20 ms hop) of the audio of the kind (a
        ChunkAudioKind); null without audio or when it is shorter than the window. */
    [[nodiscard]] std::shared_ptr<qv_dsp::LowResStft> getLowResStft (int kind) const;
    /** The mean of the channels of the audio of the kind; null without audio. */
    [[nodiscard]] std::shared_ptr<SpectrumAudio> getSpectrumAudio (int kind) const;

    //==============================================================================
    // Display curves, one value per slice with overlap, cross-faded with the neighbours'
    // curves over the overlaps. [message thread]
    /** The level offset of the target this chunk was levelled for (or the current one). */
    [[nodiscard]] float getLevellingOffsetDb() const;
    /** The offsets of the previous chunk, this one and the next (0 where there is none). */
    [[nodiscard]] std::array<float, 3> getAdjacentLevellingOffsets() const;
    /** Recomputed when the offsets moved since it was built. */
    const juce::Array<float>& getRideDisplayCurve();
    void updateRideDisplayCurve();
    /** Recomputed on every call. */
    const juce::Array<float>& getStrengthDisplayCurve();

    /** Null when the analysable is gone, its dry file is missing or the buffer would be empty.
        [message thread] */
    [[nodiscard]] std::shared_ptr<AnalysisData> createAnalysisData();
    [[nodiscard]] AnalysisOverlapData getNeighbourOverlapData (bool previous) const;
    /** [message thread] */
    void applyInferenceResult (AnalysisData& data);
    /** [message thread] */
    void applyAlgorithmicResult (AnalysisData& data);

    void queueForAnalysis();
    [[nodiscard]] bool isQueuedForAnalysis() const;

    /** The Main lane's edited regions that overlap the chunk's range with overlap. */
    [[nodiscard]] SectionRegionList getSectionRegions() const;

    /** Host samples of the chunk through a playback region, clamped to the region. */
    [[nodiscard]] juce::Range<juce::int64> getPlaybackSampleRange (const ActivePlaybackRegion& region, bool withOverlap) const;
    [[nodiscard]] juce::Range<double> getPlaybackTimeRange (const ActivePlaybackRegion& region) const;
    [[nodiscard]] juce::int64 toChunkSample (const ActivePlaybackRegion& region, juce::int64 hostPosition, bool withOverlap) const;

    [[nodiscard]] std::optional<AnalysableLevellingTarget> getLevellingTarget() const;

    //==============================================================================
    // The user's per-slice edits. With `undoable`, the change is performed as an undoable
    // action through the tree's undo manager (dropped when there is none); without, it is
    // stored at once and the analysis it needs is started. [message thread]
    /** Ride (levelling) edits; the direct form refreshes the ride display of this chunk and
        its neighbours and does not queue the chunk (the action does). */
    void setRideUserEdits (juce::Array<float> values, bool undoable);
    void clearRideUserEdits();
    /** Mouth-noise strength edits, sized to the mouth-noise curve when there is one; the
        direct form queues every chunk that overlaps this one. */
    void setStrengthUserEdits (juce::Array<float> values, bool undoable);
    /** Curve 0: noise and room edits; any other: tone strength edits. The direct form queues
        this chunk. */
    void setCurveEdits (int curve, juce::Array<float> values, bool undoable);
    /** After edits stored without an undo manager: has the chunk processed again and
        announced, as an undoable edit would. [message thread] */
    void applyUserEditsNow();
    /** [any thread] */
    [[nodiscard]] juce::Array<float> getCurveEdits (int curve) const;
    /** True when some value is at least 0.0001 in size (or not a number). [any thread] */
    [[nodiscard]] bool hasRideUserEdits() const;
    [[nodiscard]] bool hasStrengthUserEdits() const;
    [[nodiscard]] bool hasCurveEdits (int curve) const;

    //==============================================================================
    void toProto (brisquel::AnalysableChunkState& message) const;
    /** Reads into a fresh cache over the analysable's current analysis folder, so stored
        result files are accepted only there. A malformed label lane raises
        std::runtime_error and leaves the chunk as it was. */
    void fromProto (const brisquel::AnalysableChunkState& message);
    /** The same for an analysable that restores all of its chunks at once: `analysisFolder`
        is its analysis folder and `folderExists` what it found there. */
    void fromProto (const brisquel::AnalysableChunkState& message, const juce::File& analysisFolder, bool folderExists);

    /** Chunk record of the older stream form (version 2): the cache record and whether the
        chunk is queued. */
    void serialise (juce::OutputStream& stream) override;
    /** Result files of a record of another version are moved into the analysis folder (only
        from inside the product's cache roots); files left outside the folder are dropped. */
    void deserialise (juce::InputStream& stream) override;
    /** The same with the analysable's analysis folder and what it found there. */
    void deserialise (juce::InputStream& stream, const juce::File& analysisFolder, bool folderExists);

    /** Refreshes the display data from the cache (on the loading pool when async) and then
        tells the tree on the message thread. */
    void updateGuiDataFromCache (bool async);
    /** The same, asynchronously, for many chunks at once (a restored or reloaded analysable):
        they are shared out over a few pool jobs instead of one job per chunk, so that the
        caller does not wake the pool once per chunk and race its threads for the queue. */
    static void updateGuiDataFromCache (const juce::Array<std::shared_ptr<AnalysableChunk>>& chunks);

    /** Incremented by the scheduler each time it queues the chunk; results of older runs
        are dropped. */
    std::atomic<juce::int32> analysisGeneration { 0 };

private:
    class GuiUpdater;
    class LoadingPool;

    AnalysableChunk (const std::shared_ptr<Analysable>& analysable, juce::int64 startSample, juce::int64 numSamples,
                     const juce::File& analysisFolder, bool folderExists);
    void refreshGuiData();
    /** False when the analysable is gone or builds no display data. */
    [[nodiscard]] bool wantsDisplayData() const;
    /** Rebuilds the display data in the cache; false when the analysable is gone. */
    bool rebuildDisplayData();
    [[nodiscard]] juce::Array<float> computeOwnRideCurve (float offset) const;
    [[nodiscard]] juce::Array<float> computeOwnStrengthCurve (float base) const;
    [[nodiscard]] juce::Array<float> computeDisplayCurve (bool ride, const std::array<float, 3>& offsets) const;
    void invalidateRideDisplayCurve();
    /** A fresh cache over the analysable's current analysis folder, keeping the curves that
        the stored forms do not hold. */
    [[nodiscard]] ChunkAnalysisCache makeRestoreTarget (const juce::File& analysisFolder, bool folderExists) const;
    /** The owner's analysis folder and whether it is one; no folder without the owner. */
    [[nodiscard]] std::pair<juce::File, bool> lookAtAnalysisFolder() const;
    void queueAfterRestore (bool queued, const char* origin);

    std::weak_ptr<Analysable> analysable;
    std::shared_ptr<LoadingPool> loadingPool;
    juce::CriticalSection lock;
    ChunkAnalysisCache cache;
    const juce::int64 startSample;
    const juce::int64 numSamples;
    juce::int32 numChannels = 0;
    juce::Array<float> rideDisplayCurve;
    float rideDisplayInputs[3] {};
    std::optional<AnalysableLevellingTarget> levellingTarget;
    juce::Array<float> strengthDisplayCurve;
    std::unique_ptr<GuiUpdater> guiUpdater;

    JUCE_DECLARE_NON_COPYABLE (AnalysableChunk)
};
