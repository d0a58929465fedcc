#pragma once

#include <Brisquel/ui/editor/view/FixKinds.h>
#include <Brisquel/ui/editor/view/ViewState.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace bq_ui
{
/** Values of a per-frame curve: value i lies at start + i x step. */
struct CurveSegment
{
    double start = 0.0;
    double step = 0.01;
    std::vector<float> values;
};

enum class ChunkStatus : int
{
    analysed = 0,
    queued = 1,
    analysing = 2,
    failed = 3,
    pending = 4
};

struct ChunkSpan
{
    double start = 0.0, end = 0.0; // the chunk's own range, without overlap
    ChunkStatus status = ChunkStatus::pending;
    float levelOffsetDb = 0.0f;
};

struct LaneKind
{
    FixKind kind = FixKind::noiseRoom;
    bool enabled = false;
    juce::String listenKey;
    bool heard = false;
    int count = 0;
};

/** One detected or user-made spot as the lanes and the inspector show it. */
struct SpotModel
{
    enum State : int
    {
        active = 0,
        leftAlone = 1,
        tooShort = 2,
        notApplied = 3
    };

    SpotRef ref;
    double start = 0.0, end = 0.0;
    float valueDb = 0.0f;
    float suggestedDb = 0.0f;
    float spectralDb = 0.0f;
    float levelDb = 0.0f;
    bool edited = false;
    bool userAdded = false;
    bool valueEdited = false;
    bool rangeEdited = false;
    std::optional<juce::Range<double>> detectedRange;
    int state = active;
};

struct LaneModel
{
    int id = 0;
    juce::String nameKey, descriptionKey, colourId;
    int editStyle = 0;
    bool enabled = false;
    juce::String listenKey;
    bool heard = false;
    juce::String valueText;
    std::optional<int> count;
    bool edited = false;
    bool hasRemovedSpots = false;
    std::vector<LaneKind> kinds;
    std::vector<SpotModel> spots;

    [[nodiscard]] const LaneKind* findKind (FixKind kind) const;
    [[nodiscard]] const SpotModel* findSpot (const SpotRef& ref) const;
    [[nodiscard]] std::vector<SpotRef> spotRefs() const;
};

enum class FixCurveStyle : int
{
    ride = 1,
    bands = 2,
    detection = 3
};

struct FixBand
{
    double start = 0.0, end = 0.0;
    float gainDb = 0.0f;
    float fadeInSeconds = 0.0f, fadeOutSeconds = 0.0f;
};

struct FixCurve
{
    FixKind kind = FixKind::noiseRoom;
    FixCurveStyle style = FixCurveStyle::bands;
    std::vector<CurveSegment> segments;
    std::vector<FixBand> bands;
    std::vector<FixKind> sharedWith;
};

/** The immutable snapshot of one analysed recording that the timeline and the inspector draw
    from. Times are seconds on the source's own axis, levels dB. Shared as a pointer to const;
    a change of the model makes a new one. */
struct ViewModel
{
    double lengthSeconds = 0.0;
    bool bypassed = false;
    std::vector<LaneModel> lanes;
    std::vector<CurveSegment> rideCurve;
    float rideCurveMaxAbs = 0.0f;
    float levellingTarget = 0.0f;
    /** The gain that brings the whole clip to the target loudness; the ride curve holds the rest. */
    float overallGainDb = 0.0f;
    std::vector<double> mouthClickTimes;
    std::vector<CurveSegment> mouthNoiseCurve;
    std::vector<CurveSegment> noiseRoomCurve;
    std::vector<CurveSegment> toneCurve;
    std::vector<ChunkSpan> chunkSpans;
    std::vector<FixCurve> fixCurves;
    bool sibilanceSpectral = true;

    [[nodiscard]] const LaneModel* findLane (int id) const;
    [[nodiscard]] const FixCurve* findFixCurve (FixKind kind) const;
    [[nodiscard]] std::vector<SpotRef> spotRefsOfLane (int id) const;
    /** Curve ids 1, 2 and 3 select the mouth-noise, noise-and-room and tone curves; any
        other id the ride. */
    [[nodiscard]] const std::vector<CurveSegment>& curveOfId (int curveId) const;
};

/** One allocation for the model and its control block; the result is never changed. */
[[nodiscard]] std::shared_ptr<const ViewModel> makeSharedViewModel (ViewModel&& model);

namespace timeline
{
/** The curve's sample at a time (no interpolation); none where no segment covers it. */
[[nodiscard]] std::optional<float> curveValueAt (const std::vector<CurveSegment>& segments, double t);
} // namespace timeline
} // namespace bq_ui
