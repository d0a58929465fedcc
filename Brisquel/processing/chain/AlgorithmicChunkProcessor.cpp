#include "AlgorithmicChunkProcessor.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/levelling/Levelling.h>
#include <Brisquel/processing/loudness/LoudnessHelpers.h>
#include <Brisquel/processing/preparation/ProcessingBufferPreparation.h>
#include <Brisquel/processing/sections/SectionGains.h>
#include <Brisquel/processing/sections/SectionRegionDetection.h>
#include <Brisquel/processing/sibilance/SibilanceRegionRebuild.h>

#include <qv_util/qv_util.h>

AlgorithmicChunkProcessor::AlgorithmicChunkProcessor (std::shared_ptr<Snapshot> data,
                                                      std::function<void()> finished,
                                                      std::function<void (const juce::String&)> error)
    : juce::Thread ("AlgorithmicChunkProcessorThread"),
      analysisData (std::move (data)),
      onFinished (std::move (finished)),
      onError (std::move (error))
{
    if (analysisData != nullptr)
        context.emplace (*analysisData, [this] { return threadShouldExit(); }, onError);

    startThread (juce::Thread::Priority::high);
}

AlgorithmicChunkProcessor::~AlgorithmicChunkProcessor()
{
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

    if (threadShouldExit())
        return;

    if (onFinished)
        onFinished();
    else
        qv_util::logWarning ("AlgorithmicChunkProcessor: No callback provided to signal processing finished.");
}

void AlgorithmicChunkProcessor::processChunk()
{
    if (! context.has_value())
        return;

    clearLevelChanges();
    removeStaleDebugFiles();
    prepareProcessingBuffer();
    runSibilanceDetection();
    detectSectionRegions();
    rebuildSibilanceRegions();
    updateSectionRegionFadeTimes();
    detectPlosives();
    resetLevelling();
    reduceLowendResonances();
    addRecoveredLowEnd();
    updateLufsInfo();
    applyLowcut();
    processPlosives();
    processRide();
    processSections();
    processMouthNoise();
    processLevelling();
    applyRideUserEdits();
    applyListenReference();
    updateOverlapData();
    checkForCancellation(); // 22
    crossfadeOverlaps();
}

std::function<juce::var (const AnalysableParameter&)> AlgorithmicChunkProcessor::getParameterGetter() const
{
    if (context.has_value())
        return context->getParameterGetter();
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
        return;
    }
    qv_util::logError (message);
    if (onError)
        onError (message);
}

//==============================================================================
void AlgorithmicChunkProcessor::clearLevelChanges()
{
    analysisData->cache.levelChangeDb.clear();
}

void AlgorithmicChunkProcessor::removeStaleDebugFiles()
{
    const auto& folder = analysisData->analysisFolder;
    if (! folder.isDirectory())
        return;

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
    processBreathSection (*context);
    processGateSection (*context);
    processSibilanceSection (*context, sibilanceDetection);
}

void AlgorithmicChunkProcessor::processLevelling()
{
    ::processLevelling (*context);
}

void AlgorithmicChunkProcessor::updateOverlapData()
{
    checkForCancellation();
}
