#pragma once

#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/processor/PluginModelObject.h>
#include <Brisquel/ui/editor/model/TimelineModel.h>
#include <Brisquel/ui/editor/model/ViewModelBuild.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class Analysable;
class AnalysableChunk;

namespace bq2::editor
{
/** The unvoiced parts (Gate and Breath regions) of the analysable that overlap the range:
    of its detected regions, or of its current ones while nothing was detected. */
[[nodiscard]] std::vector<juce::Range<double>> getUnvoiced (const Analysable& analysable, juce::Range<double> range);

/** Turns the analysis model into the timeline's model: one clip per active playback region,
    and per analysable a view model with the display data of its chunks. It hears the tree's
    notifications, records per analysable what changed, and on the next update rebuilds only
    what a change touches; the rest of the previous model is handed out again as the same
    shared objects.

    Caches are keyed by identities that cannot come back for other data: analysables by weak
    reference (a freed analysable's address may be reused by a new one), display data by the
    shared data itself, held in the key until the cache lets go of it. [message thread] */
class TimelineFeed : public PluginModelObject
{
public:
    struct Entry
    {
        std::shared_ptr<const bq_ui::ViewModel> viewModel;
        std::vector<bq_ui::WaveformSource> inputWaveform, outputWaveform;
        std::vector<bq_ui::timeline::SpectrumBlock> spectrumBlocks;
        float levelReference = 39.0f;
        std::shared_ptr<const bq_ui::timeline::LevelTable> inputLevels, outputLevels;
        std::vector<bq_ui::CurveSegment> noiseReduction;
        float noiseRoomAmount = 0.0f;
        std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> usedAudio;
        std::vector<std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>> usedReductionKeys;
    };

    explicit TimelineFeed (PluginModelObject* owner);
    ~TimelineFeed() override;

    [[nodiscard]] bool isDirty() const noexcept { return dirty; }
    bq_ui::TimelineModel updateModel();
    std::vector<bq_ui::ChunkProgress> updateProgress (const AnalysisManager::Status& status);
    [[nodiscard]] std::vector<bq_ui::ChunkProgress> mapProgressSpans() const;

    /** How many entries the last update built and how many it took over unchanged. */
    [[nodiscard]] int getRebuiltCount() const noexcept { return rebuiltCount; }
    [[nodiscard]] int getReusedCount() const noexcept { return reusedCount; }

    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;
    void chunkGuiContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;
    void sectionRegionsChanged (Analysable* analysable, juce::Range<double> timeRange) override;
    void parameterChanged (std::shared_ptr<Analysable> analysable, const AnalysableParameter& parameter, const juce::var& newValue,
                           ParameterChangeSource source) override;
    void analysablePlaybackRegionChanged() override;
    void analysisManagerStateChanged (AnalysisManager* manager, bool newResultsStored) override;
    void formatChanged (std::shared_ptr<Analysable> analysable) override;

    /** Called once each time the feed goes from clean to dirty. */
    std::function<void()> onChange;

private:
    using AnalysableKey = std::weak_ptr<Analysable>;
    template <typename Value>
    using ByAnalysable = std::map<AnalysableKey, Value, std::owner_less<AnalysableKey>>;
    using PeakData = std::shared_ptr<const std::vector<std::uint8_t>>;
    using ReductionKey = std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>;

    /** One chunk's peaks as the waveform and level steps need them. */
    struct PeakRecord
    {
        PeakData peaks;
        double start = 0.0, end = 0.0, dataStart = 0.0;
        bool analysed = false;
    };

    class UpdatePass;

    void markDirty();
    void structureChange();
    void noteChange (Analysable& analysable, const bq_ui::ModelChange& change);
    Entry buildEntry (const std::shared_ptr<Analysable>& analysable, const Entry* previous, const bq_ui::ModelChange& change);
    void takeOver (const Entry& entry);
    /** Per-frame input power or noise-free power of a chunk. */
    using FrameData = std::shared_ptr<const std::vector<double>>;

    bq_ui::CurveSegment buildReductionCurve (const bq_ui::timeline::SpectrumBlock& block, const FrameData& levels,
                                             const FrameData& noise, float amount, const std::vector<bq_ui::CurveSegment>* drawn);
    std::shared_ptr<const bq_ui::timeline::LevelTable> buildLevelLane (const std::shared_ptr<Analysable>& analysable,
                                                                       const std::vector<PeakRecord>& records, bool output);
    void appendWaveforms (const std::vector<PeakRecord>& records, double sampleRate, std::vector<bq_ui::WaveformSource>& list);

    bool dirty = true;
    bool structureChanged = true;
    ByAnalysable<bq_ui::ModelChange> pendingChanges;
    ByAnalysable<Entry> entries;
    std::vector<PeakData> usedAudio;
    std::vector<ReductionKey> usedReductionKeys;
    std::map<PeakData, bq_ui::WaveformSource> waveformCache;
    std::set<PeakData> usedWaveformKeys;
    std::map<ReductionKey, std::pair<float, std::vector<float>>> reductionCache;
    std::set<ReductionKey> usedReductionCacheKeys;
    ByAnalysable<bq_ui::timeline::LevelReferenceEstimator> levelReferences;
    ByAnalysable<std::shared_ptr<const bq_ui::timeline::LevelTable>> levelLaneSlots[2];
    std::map<PeakData, std::vector<float>> peakLevels;
    ByAnalysable<std::shared_ptr<const bq_ui::ViewModel>> viewModelIndex;
    std::vector<AnalysisManager::RunningChunkProgress> progressEntries;
    int rebuiltCount = 0;
    int reusedCount = 0;
};
} // namespace bq2::editor
