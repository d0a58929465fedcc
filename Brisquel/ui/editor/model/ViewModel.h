#pragma once

#include <Brisquel/analysis/regions/SectionRegionList.h>
#include <Brisquel/ui/editor/view/FixKinds.h>
#include <Brisquel/ui/editor/view/ViewState.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Analysable;
class AnalysableParameter;
class AnalysisManager;
class ParameterSection;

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

/** What changed for one analysable since its previous view model. */
struct ModelChange
{
    bool valuesChanged = false;
    bool regionsChanged = false;
    bool contentChanged = false;
    /** The parameters whose values changed, each once. */
    std::vector<const void*> changedObjects;

    void merge (const ModelChange& other);
    [[nodiscard]] bool touches (std::initializer_list<const void*> objects) const;

    [[nodiscard]] static ModelChange everything() { return { true, true, true, {} }; }
};

/** One chunk as the view model needs it. */
struct ChunkSource
{
    double start = 0.0, end = 0.0; // own range
    double curveStart = 0.0;       // time of value 0 of the curves (start of the range with overlap)
    double step = 0.0;
    std::vector<float> ride, lowEnd, mouthClick, mouthNoise, noiseRoom, tone;
    bool hasRideEdits = false, hasMouthNoiseEdits = false, hasNoiseRoomEdits = false, hasToneEdits = false;
    ChunkStatus status = ChunkStatus::pending;
    float levelOffsetDb = 0.0f;
};

/** Everything a view model is built from, copied out of an analysable. The region pointers
    point into the analysable: the sources must not outlive it. */
struct ModelSources
{
    using Getter = std::function<juce::var (const AnalysableParameter&)>;

    Getter getValue;
    double lengthSeconds = 0.0;
    const SectionRegionList* regions = nullptr;
    const SectionRegionList* plosiveRegions = nullptr;
    const SectionRegionList* detectedRegions = nullptr;
    const SectionRegionList* detectedPlosiveRegions = nullptr;
    std::vector<ChunkSource> chunks;
    float levellingTarget = 0.0f;
    /** The analysable's levelling offset: target minus the dry file's measured loudness. */
    float levellingOffsetDb = 0.0f;
    std::optional<float> measuredIntegrated;
    std::optional<float> measuredLoudest;
    int sibilanceMethod = 2;
    /** The fixes the view offers; all of them when empty. */
    std::vector<FixKind> offeredFixes;
};

/** The analysis frame step: the rate times the single-precision 10 ms, truncated, over the
    rate; 0 for a rate that is not positive. */
[[nodiscard]] double frameStepSeconds (double sampleRate);

/** Copies what the view needs out of the analysable; each chunk's lock is held only while
    its curves are copied. Without chunks the caller reuses a previous model's chunk data. */
[[nodiscard]] ModelSources gatherModelSources (Analysable& analysable, AnalysisManager* manager, bool withChunks);
[[nodiscard]] ViewModel buildViewModel (const ModelSources& sources, const ViewModel* previous, const ModelChange& change);
[[nodiscard]] ViewModel buildViewModelFromModel (Analysable& analysable, AnalysisManager* manager);
[[nodiscard]] ViewModel buildViewModelFromSources (const ModelSources& sources);
[[nodiscard]] ViewModel updateViewModel (const ModelSources& sources, const ViewModel* previous, const ModelChange& change);

/** The spots of the kinds among the current regions, in region order; detectedRemoved, when
    given, tells whether a detected spot has no counterpart left. */
[[nodiscard]] std::vector<SpotModel> buildSpots (const SectionRegionList& current, const SectionRegionList* detected,
                                                 const std::vector<SpotKind>& kinds, const ModelSources::Getter& getValue,
                                                 bool* detectedRemoved);
/** The node of the section that overlaps the range most (touching does not count; of equal
    overlaps the first); null when none. */
[[nodiscard]] const SectionRegionList::Node* findOverlapping (const SectionRegionList& list, const ParameterSection& section,
                                                              juce::Range<double> range);
/** Each chunk's own frames of one of its curves, as one segment per chunk. */
[[nodiscard]] std::vector<CurveSegment> collectSegments (const std::vector<ChunkSource>& chunks,
                                                         std::vector<float> ChunkSource::*curve);
/** The peak time of every run of mouth-click values of at least 0.5 in size. */
[[nodiscard]] std::vector<double> findMouthClicks (const std::vector<CurveSegment>& segments);
/** Level lane text: the target in LUFS, or empty (lane off, or a match mode not measured). */
[[nodiscard]] juce::String levelValueText (const ModelSources::Getter& getValue, bool enabled,
                                           std::optional<float> measuredIntegrated, std::optional<float> measuredLoudest);
/** The lanes of every fix before any analysis: all on, nothing heard, no values or items. */
[[nodiscard]] ViewModel buildPlaceholderModel();

namespace timeline
{
/** The curve's sample at a time (no interpolation); none where no segment covers it. */
[[nodiscard]] std::optional<float> curveValueAt (const std::vector<CurveSegment>& segments, double t);
} // namespace timeline
} // namespace bq_ui
