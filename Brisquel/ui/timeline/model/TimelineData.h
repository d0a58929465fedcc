#pragma once

#include "SpectrumBlock.h"

#include <Brisquel/ui/editor/view/ViewState.h>

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// The plain data the timeline draws and hit-tests: clips with their per-clip view model,
// lanes, spots and curves. The editor's feeds fill these; the timeline only reads them.
// Kept in the timeline's own namespace so that the editor's richer model can stand beside
// it and fill it.

namespace bq_ui::timeline
{
/** A run of equally spaced values: value k belongs to [start + k step, start + (k + 1) step). */
struct CurveSegment
{
    double start = 0.0;
    double step = 0.0;
    std::vector<float> values;
};

using CurveSegments = std::vector<CurveSegment>;

/** The value a curve holds at a time: the sample whose step contains it; none outside every segment. */
std::optional<float> curveValueAt (const CurveSegments& segments, double time);

/** One spot of a lane, in source seconds. Only state 0 offers a value handle. */
struct SpotModel
{
    SpotRef ref;
    double start = 0.0;
    double end = 0.0;
    float valueDb = 0.0f;
    bool markerDot = false;
    double snapStart = 0.0;
    double snapEnd = 0.0;
    bool hasSnap = false;
    float gainDb = 0.0f;
    float suggestedDb = 0.0f;
    bool addedByUser = false;
    bool hasSuggestion = false;
    bool moved = false;
    int state = 0; ///< 0 normal, 1 left alone, 2 too short, 3 not reached
};

/** One fix of a lane. */
struct LaneFix
{
    int kind = 0;
    bool on = true;
    juce::String name;
};

struct LaneModel
{
    int laneId = 0;
    int drawKind = 0; ///< 0 strip, 1 spots, 2 level curve
    bool on = true;
    int flags = 0;
    juce::String valueText;
    bool edited = false;
    std::vector<LaneFix> fixes;
    std::vector<SpotModel> spots;

    const LaneFix* findFix (int kind) const;
    const SpotModel* findSpot (const SpotRef& ref) const;
};

/** A per-fix entry; type 3 carries an activity series. */
struct FixSeries
{
    int type = 0;
    CurveSegments series;
};

/** A stretch of a clip's source and how far its analysis is: 0 nothing to show, 2 being
    analysed, 3 an alert, any other value waiting. */
struct AnalysisRegion
{
    double start = 0.0;
    double end = 0.0;
    int state = 0;
};

/** A stretch of gain a fix applies, with the gain in dB. */
struct FixBand
{
    double start = 0.0;
    double end = 0.0;
    float gainDb = 0.0f;
};

/** What one fix does over time: a drawn gain curve (style 1), gain bands (2) or a detection
    curve whose mean counts from half a decibel on (3). */
struct FixCurve
{
    FixKind kind = FixKind::noiseRoom;
    int style = 0;
    CurveSegments segments;
    std::vector<FixBand> bands;
};

/** An analysed stretch and the level offset the analysis applied to its output. */
struct ChunkSpan
{
    double start = 0.0;
    double end = 0.0;
    float levelOffsetDb = 0.0f;
};

/** What a clip's analysis looks like to the timeline. Immutable once shared. */
struct ViewModel
{
    juce::int64 version = 0;
    bool bypassed = false;
    float overallGainDb = 0.0f;
    std::vector<FixKind> availableFixes;
    bool singleLane = false;
    std::vector<LaneModel> lanes;
    /** 0 Ride (dB), 1 Mouth Noise Strength (%), 2 Noise & Room (dB), 3 Tone Strength (%). */
    std::array<CurveSegments, 4> curves;
    std::vector<double> mouthClicks;
    std::array<FixSeries, fixKindCount> fixSeries;
    std::vector<AnalysisRegion> analysisRegions;
    std::vector<FixCurve> fixCurves;
    std::vector<ChunkSpan> chunkSpans;

    const LaneModel* findLane (int laneId) const;
    const FixCurve* findFixCurve (FixKind kind) const;
    const CurveSegments& curve (int index) const { return curves[(size_t) juce::jlimit (0, 3, index)]; }
};

/** Largest absolute sample of an audio over a source-time range. */
struct PeakSource
{
    virtual ~PeakSource() = default;
    virtual float peak (double start, double end) const = 0;
};

struct TimelineClip
{
    double start = 0.0; ///< timeline seconds
    double end = 0.0;
    double sourceStart = 0.0; ///< source time that plays at `start`
    std::shared_ptr<const ViewModel> viewModel;
    const void* audioIdentity = nullptr;
    juce::String sourceId;
    std::shared_ptr<const PeakSource> inputPeaks;
    std::shared_ptr<const PeakSource> outputPeaks;
    /** Noise and room reduction in dB per frame, one segment per analysed stretch: the noise
        lane draws it and the hovered-lane views take it off the input. */
    CurveSegments removedLevel;
    /** In time order, in source seconds. */
    std::vector<SpectrumBlock> spectrumBlocks;
    /** The level at the top of the spectrum colours (dB); the analysis' estimate. */
    float levelReference = 39.0f;
    float noiseRoomAmount = -100.0f;
    /** The 50th, 90th and 98th percentile levels (dB) of the input and of the output. */
    std::optional<std::array<float, 3>> inputPercentiles, outputPercentiles;
    /** Given by the view that shows the model: the same clip keeps its key from one model to
        the next, so that what was drawn for it can be reused. 0 for none. */
    juce::int64 key = 0;
};

/** Whether two clips show the same thing: place, source, view model, peaks and curves. */
bool isSameClip (const TimelineClip& a, const TimelineClip& b);

struct Meter
{
    double bpm = 0.0;
    int numerator = 0;
    int denominator = 0;

    bool isValid() const { return bpm > 0.0 && numerator > 0 && denominator > 0; }
    double secondsPerBeat() const { return 60.0 / bpm * 4.0 / denominator; }
};

/** One lane summed over the distinct sources of the timeline: what its header shows when
    the timeline holds more than one recording. */
struct LaneTotals
{
    int laneId = 0;
    bool edited = false;
    /** The sum of the sources' item counts; none when no source counts its items. */
    std::optional<int> count;
    bool valueTextDiffers = false;
};

struct TimelineModel
{
    std::vector<TimelineClip> clips;
    size_t currentIndex = 0;
    int timeFormat = 0; ///< 0 clock time, 1 bars and beats
    std::optional<Meter> meter;
    int laneHeight = 44;
    float waveformBottomDb = -60.0f;
    float waveformTopDb = 0.0f;
    float levelRangeDb = 12.0f;
    bool showsProgress = false;

    struct Progress
    {
        const ViewModel* viewModel = nullptr;
        double start = 0.0, end = 0.0;
        float fraction = 0.0f;
    };
    std::vector<Progress> progress;
    std::optional<float> defaultProgress;
    /** One entry per lane while the timeline shows more than one distinct source, else empty. */
    std::vector<LaneTotals> laneTotals;

    const LaneTotals* findLaneTotals (int laneId) const;

    /** The progress of exactly that region of that view model, else the default. */
    std::optional<float> regionProgress (const ViewModel* viewModel, double start, double end) const;

    /** Lowest clip start to highest clip end; (0, 0) without clips. */
    juce::Range<double> timeRange() const;
    /** Whether clip `index` shows the audio of the current clip. */
    bool isClipShowingSameSource (size_t index) const;
};

/** Gives every clip of `next` a key: the key of the same clip in `previous` (preferably at the
    same index; each old key lent once), else a new one counted on from `counter`. */
void assignClipKeys (const TimelineModel& previous, TimelineModel& next, juce::int64& counter);
} // namespace bq_ui::timeline
