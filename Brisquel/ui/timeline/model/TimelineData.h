#pragma once

#include "SpectrumBlock.h"

#include <Brisquel/ui/editor/model/TimelineModel.h>
#include <Brisquel/ui/editor/model/ViewModel.h>
#include <Brisquel/ui/editor/view/ViewState.h>

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// What the timeline reads of the editor's timeline model and of its clips: the clips share
// the view model of their recording, and the timeline only reads them. What it derives from
// them (peaks, percentiles, lane totals, the meter) is computed here from the shared values.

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
using TimelineModel = bq_ui::TimelineModel;

/** How far the analysis of a chunk is, as the timeline shows it: 0 nothing to show, 1
    waiting, 2 being analysed, 3 an alert. */
int analysisStateOf (ChunkStatus status);

/** Largest absolute sample of an audio over a source-time range. */
struct PeakSource
{
    virtual ~PeakSource() = default;
    virtual float peak (double start, double end) const = 0;
};

/** The peaks of a clip's input or output, read in place through each chunk's pyramid, so a
    column costs the same at any zoom. Lives no longer than the list it reads. */
class WaveformPeaks : public PeakSource
{
public:
    explicit WaveformPeaks (const std::vector<WaveformSource>& s) : sources (s) {}
    float peak (double start, double end) const override;
    /** This source, or null when there are no waveforms to read. */
    const PeakSource* orNull() const { return sources.empty() ? nullptr : this; }

private:
    const std::vector<WaveformSource>& sources;
};

/** Identity of a clip's analysed audio: the peak data of its first input waveform (null
    without). Clips keyed by the view are also told apart by key. */
const void* audioIdentityOf (const Clip& clip);

/** The 50th, 90th and 98th percentile levels (dB) of a level table; none while it is empty. */
std::optional<std::array<float, 3>> percentilesOf (const std::shared_ptr<const LevelTable>& table);

/** Whether two clips show the same thing: place, source, view model, waveforms and curves. */
bool isSameClip (const Clip& a, const Clip& b);

struct Meter
{
    double bpm = 0.0;
    int numerator = 0;
    int denominator = 0;

    bool isValid() const { return bpm > 0.0 && numerator > 0 && denominator > 0; }
    double secondsPerBeat() const { return 60.0 / bpm * 4.0 / denominator; }
};

/** The tempo of the model when it has one. */
std::optional<Meter> meterOf (const TimelineModel& model);
/** Whether the ruler counts bars and beats: asked for, with a valid tempo. */
bool showsBars (const TimelineModel& model);

/** One lane summed over the distinct sources of the timeline: what its header shows when
    the timeline holds more than one recording. */
struct LaneTotals
{
    int laneId = 0;
    bool edited = false;
    /** The sum of the sources' item counts; none when no source counts its items. */
    std::optional<int> count;
    bool valueTextDiffers = false;

    bool operator== (const LaneTotals& other) const
    {
        return laneId == other.laneId && edited == other.edited && count == other.count && valueTextDiffers == other.valueTextDiffers;
    }
};

/** One entry per lane while the model shows more than one distinct source, else empty. */
std::vector<LaneTotals> laneTotalsOf (const TimelineModel& model);

/** The model as the view keeps it: the current index inside the clips, and without clips one
    empty clip with the placeholder's view model, so that the lane headers stay. */
void prepareForView (TimelineModel& model);

/** The index of the current clip, inside the clips (0 without). */
size_t currentIndexOf (const TimelineModel& model);

/** Gives every clip of `next` a key: the key of the same clip in `previous` (preferably at the
    same index; each old key lent once), else a new one counted on from `counter`. */
void assignClipKeys (const TimelineModel& previous, TimelineModel& next, std::int64_t& counter);
} // namespace bq_ui::timeline
