#pragma once

#include "LevelTable.h"
#include "ViewModel.h"

#include <Brisquel/analysis/model/PeakBytes.h>
#include <Brisquel/ui/timeline/model/SpectrumBlock.h>


#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace bq_ui
{
/** One chunk's waveform: peak bytes (one per 32 samples) and the pyramid over them. */
struct WaveformSource
{
    WaveformSource() = default;
    WaveformSource (double start, double end, double dataStart, double sampleRate,
                    std::shared_ptr<const std::vector<std::uint8_t>> peaks);

    double start = 0.0, end = 0.0; // the span it covers
    double dataStart = 0.0;        // time of the first sample of the peak data
    double sampleRate = 0.0;
    std::shared_ptr<const std::vector<std::uint8_t>> peaks;
    std::shared_ptr<const PeakPyramid> pyramid; // null when there are no peaks

    bool operator== (const WaveformSource& other) const;
};

/** The largest peak amplitude of the sources (sorted by time) over [t0, t1); 0 for none. */
[[nodiscard]] float peakInRange (const std::vector<WaveformSource>& sources, juce::Range<double> range);

namespace timeline
{
struct Clip
{
    double start = 0.0, end = 0.0;
    double sourceOffset = 0.0;
    std::shared_ptr<const ViewModel> viewModel;
    std::vector<WaveformSource> inputWaveform, outputWaveform;
    std::vector<CurveSegment> noiseReduction;
    juce::String sourceId;
    std::vector<SpectrumBlock> spectrumBlocks;
    float levelReference = 39.0f;
    std::shared_ptr<const LevelTable> inputLevels, outputLevels;
    float noiseRoomAmount = -100.0f;
    std::int64_t key = 0;

    /** Times, shared objects and values; the output levels and the key do not count. */
    bool operator== (const Clip& other) const;
    bool operator!= (const Clip& other) const { return ! operator== (other); }
};

struct SpotEntry
{
    int clipIndex = 0;
    juce::String sourceId;
    SpotRef ref;
    double timelineStart = 0.0;
};

/** One lane summarised over the distinct sources of the clips. */
struct LaneSummary
{
    int laneId = 0;
    int spotCount = 0;
    int editedCount = 0;
    bool edited = false;
    std::optional<int> count;
    bool valueTextDiffers = false;
    std::vector<std::pair<FixKind, int>> kindCounts;
    juce::String currentSourceId;
    std::vector<SpotEntry> spots;

    [[nodiscard]] std::optional<int> findSpotIndex (const ViewState& state, bool last) const;
    [[nodiscard]] const SpotEntry* stepSpot (const ViewState& state, int direction) const;
    [[nodiscard]] int kindCount (FixKind kind) const;
};
} // namespace timeline

struct ChunkProgress
{
    const ViewModel* viewModel = nullptr; // identity only
    double start = 0.0, end = 0.0;
    double fraction = 0.0;
};

/** Everything the timeline shows, as one value. */
struct TimelineModel
{
    std::vector<timeline::Clip> clips; // sorted by start
    int currentIndex = 0;
    std::vector<ChunkProgress> progress;
    bool showProgress = true;
    float waveformBottomDb = -60.0f, waveformTopDb = 0.0f;
    float rideRangeDb = 12.0f;
    int laneHeight = 44;
    int timelineUnit = 0;
    double bpm = 120.0;
    int timeSigNumerator = 4, timeSigDenominator = 4;
    bool tempoValid = false;
    std::shared_ptr<const ViewModel> fallbackViewModel;

    [[nodiscard]] juce::Range<double> timeRange() const;
    [[nodiscard]] const timeline::Clip* currentClip() const;
    [[nodiscard]] std::shared_ptr<const ViewModel> currentViewModel() const;
    [[nodiscard]] juce::String clipName (int index) const;
    [[nodiscard]] int countDistinctSources() const;
    [[nodiscard]] std::vector<int> distinctSources() const;
    [[nodiscard]] bool isClipShowingSameSource (int index, const ViewState& state) const;
    [[nodiscard]] std::shared_ptr<const ViewModel> viewModelForSelection (const ViewState& state) const;
    [[nodiscard]] std::optional<double> progressOf (const ViewModel* viewModel, juce::Range<double> span) const;
    [[nodiscard]] timeline::LaneSummary summariseLane (int laneId) const;
};
} // namespace bq_ui
