#include "AlgorithmicChunkProcessor.h"

#include <Brisquel/analysis/model/Analysable.h>

#include <qv_util/qv_util.h>

AlgorithmicChunkProcessor::AlgorithmicChunkProcessor (std::shared_ptr<Snapshot> data,
                                                      std::function<void()> finished,
                                                      std::function<void (const juce::String&)> error)
    : juce::Thread ("AlgorithmicChunkProcessorThread"),
      analysisData (std::move (data)),
      onFinished (std::move (finished)),
      onError (std::move (error))
{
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
    if (analysisData == nullptr)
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
    auto parameters = analysisData != nullptr ? analysisData->parameters : juce::ValueTree();
    return [parameters] (const AnalysableParameter& parameter) { return Analysable::getParameterValue (parameters, parameter); };
}

juce::int64 AlgorithmicChunkProcessor::getSliceLength (double sampleRate) noexcept
{
    return static_cast<juce::int64> (sampleRate * static_cast<double> (0.01f));
}

void AlgorithmicChunkProcessor::checkForCancellation() const
{
    if (threadShouldExit())
        throw CancelException();
}

void AlgorithmicChunkProcessor::reportError (const juce::String& message) const
{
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
    auto& buffer = analysisData->buffer;

    // The snapshot sizes the buffer without filling it: nothing of what it held before may
    // reach the processed file, so it starts silent.
    buffer.clear();

    // Until the source is built from the inference results, the chunk's dry audio is the
    // processing source.
    const auto dry = analysisData->getDryAudio();
    if (dry.getNumChannels() == 0 || dry.getNumSamples() == 0 || buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
    {
        reportError ("Analyser::copyBufferToProcessing() - No samples or channels to copy");
        return;
    }

    const int samples = juce::jmin (dry.getNumSamples(), buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, dry, juce::jmin (c, dry.getNumChannels() - 1), 0, samples);
}

void AlgorithmicChunkProcessor::updateOverlapData()
{
    checkForCancellation();
}
