/*
 * Collects what a view model is built from: parameter values, region lists, loudness figures and,
 * on request, one entry per analysis chunk. Values that apply to the whole file are read first,
 * and a caller that needs no chunks gets the result at that point. For each chunk the curves are
 * copied out, the edits are combined with their base values, and a status is derived from the
 * copied data and the scheduler's state.
 */
#include "ViewModelBuild.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/levelling/Levelling.h>

#include <cmath>

namespace bq_ui
{
namespace
{
// NaN has to be caught by the finite check, since it would pass the comparison with the sentinel.
std::optional<float> measured (float value)
{
    // The meter's "no value" is a finite sentinel far below any real loudness.
    if (! std::isfinite (value) || value <= qv_dsp::LoudnessMeter::noValue)
        return std::nullopt;
    return value;
}

std::vector<float> toVector (const juce::Array<float>& values)
{
    return { values.begin(), values.end() };
}

// The order of the tests sets the priority: a chunk that already has a ride curve but is queued
// again shows as queued, not analysed. The failure flag only matters for a chunk with neither a
// ride curve nor processed audio.
ChunkStatus statusOf (const std::shared_ptr<AnalysableChunk>& chunk, const ChunkSource& source, bool processedAudio,
                      const std::optional<AnalysisManager::State>& state, bool analysisFailed)
{
    if (state.has_value() && (chunk == state->chunkInInference || chunk == state->chunkInAlgorithmicProcessing))
        return ChunkStatus::analysing;
    if (state.has_value() && state->queue.contains (chunk))
        return ChunkStatus::queued;
    if (! source.ride.empty() || processedAudio)
        return ChunkStatus::analysed;
    return analysisFailed ? ChunkStatus::failed : ChunkStatus::pending;
}
} // namespace

ModelSources gatherModelSources (Analysable& analysable, AnalysisManager* manager, bool withChunks)
{
    ModelSources sources;

    // A snapshot: later parameter changes do not reach a model being built.
    const auto parameters = Analysable::copyParameterState (analysable.getParameterState());
    sources.getValue = [parameters] (const AnalysableParameter& parameter) { return Analysable::getParameterValue (parameters, parameter); };

    sources.lengthSeconds = analysable.getLengthInSeconds();
    // The region lists are pointed to, not copied, so the sources must not be used after the
    // analysable's lists are gone.
    sources.regions = &analysable.getEditedRegions (SectionRegionLane::Main);
    sources.plosiveRegions = &analysable.getEditedRegions (SectionRegionLane::Plosive);
    sources.detectedRegions = &analysable.getDetectedRegions (SectionRegionLane::Main);
    sources.detectedPlosiveRegions = &analysable.getDetectedRegions (SectionRegionLane::Plosive);
    sources.sibilanceMethod = analysable.getSibilanceDetectionMethod();

    const auto lufs = analysable.getLufsInfo();
    const auto target = analysable.getLevellingTarget();
    sources.levellingTarget = resolveLevellingTarget (target.mode, target.customIntegratedLufs, target.customMaxShortTermLufs,
                                                      lufs.value_or (qv_dsp::LufsInfo()));
    sources.levellingOffsetDb = analysable.getLevellingOffsetDb();
    if (lufs.has_value())
    {
        sources.measuredIntegrated = measured (lufs->integratedLoudness);
        sources.measuredLoudest = measured (lufs->maxShortTermLoudness);
    }

    if (! withChunks)
        return sources;

    // Read once before the loop, so all chunks are judged against the same scheduler state.
    // Without a manager no chunk can show as analysing or queued.
    std::optional<AnalysisManager::State> state;
    if (manager != nullptr)
        state = manager->getState();

    const auto step = frameStepSeconds (analysable.getFileSampleRate());
    const auto noiseGain = static_cast<float> (static_cast<double> (analysable.getParameterValue (bq_params::noiseReverbGain)));
    // One flag for the whole analysable: when set, each chunk that has no results and is not
    // waiting or running shows as failed.
    const auto failed = analysable.inferenceFailed.load();

    for (const auto& chunk : analysable.getChunks())
    {
        if (chunk == nullptr)
            continue;

        ChunkSource source;
        const auto own = chunk->getTimeRange (false);
        source.start = own.getStart();
        source.end = own.getEnd();
        source.curveStart = chunk->getTimeRange (true).getStart();
        source.step = step;
        source.ride = toVector (chunk->getRideDisplayCurve());
        source.mouthNoise = toVector (chunk->getStrengthDisplayCurve());
        source.hasRideEdits = chunk->hasRideUserEdits();
        source.hasMouthNoiseEdits = chunk->hasStrengthUserEdits();
        source.hasNoiseRoomEdits = chunk->hasCurveEdits (0);
        source.hasToneEdits = chunk->hasCurveEdits (1);
        source.levelOffsetDb = chunk->getLevellingOffsetDb();

        // Carries the one fact statusOf() needs from the cache out of the locked scope below.
        bool processedAudio = false;
        {
            // The cache is held only for this scope, so everything needed from it is copied before
            // the closing brace.
            const auto cache = chunk->lockAnalysisCache();
            source.lowEnd = toVector (cache->levelChangeDb);
            source.mouthClick = toVector (cache->mouthNoiseChangeDb);
            // The ride curve sets the length of both combined curves. An edit array may be
            // shorter, and its missing entries count as 0, which leaves the base value.
            const auto n = static_cast<size_t> (cache->rideCurveDb.size());
            source.noiseRoom.resize (n);
            source.tone.resize (n);
            for (size_t i = 0; i < n; ++i)
            {
                const auto index = static_cast<int> (i);
                const auto noise = index < cache->noiseGainEditsDb.size() ? cache->noiseGainEditsDb.getUnchecked (index) : 0.0f;
                const auto tone = index < cache->strengthEdits.size() ? cache->strengthEdits.getUnchecked (index) : 0.0f;
                // The edit is relative to the noise parameter: an edit of -5 dB on a gain of -20
                // dB gives -25 dB, and sums outside -60 to 0 dB are clamped.
                source.noiseRoom[i] = juce::jlimit (-60.0f, 0.0f, noise + noiseGain);
                // Edits are offsets from 100, so 30 gives 130 and no edit gives 100.
                source.tone[i] = juce::jlimit (0.0f, 200.0f, tone + 100.0f);
            }
            processedAudio = cache->processedPeaks != nullptr;
        }

        // Must come before the move below, as it looks at the ride curve in source.
        source.status = statusOf (chunk, source, processedAudio, state, failed);
        sources.chunks.push_back (std::move (source));
    }
    return sources;
}
} // namespace bq_ui
