/*
 * Turns the sources copied out of an analysable into a view model: curves, spots, lanes and one
 * curve per fix. The entry points end in buildViewModel, which works in a fixed order because
 * lanes need the spots and click times, and the fix curves need the spots and the chunk segments.
 * Chunk data and spots are each either copied from a previous model or derived anew, depending on
 * what the change reports. With no previous model everything is derived. The helpers cut chunk
 * curves to their own range, find click peaks, turn spots into gain bands and write the level
 * text.
 */
#include "ViewModelBuild.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <algorithm>
#include <cmath>

namespace bq_ui
{
namespace
{
// An empty getter falls back to the parameter's default, so sources without a getter still build.
// The cast goes through double because the value arrives as a juce::var.
float readFloat (const ModelSources::Getter& get, const AnalysableParameter& parameter)
{
    return static_cast<float> (static_cast<double> (get ? get (parameter) : parameter.getDefaultValue()));
}

// Same fallback as readFloat, but keeps the var so that callers can convert it to bool, int or
// text.
juce::var read (const ModelSources::Getter& get, const AnalysableParameter& parameter)
{
    return get ? get (parameter) : parameter.getDefaultValue();
}

/** The newest sibilance detection has one detector and an on/off amount. */
ModelSources::Getter sibilanceGetterFor (const ModelSources& sources)
{
    // The other methods use the getter unchanged.
    if (sources.sibilanceMethod != 3)
        return sources.getValue;

    // The lambda holds its own copy of the getter, so it does not depend on the sources staying
    // alive. Parameters are recognised by address, so a copy of a parameter object would not
    // match.
    return [get = sources.getValue] (const AnalysableParameter& parameter) -> juce::var
    {
        // Reduces the amount to two values: a stored 0.2 or 0.9 both read as 0.5, and 0 or less
        // reads as 0.0.
        if (&parameter == &bq_params::sibilanceAmount)
            return readFloat (get, parameter) > 0.0f ? 0.5 : 0.0;
        if (&parameter == &bq_params::sibilanceSpectralRatio)
            return 1.0;
        return read (get, parameter);
    };
}

// Makes one band for each active spot of the kind that lowers the level. Regions supply only the
// fades; without them, or with no region at the spot, both fades stay 0.
std::vector<FixBand> buildBands (const std::vector<SpotModel>& spots, SpotKind kind, const SectionRegionList* regions)
{
    std::vector<FixBand> bands;
    for (const auto& spot : spots)
    {
        if (spot.ref.kind != kind || spot.state != SpotModel::active)
            continue;
        // A sibilant's band shows only the level part of its reduction, which the spot keeps apart
        // from valueDb.
        const auto gain = kind == SpotKind::Sibilant ? spot.levelDb : spot.valueDb;
        // Written as a negated comparison so that NaN is dropped together with zero and positive
        // gains.
        if (! (gain < 0.0f))
            continue;

        // The end is held at or after the start, so a reversed spot gives a band of zero width
        // rather than a negative one.
        FixBand band { spot.start, std::max (spot.end, spot.start), gain, 0.0f, 0.0f };
        // The region is looked up at the spot's midpoint, away from edges it may share with a
        // neighbour: a spot from 2.0 to 3.0 s asks at 2.5 s.
        if (regions != nullptr)
            if (const auto* region = regions->find (spot.start + (spot.end - spot.start) * 0.5))
            {
                band.fadeInSeconds = region->value.getFadeInSeconds();
                band.fadeOutSeconds = region->value.getFadeOutSeconds();
            }
        bands.push_back (band);
    }
    return bands;
}

// Counts spots in whatever state they are, so the number can exceed the bands that buildBands
// makes from the same list.
int countOf (const std::vector<SpotModel>& spots, SpotKind kind)
{
    return static_cast<int> (std::count_if (spots.begin(), spots.end(), [kind] (const SpotModel& s) { return s.ref.kind == kind; }));
}

bool anyEdited (const std::vector<SpotModel>& spots)
{
    return std::any_of (spots.begin(), spots.end(), [] (const SpotModel& s) { return s.edited; });
}

// The flag is a pointer to one of the bool members of ChunkSource, such as hasToneEdits. No chunks
// gives false.
template <typename Flag>
bool anyChunk (const std::vector<ChunkSource>& chunks, Flag flag)
{
    return std::any_of (chunks.begin(), chunks.end(), [flag] (const ChunkSource& c) { return c.*flag; });
}

juce::String noiseGainText (float gainDb)
{
    return bq2::widgets::formatSignedDbValue (gainDb, -59.9);
}
} // namespace

// Drops the overlap at both sides of a chunk. With curveStart 9.0, step 0.01, own range 10.0 to
// 12.0 and 400 values, frames 100 to 299 are kept and the segment starts at 10.0.
std::vector<CurveSegment> collectSegments (const std::vector<ChunkSource>& chunks, std::vector<float> ChunkSource::*curve)
{
    std::vector<CurveSegment> segments;
    for (const auto& chunk : chunks)
    {
        const auto& values = chunk.*curve;
        // A chunk without usable values adds no segment, so segment indexes need not match chunk
        // indexes.
        if (! (chunk.step > 0.0) || values.empty())
            continue;

        const auto n = static_cast<long> (values.size());
        // Rounding to the nearest frame keeps a quotient such as 99.9999 from landing one frame
        // early. The clamp keeps the index inside the values when the curve is shorter than the
        // chunk's range.
        const auto first = std::clamp (std::lrint ((chunk.start - chunk.curveStart) / chunk.step), 0L, n);
        // Using first as the lower bound keeps the end from falling before it, so the copy below
        // always has a valid range.
        const auto end = std::clamp (std::lrint ((chunk.end - chunk.curveStart) / chunk.step), first, n);
        if (end <= first)
            continue;

        CurveSegment segment;
        // The start is recomputed from the frame index, not taken from chunk.start, so that the
        // values stay on the curve's own frame grid.
        segment.start = chunk.curveStart + static_cast<double> (first) * chunk.step;
        segment.step = chunk.step;
        segment.values.assign (values.begin() + first, values.begin() + end);
        segments.push_back (std::move (segment));
    }
    return segments;
}

// Walks the segments as one stream and keeps the largest value of the open run. Values 0.2, 0.6,
// 0.9, 0.7, 0.1 from time 0 at step 0.01 give one click at 0.025, the centre of the third frame.
std::vector<double> findMouthClicks (const std::vector<CurveSegment>& segments)
{
    std::vector<double> clicks;
    bool inRun = false;
    float peak = 0.0f;
    double peakTime = 0.0;
    double previousEnd = 0.0;

    // Does nothing to the list when no run is open, so it can be called at every quiet frame and
    // gap.
    const auto closeRun = [&]
    {
        if (inRun)
            clicks.push_back (peakTime);
        inRun = false;
        peak = 0.0f;
    };

    for (const auto& segment : segments)
    {
        // A run carries over into the next segment when the two meet within about one frame, so a
        // click across a chunk border counts once. Wider gaps or overlaps end it. Segments must
        // come in time order for this to hold.
        if (std::abs (segment.start - previousEnd) > 1.001 * segment.step)
            closeRun();

        for (size_t i = 0; i < segment.values.size(); ++i)
        {
            const auto magnitude = std::abs (segment.values[i]);
            if (magnitude < 0.5f)
            {
                closeRun();
                continue;
            }
            // The strict comparison keeps the first of several equal peaks.
            if (! inRun || magnitude > peak)
            {
                peak = magnitude;
                peakTime = (static_cast<double> (i) + 0.5) * segment.step + segment.start;
            }
            inRun = true;
        }
        previousEnd = segment.start + static_cast<double> (segment.values.size()) * segment.step;
    }
    // Closes a run that lasts to the end of the final segment, which would otherwise be lost.
    closeRun();
    return clicks;
}

juce::String levelValueText (const ModelSources::Getter& getValue, bool enabled, std::optional<float> measuredIntegrated,
                             std::optional<float> measuredLoudest)
{
    if (! enabled)
        return {};

    // Modes 1 and 3 take the value from a parameter, the others from a measurement; modes 2 and 3
    // use the loudest value, the others the integrated one. Mode 3 thus reads rideTargetMaxLufsS,
    // while mode 0 shows measuredIntegrated.
    const auto mode = static_cast<int> (read (getValue, bq_params::rideTargetLoudnessMode));
    const auto custom = mode == 1 || mode == 3;
    const auto loudest = mode == 2 || mode == 3;

    std::optional<float> value;
    if (custom)
        value = readFloat (getValue, loudest ? bq_params::rideTargetMaxLufsS : bq_params::rideTargetLufsI);
    else
        value = loudest ? measuredLoudest : measuredIntegrated;

    if (! value.has_value())
        return {};
    return loudest ? bq2::widgets::formatLufsS (*value) : bq2::widgets::formatLufsI (*value);
}

// Reuse is decided separately for chunk data, pauses and the other spots, so a changed pause
// length rebuilds the pauses but can keep the rest. The previous model is only copied from, and
// must stay alive during the call.
ViewModel buildViewModel (const ModelSources& sources, const ViewModel* previous, const ModelChange& change)
{
    ViewModel model;
    model.lengthSeconds = sources.lengthSeconds;
    model.bypassed = static_cast<bool> (read (sources.getValue, bq_params::bypass));
    model.levellingTarget = sources.levellingTarget;
    model.overallGainDb = sources.levellingOffsetDb;
    model.sibilanceSpectral = sources.sibilanceMethod != 3;

    // What can be taken from the previous model.
    const auto chunksFromPrevious = previous != nullptr && ! change.valuesChanged;
    // Gives the old lane only if neither the regions, the content nor a listed parameter changed.
    // The keys must name the parameters that the lane's spots depend on, or stale spots would be
    // kept. Null means build anew, also when the previous model lacks the lane.
    const auto laneFromPrevious = [&] (LaneId lane, std::initializer_list<const void*> keys) -> const LaneModel*
    {
        if (previous == nullptr || change.regionsChanged || change.contentChanged || change.touches (keys))
            return nullptr;
        return previous->findLane (static_cast<int> (lane));
    };
    const auto* previousPauses = laneFromPrevious (LaneId::pauses, { &bq_params::gateMinimumLength });
    const auto* previousSpots = laneFromPrevious (
        LaneId::spots, { &bq_params::sibilanceAmount, &bq_params::sibilanceSpectralRatio, &bq_params::plosiveAmount });

    // Chunk-derived data.
    std::vector<CurveSegment> lowEndSegments, mouthClickSegments;
    // On this path sources.chunks is not read here or further down, so the sources may come
    // without chunks.
    if (chunksFromPrevious)
    {
        model.chunkSpans = previous->chunkSpans;
        model.rideCurve = previous->rideCurve;
        model.rideCurveMaxAbs = previous->rideCurveMaxAbs;
        model.mouthClickTimes = previous->mouthClickTimes;
        model.mouthNoiseCurve = previous->mouthNoiseCurve;
        model.noiseRoomCurve = previous->noiseRoomCurve;
        model.toneCurve = previous->toneCurve;
        // The low-end and mouth-click segments have no field of their own in the model and are
        // recovered from its fix curves. Tone and pops carry the same low-end segments, so either
        // can supply them.
        if (const auto* tone = previous->findFixCurve (FixKind::tone))
            lowEndSegments = tone->segments;
        if (const auto* pops = previous->findFixCurve (FixKind::pops))
            lowEndSegments = pops->segments;
        if (const auto* clicks = previous->findFixCurve (FixKind::mouthClicks))
            mouthClickSegments = clicks->segments;
    }
    else
    {
        // Each chunk gets a span whatever its status, even if it has no curve values yet.
        for (const auto& chunk : sources.chunks)
            model.chunkSpans.push_back ({ chunk.start, chunk.end, chunk.status, chunk.levelOffsetDb });
        model.rideCurve = collectSegments (sources.chunks, &ChunkSource::ride);
        lowEndSegments = collectSegments (sources.chunks, &ChunkSource::lowEnd);
        mouthClickSegments = collectSegments (sources.chunks, &ChunkSource::mouthClick);
        model.mouthNoiseCurve = collectSegments (sources.chunks, &ChunkSource::mouthNoise);
        model.noiseRoomCurve = collectSegments (sources.chunks, &ChunkSource::noiseRoom);
        model.toneCurve = collectSegments (sources.chunks, &ChunkSource::tone);
        for (const auto& segment : model.rideCurve)
            for (const auto value : segment.values)
                model.rideCurveMaxAbs = std::max (model.rideCurveMaxAbs, std::abs (value));
        // Uses the segments already cut to each chunk's own range; with the overlaps left in, a
        // click there could be found twice.
        model.mouthClickTimes = findMouthClicks (mouthClickSegments);
    }

    // Spots.
    std::vector<SpotModel> pauseSpots, laneSpots;
    // A removed spot is no longer in the list and cannot carry an edited flag, so removal is
    // tracked separately and counted as an edit below.
    bool pausesRemoved = false, spotsRemoved = false;
    if (previousPauses != nullptr)
    {
        pauseSpots = previousPauses->spots;
        pausesRemoved = previousPauses->hasRemovedSpots;
    }
    else if (sources.regions != nullptr)
    {
        pauseSpots = buildSpots (*sources.regions, sources.detectedRegions, { SpotKind::Pause }, sources.getValue, &pausesRemoved);
    }

    if (previousSpots != nullptr)
    {
        laneSpots = previousSpots->spots;
        spotsRemoved = previousSpots->hasRemovedSpots;
    }
    else
    {
        if (sources.regions != nullptr)
            laneSpots = buildSpots (*sources.regions, sources.detectedRegions, { SpotKind::Breath, SpotKind::Sibilant },
                                    sibilanceGetterFor (sources), &spotsRemoved);
        if (sources.plosiveRegions != nullptr)
        {
            bool popsRemoved = false;
            auto pops = buildSpots (*sources.plosiveRegions, sources.detectedPlosiveRegions, { SpotKind::Pop }, sources.getValue,
                                    &popsRemoved);
            // Pops come from a separate region list, so they are appended and the whole list is
            // sorted by ref to give one order. The stable sort keeps breaths and sibilants ahead
            // of a pop that compares equal.
            laneSpots.insert (laneSpots.end(), pops.begin(), pops.end());
            std::stable_sort (laneSpots.begin(), laneSpots.end(), [] (const SpotModel& a, const SpotModel& b) { return a.ref < b.ref; });
            spotsRemoved = spotsRemoved || popsRemoved;
        }
    }

    // Lanes.
    const auto listening = read (sources.getValue, bq_params::listenModeActiveSection).toString();
    // The edit flags of curve-based lanes come from the chunks. When chunk data is reused, the old
    // lane's flag stands in for them; a missing lane counts as not edited.
    const auto previousEdited = [&] (LaneId lane)
    {
        const auto* old = previous != nullptr ? previous->findLane (static_cast<int> (lane)) : nullptr;
        return old != nullptr && old->edited;
    };

    for (const auto& info : getLaneInfos())
    {
        LaneModel lane;
        lane.id = static_cast<int> (info.id);
        lane.nameKey = info.nameKey;
        lane.descriptionKey = info.descriptionKey;
        lane.colourId = info.colourKey;
        lane.editStyle = static_cast<int> (info.editStyle);
        lane.listenKey = getLaneListenName (info.id);
        // The check for an empty name keeps a lane or kind without a listen name from counting as
        // heard while nothing is being listened to.
        lane.heard = listening.isNotEmpty() && listening == lane.listenKey;

        // Kinds without a spot kind ignore this list and keep a count of 0.
        const auto& spotsOfLane = info.id == LaneId::pauses ? pauseSpots : laneSpots;
        for (const auto kind : info.kinds)
        {
            LaneKind laneKind;
            laneKind.kind = kind;
            laneKind.enabled = static_cast<bool> (read (sources.getValue, getFixKindSwitch (kind)));
            laneKind.listenKey = getFixKindListenName (kind);
            laneKind.heard = listening.isNotEmpty() && listening == laneKind.listenKey;
            if (const auto spotKind = getFixKindInfo (kind).spotKind)
                laneKind.count = countOf (spotsOfLane, *spotKind);
            // A lane is on as soon as one of its kinds is on, and heard through its own name or
            // that of one of its kinds.
            lane.enabled = lane.enabled || laneKind.enabled;
            lane.heard = lane.heard || laneKind.heard;
            lane.kinds.push_back (laneKind);
        }

        switch (info.id)
        {
            case LaneId::noiseRoom:
                if (lane.enabled)
                    lane.valueText = noiseGainText (readFloat (sources.getValue, bq_params::noiseReverbGain));
                lane.edited = chunksFromPrevious ? previousEdited (info.id) : anyChunk (sources.chunks, &ChunkSource::hasNoiseRoomEdits);
                break;
            case LaneId::tone:
                lane.edited = chunksFromPrevious ? previousEdited (info.id) : anyChunk (sources.chunks, &ChunkSource::hasToneEdits);
                break;
            case LaneId::pauses:
                lane.spots = pauseSpots;
                lane.count = static_cast<int> (pauseSpots.size());
                lane.valueText = juce::String (*lane.count);
                lane.edited = anyEdited (pauseSpots) || pausesRemoved;
                lane.hasRemovedSpots = pausesRemoved;
                break;
            case LaneId::level:
                lane.valueText = levelValueText (sources.getValue, lane.enabled, sources.measuredIntegrated, sources.measuredLoudest);
                lane.edited = chunksFromPrevious ? previousEdited (info.id) : anyChunk (sources.chunks, &ChunkSource::hasRideEdits);
                break;
            case LaneId::spots:
                // This lane mixes several kinds, so it gets no total; the numbers are in the
                // counts of its kinds.
                lane.spots = laneSpots;
                lane.edited = anyEdited (laneSpots) || spotsRemoved;
                lane.hasRemovedSpots = spotsRemoved;
                break;
            case LaneId::mouthClicks:
                // Relies on the click times filled in above, whether copied or newly found.
                lane.count = static_cast<int> (model.mouthClickTimes.size());
                lane.valueText = juce::String (*lane.count);
                lane.edited = chunksFromPrevious ? previousEdited (info.id)
                                                 : anyChunk (sources.chunks, &ChunkSource::hasMouthNoiseEdits);
                break;
        }
        model.lanes.push_back (std::move (lane));
    }

    // One curve per fix.
    for (const auto& info : getFixKindInfos())
    {
        FixCurve curve;
        curve.kind = info.kind;
        switch (info.kind)
        {
            case FixKind::tone:
                curve.style = FixCurveStyle::detection;
                curve.segments = lowEndSegments;
                // Tone and pops are drawn from the same low-end segments, and each names the other
                // as sharing them.
                curve.sharedWith = { FixKind::pops };
                break;
            case FixKind::pops:
                curve.style = FixCurveStyle::detection;
                curve.segments = lowEndSegments;
                curve.sharedWith = { FixKind::tone };
                break;
            case FixKind::mouthClicks:
                curve.style = FixCurveStyle::detection;
                curve.segments = mouthClickSegments;
                break;
            case FixKind::level:
                curve.style = FixCurveStyle::ride;
                curve.segments = model.rideCurve;
                break;
            case FixKind::noiseRoom:
            case FixKind::pauses:
            case FixKind::breaths:
            case FixKind::sibilants:
            {
                curve.style = FixCurveStyle::bands;
                const auto spotKind = info.spotKind;
                // A fix without a spot kind, or without regions, keeps its place in the list with
                // no bands, so findFixCurve still finds it.
                if (! spotKind.has_value())
                    break;
                // Bands follow the spots: they are reused only when the spots they were made from
                // were reused. A non-null lane also proves that previous is non-null, which the
                // next line relies on.
                const auto* reusedLane = info.kind == FixKind::pauses ? previousPauses : previousSpots;
                const auto* previousCurve = reusedLane != nullptr ? previous->findFixCurve (info.kind) : nullptr;
                if (previousCurve != nullptr)
                    curve.bands = previousCurve->bands;
                else if (sources.regions != nullptr)
                    curve.bands = buildBands (info.kind == FixKind::pauses ? pauseSpots : laneSpots, *spotKind, sources.regions);
                break;
            }
        }
        model.fixCurves.push_back (std::move (curve));
    }
    return model;
}

// Gathers with chunks, because without a previous model there is nothing to take the curves from.
ViewModel buildViewModelFromModel (Analysable& analysable, AnalysisManager* manager)
{
    return buildViewModel (gatherModelSources (analysable, manager, true), nullptr, ModelChange::everything());
}

ViewModel buildViewModelFromSources (const ModelSources& sources)
{
    return buildViewModel (sources, nullptr, ModelChange::everything());
}

// A null previous is allowed and leads to a full build.
ViewModel updateViewModel (const ModelSources& sources, const ViewModel* previous, const ModelChange& change)
{
    return buildViewModel (sources, previous, change);
}

// Runs the normal build on default values without chunks or regions, so the lanes and their kinds
// match those of a real model, then removes what would look like a result.
ViewModel buildPlaceholderModel()
{
    ModelSources sources;
    for (const auto& info : getFixKindInfos())
        sources.offeredFixes.push_back (info.kind);
    sources.getValue = [] (const AnalysableParameter& parameter) { return parameter.getDefaultValue(); };

    auto model = buildViewModelFromSources (sources);
    model.chunkSpans.clear();
    // The build adds a curve for each fix even without data, so the list has to be emptied.
    model.fixCurves.clear();
    for (auto& lane : model.lanes)
    {
        lane.enabled = true;
        lane.valueText = {};
        // The pauses and mouth-clicks lanes would otherwise report 0 items, which reads as a
        // finished analysis that found nothing.
        lane.count.reset();
        lane.edited = false;
        lane.heard = false;
        for (auto& kind : lane.kinds)
        {
            kind.enabled = true;
            kind.heard = false;
        }
    }
    return model;
}
} // namespace bq_ui
