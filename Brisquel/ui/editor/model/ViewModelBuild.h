#pragma once

#include "ViewModel.h"

#include <Brisquel/analysis/regions/SectionRegionList.h>

#include <functional>
#include <initializer_list>

class Analysable;
class AnalysableParameter;
class AnalysisManager;
class ParameterSection;

// How view models are built from an analysable: the sources copied out of it, what changed,
// and the builders.

namespace bq_ui
{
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
} // namespace bq_ui
