/*
 * Runs the whole processing chain for one chunk of audio on a thread of its own, started by the
 * constructor and used once. Most steps are thin adapters: they read their parameters from the
 * context, call the code that does the work and let it change the snapshot's buffer in place, so
 * each step hears the result of those before it. The sibilance detection and the low-end buffer
 * are members because an early step hands them to later ones. A cancel travels as an exception
 * from whichever step notices it up to run(), which then ends without calling the finished
 * callback.
 */
#include "AlgorithmicChunkProcessor.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/levelling/Levelling.h>
#include <Brisquel/processing/loudness/LoudnessHelpers.h>
#include <Brisquel/processing/preparation/ProcessingBufferPreparation.h>
#include <Brisquel/processing/sections/SectionGains.h>
#include <Brisquel/processing/sections/SectionRegionDetection.h>
#include <Brisquel/processing/sibilance/SibilanceRegionRebuild.h>
#include <Brisquel/processing/plosive/DetectionCache.h>
#include <Brisquel/processing/plosive/PlosiveGain.h>
#include <Brisquel/processing/steps/ListenAndOverlap.h>
#include <Brisquel/processing/steps/LowCutFromPitch.h>
#include <Brisquel/processing/steps/MouthNoiseStep.h>
#include <Brisquel/processing/steps/OutputPeakLimiter.h>
#include <Brisquel/processing/steps/RideCurve.h>

#include "SpectralCompressorReducer.h"

#include <qv_dsp/repair/SpectralClampRepair.h>

#include <qv_util/qv_util.h>

#include <qv_util/misc/ParallelFor.h>

AlgorithmicChunkProcessor::AlgorithmicChunkProcessor (std::shared_ptr<Snapshot> data,
                                                      std::function<void()> finished,
                                                      std::function<void (const juce::String&)> error)
    : juce::Thread ("AlgorithmicChunkProcessorThread"),
      analysisData (std::move (data)),
      onFinished (std::move (finished)),
      onError (std::move (error))
{
    // Without a snapshot no context is built; the thread still starts, processChunk() returns at
    // once and the finished callback is called as usual.
    if (analysisData != nullptr)
        context.emplace (*analysisData, [this] { return threadShouldExit(); }, onError);

    // The thread starts last, because run() may use the context and both callbacks immediately.
    startThread (juce::Thread::Priority::high);
}

AlgorithmicChunkProcessor::~AlgorithmicChunkProcessor()
{
    // A negative timeout waits for as long as the thread needs. It uses this object's members
    // until run() returns, so they must not be destroyed earlier; the checks between and inside
    // the steps keep the wait short.
    stopThread (-1);
}

void AlgorithmicChunkProcessor::run()
{
    try
    {
        processChunk();
    }
    catch (const CancelException&)
    {
        qv_util::logInfo ("AlgorithmicChunkProcessor: Analysis cancelled.");
        return;
    }

    // A cancel can also arrive after the last check in the chain, when nothing throws any more.
    // This test keeps such a run from being reported as finished.
    if (threadShouldExit())
        return;

    // The callback runs on this processing thread, not on the thread that created the object, and
    // has to be written for that.
    if (onFinished)
        onFinished();
    else
        qv_util::logWarning ("AlgorithmicChunkProcessor: No callback provided to signal processing finished.");
}

void AlgorithmicChunkProcessor::processChunk()
{
    if (! context.has_value())
        return;

    // The pops are found in the dry file alone, and no step before processPlosives() reads
    // what the search leaves in the snapshot: it runs beside them on a shared worker (the
    // parameters it depends on are read here, on this thread). Both end before the chain goes
    // on, also after a cancel; the search stops at the same signal.
    const auto searchPlosives = context->isPopsAudible() && analysisData->plosiveDetectionCache != nullptr;
    // Written inside the first task and read only after both tasks have ended, so it needs no
    // lock.
    bool regionsOnly = false;
    const auto stepsBeforePlosives = [this, &regionsOnly]
    {
        // The order carries data: the sibilance detection is made before the section regions and
        // the sibilance rebuild that take it, and fade times are updated once the regions are
        // settled.
        runSteps ({ &AlgorithmicChunkProcessor::clearLevelChanges, &AlgorithmicChunkProcessor::removeStaleDebugFiles,
                    &AlgorithmicChunkProcessor::prepareProcessingBuffer, &AlgorithmicChunkProcessor::runSibilanceDetection,
                    &AlgorithmicChunkProcessor::detectSectionRegions, &AlgorithmicChunkProcessor::rebuildSibilanceRegions,
                    &AlgorithmicChunkProcessor::updateSectionRegionFadeTimes });

        // A regions-only run keeps nothing of the audio: the steps below would be thrown away,
        // and the inference they rely on (pitch, isolation) was skipped on purpose.
        regionsOnly = analysisData->regionsOnly;
        if (regionsOnly)
            return;

        // The resonance reduction comes before the recovered low end is added, so it works on the
        // buffer without it. The loudness is updated after that addition but before the low cut.
        runSteps ({ &AlgorithmicChunkProcessor::resetLevelling, &AlgorithmicChunkProcessor::reduceLowendResonances,
                    &AlgorithmicChunkProcessor::addRecoveredLowEnd, &AlgorithmicChunkProcessor::updateLufsInfo,
                    &AlgorithmicChunkProcessor::applyLowcut });
    };

    // When no search runs, the snapshot's detection field is left as it is. If pops are not
    // audible, processPlosives() returns before reading it.
    if (searchPlosives)
        qv_util::parallelFor (2, 2, [&] (int task) { task == 0 ? stepsBeforePlosives() : detectPlosives(); });
    else
        stepsBeforePlosives();

    // A regions-only run ends normally here, so run() still reports it as finished.
    if (regionsOnly)
        return;

    // The tail of this list must keep its order. The listen reference decides what is heard, the
    // limiter then acts on exactly that, the edges are stored for the neighbouring chunks, and
    // only then are they blended. Storing after the crossfade would save edges that already
    // contain the neighbour's audio, and they would be blended a second time.
    runSteps ({ &AlgorithmicChunkProcessor::processPlosives, &AlgorithmicChunkProcessor::processRide,
                &AlgorithmicChunkProcessor::processSections, &AlgorithmicChunkProcessor::processMouthNoise,
                &AlgorithmicChunkProcessor::processLevelling, &AlgorithmicChunkProcessor::applyRideUserEdits,
                &AlgorithmicChunkProcessor::applyListenReference, &AlgorithmicChunkProcessor::limitOutputPeaks,
                &AlgorithmicChunkProcessor::updateOverlapData, &AlgorithmicChunkProcessor::crossfadeOverlaps });
}

void AlgorithmicChunkProcessor::runSteps (std::initializer_list<void (AlgorithmicChunkProcessor::*)()> steps)
{
    // A document's end waits for this thread: it must not wait for the rest of a chain whose
    // result is thrown away.
    for (const auto step : steps)
    {
        // The check comes before each step, not during it, so a step that takes long has to call
        // checkForCancellation() itself or be given a callback that does.
        checkForCancellation();
        (this->*step)();
    }
}

std::function<juce::var (const AnalysableParameter&)> AlgorithmicChunkProcessor::getParameterGetter() const
{
    if (context.has_value())
        return context->getParameterGetter();
    // Callers get a usable function even without a snapshot: each parameter is then looked up in
    // an invalid tree instead of the snapshot's settings.
    return [] (const AnalysableParameter& parameter) { return Analysable::getParameterValue (juce::ValueTree(), parameter); };
}

juce::int64 AlgorithmicChunkProcessor::getSliceLength (double sampleRate) noexcept
{
    return ChunkContext::getSliceLength (sampleRate);
}

void AlgorithmicChunkProcessor::checkForCancellation() const
{
    if (threadShouldExit())
        throw CancelException();
}

void AlgorithmicChunkProcessor::reportError (const juce::String& message) const
{
    if (context.has_value())
    {
        context->reportError (message);
        // Returning here keeps the fallback below from reporting the same message again, as the
        // context was given the same error callback.
        return;
    }
    qv_util::logError (message);
    if (onError)
        onError (message);
}

//==============================================================================
void AlgorithmicChunkProcessor::clearLevelChanges()
{
    // Emptied at the very start, before any step reports a level change, so that values of an
    // earlier run do not mix with those of this one.
    analysisData->cache.levelChangeDb.clear();
}

void AlgorithmicChunkProcessor::removeStaleDebugFiles()
{
    const auto& folder = analysisData->analysisFolder;
    if (! folder.isDirectory())
        return;

    // The name carries the chunk's start in whole milliseconds: a start of 12.3456 s gives
    // "chunk12346_before_*". The text right after the number keeps chunk 12 from also matching the
    // files of chunk 123. Subfolders are not searched.
    const auto pattern = "chunk" + juce::String (juce::roundToInt (analysisData->range.getStart() * 1000.0)) + "_before_*";
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, pattern, juce::File::findFiles))
        entry.getFile().deleteFile();
}

void AlgorithmicChunkProcessor::prepareProcessingBuffer()
{
    ::prepareProcessingBuffer (*context, lowEndBuffer);
}

void AlgorithmicChunkProcessor::runSibilanceDetection()
{
    ::runSibilanceDetection (*context, sibilanceDetection);
}

void AlgorithmicChunkProcessor::detectSectionRegions()
{
    ::detectSectionRegions (*context, sibilanceDetection);
}

void AlgorithmicChunkProcessor::rebuildSibilanceRegions()
{
    const auto& cache = analysisData->cache;
    // A rebuild needs an explicit request, existing labels and a detection to work from, which is
    // dereferenced below. It is skipped while the regions are still marked as needing detection.
    if (cache.sibilanceRebuildRequested && ! cache.needsRegionDetection && cache.inferenceLabels != nullptr && sibilanceDetection.has_value())
        ::rebuildSibilanceRegions (*context, *sibilanceDetection);
}

void AlgorithmicChunkProcessor::updateSectionRegionFadeTimes()
{
    ::updateSectionRegionFadeTimes (*context);
}

void AlgorithmicChunkProcessor::resetLevelling()
{
    ::resetLevelling (*context);
}

void AlgorithmicChunkProcessor::addRecoveredLowEnd()
{
    ::addRecoveredLowEnd (*context, lowEndBuffer);
}

void AlgorithmicChunkProcessor::updateLufsInfo()
{
    ::updateLufsInfo (*context);
}

void AlgorithmicChunkProcessor::processSections()
{
    // The three work one after another on the same context, so the gate meets audio the breath
    // section has already treated, and sibilance comes last with the detection made early in the
    // chain.
    processBreathSection (*context);
    processGateSection (*context);
    processSibilanceSection (*context, sibilanceDetection);
}

void AlgorithmicChunkProcessor::processLevelling()
{
    ::processLevelling (*context);
}



//==============================================================================
namespace
{
/** Slice levels of a buffer over the chunk's Dynamics regions, as the ride and low-end steps ask. */
auto dynamicsSliceLevels (ChunkContext& context)
{
    // The context is held by reference, so the returned function must not outlive it. The steps
    // below use it only within their own call.
    return [&context] (const juce::AudioBuffer<float>& audio, juce::int64 sliceLength, qv_dsp::LoudnessType type,
                       std::optional<float> fallbackDb)
    {
        // The helper only reads the block.
        juce::dsp::AudioBlock<float> block (const_cast<juce::AudioBuffer<float>&> (audio));
        return getLoudnessSlicesDb (context, block, sliceLength, &bq_sections::dynamics, type, fallbackDb);
    };
}

RideCurve::Settings rideSettings (const ChunkContext& context)
{
    RideCurve::Settings settings;
    settings.noiseFloorAuto = context.getParameter (bq_params::rideNoiseFloorMode).toString() == "Auto";
    settings.noiseFloorDb = context.getFloat (bq_params::rideNoiseFloor);
    settings.speed = context.getFloat (bq_params::rideSpeed);
    settings.gaussianSigma = context.getFloat (bq_params::rideGaussianFilterSigma);
    settings.smoothing = context.getFloat (bq_params::rideSmoothing);
    settings.catchPeaks = context.getFloat (bq_params::catchPeaks);
    // The proportion places the value within the parameter's range as 0 to 1. Clipping comes first
    // because the conversion expects a value inside the range; with an unskewed range of 0 to 20,
    // a 5 would give 0.25 and a 30 would be clipped to 20 and give 1. If the parameter has no
    // float definition, the field keeps its default.
    if (const auto definition = bq_params::catchPeaks.asFloat())
        settings.catchPeaksProportion = juce::jlimit (0.0f, 1.0f, definition->range.convertTo0to1 (
                                                                      definition->range.getRange().clipValue (settings.catchPeaks)));
    settings.catchPeaksKernelLength = context.getFloat (bq_params::catchPeaksKernelLength);
    settings.catchPeaksKernelSigma = context.getFloat (bq_params::catchPeaksKernelSigma);
    return settings;
}
} // namespace

void AlgorithmicChunkProcessor::detectPlosives()
{
    auto& data = *analysisData;
    // The result is looked up by file, full range and range without overlap. This may run beside
    // the first steps of the chain, so it must touch nothing in the snapshot but the plosive
    // fields.
    auto detection = data.plosiveDetectionCache->getOrDetect (data.dryFile.getFullPathName(), data.range, data.rangeWithoutOverlap,
                                                               [this] { return threadShouldExit(); },
                                                               [dry = data.getDryAudioFile()] { return dry.createReader(); });
    // A search that was stopped early must not reach the snapshot, hence the check before anything
    // is stored.
    checkForCancellation();

    // Detections are shared with the cache and never changed; the snapshot's field is not const.
    data.plosiveDetection = std::const_pointer_cast<plosive::BlockDetection> (detection);
    // The field has been assigned by now even when there is no result, so a detection from an
    // earlier run does not survive; the region lists stay unchanged.
    if (detection == nullptr)
        return;

    // Only pops that start inside the chunk's own range count; its neighbours report the rest.
    const auto detected = plosive::regionListFromDetection (detection->detection, data.lengthInSeconds, detection->startFrame,
                                                            data.rangeWithoutOverlap);
    plosive::addDetectedPlosives (data.plosiveRegions, data.plosiveDetectedRanges, detected, data.rangeWithoutOverlap,
                                  data.lengthInSeconds);
}

void AlgorithmicChunkProcessor::reduceLowendResonances()
{
    if (! context->isLowendAudible())
        return;

    LowendResonanceReduction::Settings settings;
    settings.reduction = context->getFloat (bq_params::lowendResonanceReduction);
    // At zero there is nothing to reduce, so the remaining parameters are not read and no reducer
    // is created.
    if (settings.reduction == 0.0f)
        return;
    settings.cutoffHz = context->getFloat (bq_params::lowendCutoffFrequency);
    settings.thresholdRatio = context->getFloat (bq_params::lowendThresholdRatio);
    settings.thresholdAddDb = context->getFloat (bq_params::lowendSpectralThresholdAdd);
    settings.thresholdSlope = context->getFloat (bq_params::lowendThresholdSlope);
    settings.thresholdCurvature = context->getFloat (bq_params::lowendThresholdCurvature);

    // The step checks between its blocks; the low band's filter and slice levels before them
    // are checked around here.
    const auto sliceLevels = [this, levels = dynamicsSliceLevels (*context)] (const juce::AudioBuffer<float>& audio, juce::int64 sliceLength,
                                                                           qv_dsp::LoudnessType type, std::optional<float> fallbackDb)
    {
        checkForCancellation();
        auto result = levels (audio, sliceLength, type, fallbackDb);
        checkForCancellation();
        return result;
    };

    auto& buffer = analysisData->buffer;
    SpectralCompressorReducer reducer;
    // The strength curve is requested for the buffer's full length, one value range matching the
    // audio being changed. The two callbacks let the step cancel between its blocks and report the
    // level before and after.
    LowendResonanceReduction::apply (buffer, analysisData->sampleRate, settings, reducer, sliceLevels,
                                     getStrengthCurve (*context, buffer.getNumSamples()), [this] { checkForCancellation(); },
                                     [this] (const auto& before, const auto& after) { context->recordLevelChange (before, after); });
}

void AlgorithmicChunkProcessor::applyLowcut()
{
    if (! context->isLowendAudible())
        return;

    const auto mode = context->getParameter (bq_params::lowcutMode).toString();
    if (mode == "Off")
        return;

    LowCutFromPitch::Settings settings;
    // A mode text that is not recognised is passed on as unknown rather than treated as "Off",
    // which leaves the decision to the step.
    settings.mode = mode == "Pitch-based" ? LowCutFromPitch::Mode::pitchBased
                    : mode == "Custom"    ? LowCutFromPitch::Mode::custom
                                          : LowCutFromPitch::Mode::unknown;
    settings.pitchRatio = context->getFloat (bq_params::lowcutPitchRatio);
    settings.minCutoffHz = context->getFloat (bq_params::pitchMinCutoffFreq);
    settings.customHz = context->getFloat (bq_params::lowcutCustomFreq);
    settings.glideMs = context->getFloat (bq_params::lowcutDynFreqSpeed);

    // The pitch values come from the cache, and the section test limits the question to the
    // Dynamics regions. Errors go straight to the callback given to the constructor.
    LowCutFromPitch::apply (analysisData->buffer, analysisData->sampleRate, settings, analysisData->cache.pitchValues,
                            [this] (juce::Range<double> range) { return context->containedInSection (range, &bq_sections::dynamics); },
                            onError, [this] (const auto& before, const auto& after) { context->recordLevelChange (before, after); },
                            [this] { checkForCancellation(); });
}

void AlgorithmicChunkProcessor::processPlosives()
{
    if (! context->isPopsAudible())
        return;

    auto& data = *analysisData;
    // The local pointer shares ownership and is const, so the detection stays alive during the
    // call and cannot be altered through it; the cache may be handing the same object to other
    // chunks.
    const std::shared_ptr<const plosive::BlockDetection> detection = data.plosiveDetection;
    plosive::processPlosiveGain (data.buffer, data.sampleRate, data.range.getStart(), detection, data.plosiveRegions,
                                 context->getFloat (bq_params::plosiveAmount),
                                 static_cast<double> (context->getParameter (bq_params::plosiveSub)),
                                 [this] (const auto& before, const auto& after) { context->recordLevelChange (before, after); });
}

void AlgorithmicChunkProcessor::processRide()
{
    // Audibility is passed on instead of ending the step early, so the curve in the cache is
    // renewed in either case. applyRideUserEdits() reads that curve later.
    const bool audible = context->isSectionAudible (bq_sections::dynamics);
    analysisData->cache.rideCurveDb = RideCurve::process (analysisData->buffer, analysisData->sampleRate, rideSettings (*context),
                                                          dynamicsSliceLevels (*context), audible,
                                                          [this] (const juce::String& message) { reportError (message); },
                                                          [this] { checkForCancellation(); });
}

void AlgorithmicChunkProcessor::processMouthNoise()
{
    if (! context->isSectionAudible (bq_sections::mouthNoise))
        return;

    MouthNoiseStep::Settings settings;
    settings.strength = context->getFloat (bq_params::mouthNoiseStrength);
    settings.thresholdOffsetDb = context->getFloat (bq_params::mouthNoiseThresholdOffsetDb);
    settings.detectionLoHz = context->getFloat (bq_params::mouthNoiseDetectionLoHz);
    settings.repairMultiplier = context->getFloat (bq_params::mouthNoiseRepairMultiplier);
    settings.rampLoHz = context->getFloat (bq_params::mouthNoiseRampLoHz);
    settings.rampHiHz = context->getFloat (bq_params::mouthNoiseRampHiHz);

    MouthNoiseStep::Repair repair;
    // Adapts the repair library to the step's own settings type, so the step does not depend on
    // the library's parameters.
    repair.repair = [this] (const juce::AudioBuffer<float>& input, double rate, const MouthNoiseStep::RepairSettings& s)
    {
        qv_dsp::SpectralClampParams params;
        params.sensitivity = s.sensitivity;
        params.sensitivityCurve = s.perSampleSensitivity;
        params.thresholdOffsetDb = s.thresholdOffsetDb;
        params.detectionLoHz = s.detectionLoHz;
        params.repairMultiplier = s.repairMultiplier;
        params.rampLoHz = s.rampLoHz;
        params.rampHiHz = s.rampHiHz;
        auto repaired = qv_dsp::spectralClampRepair (input, rate, params, [this] { return threadShouldExit(); });
        // The repair is told to stop on a cancel and may then return unfinished audio. Throwing
        // here keeps that audio from being handed back to the step.
        checkForCancellation();
        return std::move (repaired.audio);
    };
    repair.sensitivity = [] (double percent) { return qv_dsp::mouthNoiseSensitivityFromPercent (percent); };

    const auto rate = analysisData->sampleRate;
    const auto floorDb = context->getFloat (bq_params::waveformViewDbRangeStart);
    // The level comparison captures the rate and the lower end of the waveform view by value, so
    // the change curve is measured in slices of the same length and with the same floor
    // throughout.
    MouthNoiseStep::process (analysisData->buffer, rate, settings, analysisData->cache.mouthNoiseStrengthEdits, repair,
                             [rate, floorDb] (const auto& before, const auto& after)
                             { return ChunkContext::computeSliceLevelChangeDb (before, after, ChunkContext::getSliceLength (rate), rate, floorDb); },
                             analysisData->cache.mouthNoiseChangeDb);
}

void AlgorithmicChunkProcessor::applyRideUserEdits()
{
    // The user's edits are applied after levelling, so levelling does not measure them and cannot
    // work against them.
    const bool audible = context->isSectionAudible (bq_sections::dynamics);
    auto& cache = analysisData->cache;
    RideCurve::applyUserEdits (cache.rideUserEditsDb, cache.rideCurveDb, analysisData->buffer, analysisData->sampleRate, audible);
}

void AlgorithmicChunkProcessor::applyListenReference()
{
    const auto listen = context->getListenMode();
    if (! listen.active)
        return;

    const bool mouthNoiseAudible = context->isSectionAudible (bq_sections::mouthNoise);
    qv_util::PagedAudioBuffer dry;
    // Only a difference needs the dry audio, so it is not loaded for "Level", where the flag
    // passed below tells the step not to use it. The bias is removed from this copy before the
    // comparison, so it does not enter the difference through the dry side.
    if (listen.hearDifference)
    {
        dry = analysisData->getDryAudio();
        removeSubAudioBias (*dry, analysisData->sampleRate);
    }
    ListenAndOverlap::applyListenReference (analysisData->buffer, *dry, listen.active, listen.hearDifference, mouthNoiseAudible,
                                            analysisData->cache.mouthNoiseChangeDb);
}

void AlgorithmicChunkProcessor::limitOutputPeaks()
{
    // Before the overlaps are stored: the crossfade of two limited edges stays limited.
    auto& buffer = analysisData->buffer;
    // A new limiter for each run carries no state over from another chunk. Being placed after the
    // listen reference, it also limits the difference signal.
    OutputPeakLimiter limiter;
    limiter.prepare (analysisData->sampleRate, buffer.getNumSamples());

    if (const int lowered = limiter.process (buffer); lowered > 0)
        qv_util::logInfo ("AlgorithmicChunkProcessor::limitOutputPeaks - lowered " + juce::String (lowered)
                          + " samples that would have passed the ceiling");
}

void AlgorithmicChunkProcessor::updateOverlapData()
{
    checkForCancellation();

    auto& data = *analysisData;
    auto store = [&data] (AnalysisOverlapData& overlap, bool atStart)
    {
        // An overlap from sample 96000 to 100800 gives 4800 samples, taken from the start or the
        // end of the buffer as the flag says. A side with an empty range stores nothing.
        const auto n = overlap.endSample - overlap.startSample;
        if (n > 0)
            overlap.setContent (ListenAndOverlap::overlapContent (data.buffer, n, atStart), data.sampleRate);
    };
    store (data.cache.headOverlap, true);
    store (data.cache.tailOverlap, false);
}

void AlgorithmicChunkProcessor::crossfadeOverlaps()
{
    auto& data = *analysisData;
    auto fade = [&data] (const AnalysisOverlapData& from, const AnalysisOverlapData& to, bool atStart)
    {
        // A side without a neighbour has an empty range; its files need not be read.
        if (! (to.startSample < from.endSample && from.startSample < to.endSample))
            return;
        // Both contents are kept in local variables because the crossfade receives only plain
        // pointers to them.
        const auto a = from.getContent();
        const auto b = to.getContent();
        ListenAndOverlap::crossfadeOverlap (data.buffer, from.getRange(), a.get(), to.getRange(), b.get(), atStart);
    };
    // The first argument is the earlier chunk and the second the later one, at both edges. Two
    // neighbours therefore blend the same pair in the same direction, which is what makes their
    // shared edge match.
    fade (data.previousTailOverlap, data.cache.headOverlap, true);
    fade (data.cache.tailOverlap, data.nextHeadOverlap, false);
}
