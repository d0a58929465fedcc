#pragma once

#include "SpectrumBlock.h"

#include <Brisquel/ui/editor/model/ViewModel.h>
#include <Brisquel/ui/editor/view/ViewState.h>

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// The plain data the timeline draws and hit-tests: clips with the shared view model of their
// recording, and what the whole timeline shows. The editor's feeds fill these; the timeline
// only reads them.

namespace bq_ui::timeline
{
using CurveSegment = bq_ui::CurveSegment;
using CurveSegments = std::vector<CurveSegment>;

using FixBand = bq_ui::FixBand;
using FixCurve = bq_ui::FixCurve;
using FixCurveStyle = bq_ui::FixCurveStyle;
using ChunkSpan = bq_ui::ChunkSpan;
using ChunkStatus = bq_ui::ChunkStatus;

using SpotModel = bq_ui::SpotModel;
using LaneKind = bq_ui::LaneKind;
using LaneModel = bq_ui::LaneModel;
using ViewModel = bq_ui::ViewModel;

/** How far the analysis of a chunk is, as the timeline shows it: 0 nothing to show, 1
    waiting, 2 being analysed, 3 an alert. */
int analysisStateOf (ChunkStatus status);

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
