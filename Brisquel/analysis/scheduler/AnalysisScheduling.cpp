#include "AnalysisManager.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/chain/AlgorithmicChunkProcessor.h>

#include <qv_dsp/files/WavAudioFormatWriter.h>
#include <qv_instrumentation/client/MixpanelTracker.h>
#include <qv_util/misc/GuardedCall.h>
#include <qv_util/qv_util.h>

#include <cmath>

namespace
{
constexpr int ticksPerSecond = 5;
constexpr double heartbeatIntervalMs = 30000.0;
constexpr float zeroGainToleranceDb = -0.0001f;

double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

juce::String firstSample (const AnalysableChunk& chunk)
{
    return juce::String (chunk.getSampleRange (true).getStart());
}
} // namespace

//==============================================================================
AnalysisManager::AnalysisManager()
    : AnalysisManager (InferenceChunkProcessor::Options {})
{
}

AnalysisManager::AnalysisManager (InferenceChunkProcessor::Options inferenceOptions)
    : PluginModelObject (nullptr),
      inferenceClient (std::make_unique<InferenceChunkProcessor> (std::move (inferenceOptions)))
{
    // Made here, once the weak-reference master (the last member) exists.
    selfReference = this;
    startTimerHz (ticksPerSecond);
}

AnalysisManager::~AnalysisManager()
{
    // Completions still on their way find no manager from here on.
    masterReference.clear();
    alive->store (false);
    stopTimer();

    // The processors' threads are joined outside the lock: a step that ends meanwhile may
    // drop the last hold on an analysis, whose end asks this manager (under the lock) to
    // take its chunks out of the queue.
    std::unique_ptr<AlgorithmicChunkProcessor> processor;
    std::vector<std::unique_ptr<AlgorithmicChunkProcessor>> stopping;
    {
        const juce::ScopedLock sl (lock);
        processor = std::move (algorithmicProcessor);
        stopping = std::move (stoppingProcessors);
    }

    // Every thread is told first, so that they wind down side by side, not one after another.
    const auto tellToEnd = [] (juce::Thread* thread)
    {
        if (thread != nullptr)
        {
            thread->signalThreadShouldExit();
            thread->notify();
        }
    };
    tellToEnd (processor.get());
    for (auto& p : stopping)
        tellToEnd (p.get());
    tellToEnd (inferenceClient.get());

    processor.reset();
    stopping.clear();

    inferenceClient.reset();

    const juce::ScopedLock sl (lock);
    chunkInAlgorithmicProcessing.reset();
    chunkInInference.reset();
    chunkSentAhead.reset();
    queue.clear();
    pending.clear();
}

//==============================================================================
void AnalysisManager::setErrorText (const juce::String& text)
{
    const juce::ScopedLock sl (errorTextLock);
    errorText = text;
}

juce::String AnalysisManager::getErrorText() const
{
    const juce::ScopedLock sl (errorTextLock);
    return errorText;
}

//==============================================================================
void AnalysisManager::timerCallback()
{
    qv_util::runGuarded ("AnalysisManager::timerCallback", [this] { tick(); });
}

void AnalysisManager::tick()
{
    const juce::ScopedLock sl (lock);

    reapStoppedProcessors();
    handleCancellationsAndFailures();

    // Work first: a heartbeat asked for before it would keep the client busy, and the first
    // chunk would wait for the next tick.
    startWaitingWork();

    const auto nowMs = juce::Time::getMillisecondCounterHiRes();
    if (! inferenceClient->isBusy() && (lastHeartbeatMs == 0.0 || nowMs - lastHeartbeatMs >= heartbeatIntervalMs))
    {
        lastHeartbeatMs = nowMs;
        inferenceClient->requestHeartbeat();
    }
}

void AnalysisManager::startWaitingWork()
{
    const juce::ScopedLock sl (lock);
    queue.removeAllInstancesOf (std::shared_ptr<AnalysableChunk>());

    if (! queue.isEmpty() && suspensionCount == 0)
    {
        startInferenceIfRequired();
        startAlgorithmicProcessingIfRequired();
    }

    // Every finished stage comes through here: the estimate must not keep a chunk as pending
    // until the next tick, or a finished analysis reads as still running.
    refreshPendingWork();
}

void AnalysisManager::handleCancellationsAndFailures()
{
    const juce::ScopedLock sl (lock);

    // Inference runs end in their completions, failures and cancellations too.
    if (cancelAlgorithmicProcessing)
    {
        estimator.finishStage (1, false, nowSeconds());
        clearAlgorithmicProcessing();
        notifyStateChange (false);
    }
}

void AnalysisManager::promoteChunkSentAhead()
{
    if (chunkSentAhead == nullptr || chunkInInference != nullptr)
        return;

    chunkInInference = std::move (chunkSentAhead);
    runInInference = std::exchange (runSentAhead, 0);
    inferenceCancelled = std::exchange (sentAheadCancelled, false);
    estimator.startStage (0, chunkInInference->getTimeRange (true).getLength(), nowSeconds(), chunkInInference.get());
}

void AnalysisManager::markAnalysisFailed (const std::shared_ptr<Analysable>& analysable, const juce::String& shownError)
{
    analysable->inferenceFailed = true;
    setErrorText (shownError);
    userErrorText = getErrorText();

    failedAnalysables.erase (std::remove_if (failedAnalysables.begin(), failedAnalysables.end(),
                                             [] (const std::weak_ptr<Analysable>& a) { return a.expired(); }),
                             failedAnalysables.end());
    failedAnalysables.push_back (analysable);

    for (int i = queue.size(); --i >= 0;)
        if (auto& chunk = queue.getReference (i); chunk != nullptr && chunk->getAnalysable() == analysable)
            queue.remove (i);
}

namespace
{
// The pitch step's first frame needs 257 samples at 16 kHz (its reflected padding fills 1024):
// a clip of less than about 16 ms has no pitch to find, and asking would fail its analysis.
bool isLongEnoughForPitch (const AnalysableChunk& chunk, double sampleRate)
{
    constexpr double pitchRate = 16000.0;
    constexpr int samplesForOneFrame = 257;
    const auto length = (double) chunk.getSampleRange (true).getLength();
    return sampleRate > 0.0 && std::floor (length * pitchRate / sampleRate) >= samplesForOneFrame;
}

/** The inference a chunk still needs, from its cache and parameter values: those of the chunk
    itself, or those of a snapshot its processing took. */
juce::Array<InferenceStep> requiredInferenceSteps (const ChunkAnalysisCache& cache, const juce::ValueTree& parameters,
                                                   bool regionsOnly, bool longEnoughForPitch)
{
    juce::Array<InferenceStep> steps;
    if (regionsOnly)
    {
        if (cache.inferenceLabels == nullptr)
            steps.add (InferenceStep::Detection);
        return steps;
    }

    const auto value = [&parameters] (const AnalysableParameter& parameter) { return Analysable::getParameterValue (parameters, parameter); };

    const bool bandwidthWanted = static_cast<float> (value (bq_params::recoverHighsAmount)) > 0.0f
                                 || static_cast<float> (value (bq_params::recoverLowend)) > 0.0f;
    const bool bandwidthFilePresent = cache.bandwidthExtensionFile.getFileName().startsWith ("bwe302_diff_")
                                      && cache.bandwidthExtensionFile.existsAsFile();
    const bool bandwidthNeeded = bandwidthWanted && ! bandwidthFilePresent && ! cache.bandwidthExtensionMissing;

    const bool cleanOn = static_cast<bool> (value (*bq_sections::clean.getEnableParameter()));
    bool cleanNeedsIsolation = false;
    if (cleanOn)
    {
        const auto noiseGain = static_cast<float> (value (bq_params::noiseReverbGain));
        cleanNeedsIsolation = noiseGain < zeroGainToleranceDb;
        for (auto edit : cache.noiseGainEditsDb)
            cleanNeedsIsolation = cleanNeedsIsolation || noiseGain + edit < zeroGainToleranceDb;
    }

    if (! cache.cleanedVoiceFile.existsAsFile() && (cleanNeedsIsolation || bandwidthNeeded))
        steps.add (InferenceStep::Isolation);
    if (bandwidthNeeded)
        steps.add (InferenceStep::Bandwidth);
    if (cache.inferenceLabels == nullptr)
        steps.add (InferenceStep::Detection);

    if (cache.pitchValues.isEmpty())
    {
        const bool lowendOn = static_cast<bool> (value (*bq_sections::lowend.getEnableParameter()));
        const auto choice = bq_params::lowcutMode.asStringChoice();
        const bool pitchBased = choice != nullptr && ! choice->choices.isEmpty()
                                && value (bq_params::lowcutMode).toString() == choice->choices[0];
        if ((cleanOn || (lowendOn && pitchBased)) && longEnoughForPitch)
            steps.add (InferenceStep::Pitch);
    }

    return steps;
}
} // namespace

juce::Array<InferenceStep> AnalysisManager::getRequiredInferenceSteps (const std::shared_ptr<AnalysableChunk>& chunk) const
{
    if (chunk == nullptr)
        return {};

    const auto analysable = chunk->getAnalysable();
    if (analysable == nullptr)
        return {};

    return requiredInferenceSteps (chunk->getAnalysisCache(), analysable->getParameterState(), analysable->regionsOnly,
                                   isLongEnoughForPitch (*chunk, analysable->getFileSampleRate()));
}

//==============================================================================
void AnalysisManager::startInferenceIfRequired()
{
    const juce::ScopedLock sl (lock);

    // Two runs given and neither completion handled: the client may still hold both. While a
    // chunk is in inference, the next one's request goes out behind it.
    if (chunkSentAhead != nullptr)
        return;
    const bool sendAhead = chunkInInference != nullptr;

    for (int i = 0; i < queue.size(); ++i)
    {
        const auto chunk = queue[i];
        if (chunk == nullptr || chunk == chunkInInference)
            continue;

        const auto analysable = chunk->getAnalysable();
        if (analysable == nullptr || analysable->inferenceFailed)
            continue;

        auto steps = getRequiredInferenceSteps (chunk);
        if (steps.isEmpty())
            continue;

        auto data = chunk->createAnalysisData();
        if (data == nullptr)
            continue;

        auto finished = [weak = selfReference, data, chunk, steps] (const InferenceChunkProcessor::Outcome& outcome)
        {
            if (auto* manager = weak.get())
                manager->inferenceFinished (chunk, data, steps, outcome);
        };

        // The client refuses a run behind one that has failed: that failure's completion is on
        // its way, and the work is looked at again as it is handled.
        const auto run = inferenceClient->inferAsync (data, steps, std::move (finished), sendAhead ? runInInference : 0);
        if (run == 0)
            return;

        if (sendAhead)
        {
            qv_util::logInfo ("AnalysisManager::startInferenceIfRequired - Sending ahead the inference for chunk in " + analysable->getId()
                              + " at " + firstSample (*chunk) + " with steps: " + inferenceStepsToString (steps));
            chunkSentAhead = chunk;
            runSentAhead = run;
            sentAheadCancelled = false;
            return;
        }

        chunkInInference = chunk;
        runInInference = run;
        inferenceCancelled = false;
        estimator.startStage (0, chunk->getTimeRange (true).getLength(), nowSeconds(), chunk.get());
        qv_util::logInfo ("AnalysisManager::startInferenceIfRequired - Starting inference for chunk in " + analysable->getId()
                          + " at " + firstSample (*chunk) + " with steps: " + inferenceStepsToString (steps));

        lastHeartbeatMs = juce::Time::getMillisecondCounterHiRes();
        notifyStateChange (false);
        return;
    }
}

void AnalysisManager::inferenceFinished (const std::shared_ptr<AnalysableChunk>& chunk,
                                         const std::shared_ptr<AnalysableChunk::AnalysisData>& data,
                                         const juce::Array<InferenceStep>& steps,
                                         const InferenceChunkProcessor::Outcome& outcome)
{
    using Result = InferenceChunkProcessor::Result;
    const juce::ScopedLock sl (lock);

    // The completion names its run: it frees that run's slot, and its outcome is that run's.
    const bool wasInInference = chunkInInference == chunk && runInInference == outcome.run;
    const bool wasSentAhead = chunkSentAhead == chunk && runSentAhead == outcome.run;
    if (! wasInInference && ! wasSentAhead)
    {
        qv_util::logError ("AnalysisManager::inferenceFinished - the completion of a run not given: " + juce::String (outcome.run));
        return;
    }

    if (outcome.result == Result::Success)
    {
        chunk->applyInferenceResult (*data);
        if (steps.contains (InferenceStep::Bandwidth))
            warningText = outcome.warning;
    }
    else if (outcome.result == Result::Failed)
    {
        // A chunk taken back meanwhile (its analysable closing, say) does not fail its analysis.
        const auto analysable = chunk->getAnalysable();
        if (wasInInference ? inferenceCancelled : sentAheadCancelled)
        {
            qv_util::logInfo ("AnalysisManager::inferenceFinished - the failure of a cancelled run is dropped: " + outcome.error);
        }
        else if (analysable != nullptr)
        {
            qv_util::logError ("AnalysisManager - Inference failed for analysable " + analysable->getId()
                               + ". Skipping all remaining chunks for this analysable. ");
            markAnalysisFailed (analysable, outcome.error);
        }
    }

    if (wasInInference)
    {
        chunkInInference.reset();
        runInInference = 0;
        inferenceCancelled = false;
        estimator.finishStage (0, outcome.result == Result::Success, nowSeconds());
        promoteChunkSentAhead();
    }
    else
    {
        chunkSentAhead.reset();
        runSentAhead = 0;
        sentAheadCancelled = false;
    }

    notifyStateChange (outcome.result == Result::Success);
    startWaitingWork();
}

void AnalysisManager::startAlgorithmicProcessingIfRequired()
{
    const juce::ScopedLock sl (lock);
    if (algorithmicProcessor != nullptr)
        return;

    for (int i = 0; i < queue.size();)
    {
        const auto chunk = queue[i];
        if (chunk == nullptr || ! getRequiredInferenceSteps (chunk).isEmpty())
        {
            ++i;
            continue;
        }

        const auto analysable = chunk->getAnalysable();
        if (analysable != nullptr && analysable->inferenceFailed)
        {
            ++i;
            continue;
        }

        auto data = chunk->createAnalysisData();
        if (data == nullptr)
        {
            // Without its analysable the chunk can never be analysed; otherwise it waits for
            // its dry file to come back.
            if (analysable != nullptr)
                ++i;
            else
                queue.remove (i);
            continue;
        }

        chunkInAlgorithmicProcessing = chunk;
        estimator.startStage (1, chunk->getTimeRange (true).getLength(), nowSeconds(), chunk.get());
        qv_util::logInfo ("AnalysisManager::startAlgorithmicProcessingIfRequired - Starting algorithmic processing for chunk in "
                          + (analysable != nullptr ? analysable->getId() : juce::String()) + " at " + firstSample (*chunk));

        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        const auto run = ++algorithmicRun;
        auto token = alive;

        algorithmicProcessor = std::make_unique<AlgorithmicChunkProcessor> (
            data,
            [this, token, chunk, weakData = std::weak_ptr (data), startMs, run]
            {
                if (auto snapshot = weakData.lock(); snapshot != nullptr && token->load())
                    parameterAnalysisFinished (chunk, snapshot, juce::Time::getMillisecondCounterHiRes() - startMs, run);
            },
            [this, token] (const juce::String& error)
            {
                // Only the error text's own lock: the tick holds the manager's lock while it
                // stops processors.
                if (token->load())
                    setErrorText (error);
            });

        queue.removeFirstMatchingValue (chunk);
        notifyStateChange (false);
        return;
    }
}

void AnalysisManager::parameterAnalysisFinished (std::shared_ptr<AnalysableChunk> chunk,
                                                 std::shared_ptr<AnalysableChunk::AnalysisData> data,
                                                 double elapsedMs, juce::int64 run)
{
    const bool current = ! data->regionsOnly && chunk->analysisGeneration.load() == data->analysisGeneration;

    // The chain started with every inference result in the cache. One that is gone now (its
    // cache folder deleted) may have gone before the chain read it, which then went on from
    // the dry audio or from nothing: that is no result, and the chunk is analysed again.
    const bool inferenceGone = current
                               && ! requiredInferenceSteps (data->cache, data->parameters, false,
                                                            isLongEnoughForPitch (*chunk, data->sampleRate)).isEmpty();
    const bool accepted = current && ! inferenceGone;

    ProcessedAudioUpdate update;
    if (accepted)
    {
        update = updateProcessedAudio (chunk, data.get());
    }
    else if (inferenceGone)
    {
        update.inferenceGone = true;
        qv_util::logWarning ("AnalysisManager::parameterAnalysisFinished - An inference result of the chunk at " + firstSample (*chunk)
                             + " went during its processing; analysing it again.");
    }
    else if (! data->regionsOnly)
    {
        qv_util::logInfo ("AnalysisManager::parameterAnalysisFinished - Dropping outdated analysis result for chunk at "
                          + firstSample (*chunk) + ", it was queued again during analysis.");
    }

    juce::MessageManager::callAsync ([weak = selfReference, weakChunk = std::weak_ptr (chunk), weakData = std::weak_ptr (data),
                                      accepted, update, elapsedMs, run]
    {
        if (auto* manager = weak.get())
            qv_util::runGuarded ("AnalysisManager::parameterAnalysisFinished",
                                 [&] { manager->algorithmicProcessingFinished (weakChunk, weakData, accepted, update, elapsedMs, run); });
    });
}

void AnalysisManager::algorithmicProcessingFinished (const std::weak_ptr<AnalysableChunk>& weakChunk,
                                                     const std::weak_ptr<AnalysableChunk::AnalysisData>& weakData,
                                                     bool accepted, ProcessedAudioUpdate update, double elapsedMs, juce::int64 run)
{
    const bool processedFileRemade = update.remade;
    const auto chunk = weakChunk.lock();
    const auto data = weakData.lock();
    if (chunk == nullptr || data == nullptr)
        return;

    const auto analysable = chunk->getAnalysable();
    if (analysable == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // A run that was cancelled after it had finished: its processor is only waiting to be
    // deleted, and nothing of it is taken.
    if (run != algorithmicRun)
        return;

    const bool current = chunk->analysisGeneration.load() == data->analysisGeneration && ! update.inferenceGone;
    if (current)
    {
        chunk->applyAlgorithmicResult (*data);
        ++processedChunkCount;
        ++runChunkCount;
        runDurationMs += elapsedMs;
        runAudioSeconds += chunk->getTimeRange (false).getLength();
    }

    if (chunkInAlgorithmicProcessing == chunk)
    {
        estimator.finishStage (1, true, nowSeconds());
        clearAlgorithmicProcessing();
    }

    if (accepted || current)
        analysable->notifyChunkAudioContentChanged (chunk);

    // Results that could not be written are no complete analysis, whatever the chunks say.
    if (update.failed && current && ! analysable->inferenceFailed)
    {
        qv_util::logError ("AnalysisManager::algorithmicProcessingFinished - The processed audio could not be written; the "
                           "analysis of " + analysable->getId() + " has failed: " + analysable->getProcessedFile().getFullPathName());
        markAnalysisFailed (analysable, "The processed audio could not be written to "
                                            + analysable->getProcessedFile().getFullPathName() + ".");
    }

    if (update.inferenceGone)
        queueChunks ({ chunk });

    // The processed file was made again from the dry audio: every other chunk is analysed
    // again, or it would be played and exported unprocessed.
    if (processedFileRemade)
    {
        qv_util::logWarning ("AnalysisManager::algorithmicProcessingFinished - The processed audio file had gone; analysing "
                             "the other chunks again: " + analysable->getProcessedFile().getFullPathName());
        auto others = analysable->getChunks();
        others.removeFirstMatchingValue (chunk);
        queueChunks (others);
    }

    notifyStateChange (true);
    logAnalysisRunFinished();
    startWaitingWork();
}

AnalysisManager::ProcessedAudioUpdate AnalysisManager::updateProcessedAudio (const std::shared_ptr<AnalysableChunk>& chunk,
                                                                         AnalysableChunk::AnalysisData* data)
{
    const auto analysable = chunk != nullptr ? chunk->getAnalysable() : nullptr;
    ProcessedAudioUpdate update;
    if (analysable == nullptr || data == nullptr)
        return update;

    const juce::ScopedLock fileLock (analysable->processedFileLock);

    const auto file = analysable->getProcessedFile();
    // Without a copy under way the file was made before: when it is missing now, it went.
    update.remade = ! analysable->processedFileCopyPending && ! file.existsAsFile();
    if (analysable->processedFileCopyPending || ! file.existsAsFile())
        analysable->initProcessedFile();

    if (! file.existsAsFile())
    {
        // Its folder is being deleted, say: the next chunk's write makes the file again and
        // queues the others, so this is no failure of the analysis.
        qv_util::logError ("AnalysisManager::updateProcessedAudio - Processed audio file does not exist and could not be initialised: "
                           + file.getFullPathName());
        update.remade = false;
        return update;
    }

    const auto range = chunk->getSampleRange (true);
    if (range.isEmpty())
    {
        qv_util::logError ("AnalysisManager::updateProcessedAudio - Chunk has empty range in analysable, cannot update processed audio.");
        update.failed = true;
        return update;
    }

    auto writer = qv_dsp::WavAudioFormatWriter::openExisting (file, range.getStart(), range.getLength());
    if (writer == nullptr)
    {
        qv_util::logError ("AnalysisManager::updateProcessedAudio - Could not create file writer. File Info:\n"
                           + qv_util::PathReport::build (file).toString());
        // A file that went between the look and the opening is made again as above; one that is
        // there and still takes no write (a range it does not hold) fails the analysis.
        update.failed = file.existsAsFile();
        return update;
    }

    // In blocks: the writer converts each call's samples in a temporary of that call's size,
    // which for a whole chunk would be a whole-chunk allocation on this thread's heap.
    // The channel list ends in null, as the buffer's own: the writer finds a buffer with fewer
    // channels than the file by it.
    const auto& audio = data->buffer;
    std::vector<const float*> channels (static_cast<size_t> (audio.getNumChannels()) + 1, nullptr);
    constexpr int framesPerWrite = 32768;
    for (int start = 0; start < audio.getNumSamples(); start += framesPerWrite)
    {
        for (size_t ch = 0; ch + 1 < channels.size(); ++ch)
            channels[ch] = audio.getReadPointer (static_cast<int> (ch), start);
        if (! writer->writeFloats (channels.data(), juce::jmin (framesPerWrite, audio.getNumSamples() - start)))
        {
            update.failed = true;
            break;
        }
    }

    // Complete the file first: the display data is then rebuilt from it on the loading pool,
    // not here on the processing thread, where three spectra per chunk held up the next chunk.
    // The overlap parts of the written range lie in the neighbours' ranges.
    writer.reset();
    chunk->updateGuiDataFromCache (true);
    const auto index = chunk->getChunkIndex();
    const auto chunks = analysable->getChunks();
    if (index >= 1 && index - 1 < chunks.size())
        chunks.getReference (index - 1)->updateGuiDataFromCache (true);
    if (index >= 0 && index < chunks.size() - 1)
        chunks.getReference (index + 1)->updateGuiDataFromCache (true);
    return update;
}

//==============================================================================
void AnalysisManager::clearAlgorithmicProcessing()
{
    const juce::ScopedLock sl (lock);

    if (algorithmicProcessor != nullptr)
    {
        algorithmicProcessor->signalThreadShouldExit();
        stoppingProcessors.push_back (std::move (algorithmicProcessor));
    }

    ++algorithmicRun;
    chunkInAlgorithmicProcessing.reset();
    cancelAlgorithmicProcessing = false;
}

void AnalysisManager::reapStoppedProcessors()
{
    stoppingProcessors.erase (std::remove_if (stoppingProcessors.begin(), stoppingProcessors.end(),
                                              [] (const std::unique_ptr<AlgorithmicChunkProcessor>& p) { return ! p->isThreadRunning(); }),
                              stoppingProcessors.end());
}

void AnalysisManager::refreshPendingWork()
{
    if (! stateChanged.exchange (false))
        return;

    const juce::ScopedLock sl (lock);
    std::vector<AnalysisTimeEstimator::PendingWork> work;
    for (auto& chunk : queue)
    {
        if (chunk == nullptr)
            continue;
        const auto analysable = chunk->getAnalysable();
        if (analysable == nullptr || analysable->inferenceFailed)
            continue;

        work.push_back ({ chunk->getTimeRange (true).getLength(),
                          chunk != chunkInInference && ! getRequiredInferenceSteps (chunk).isEmpty() });
    }
    estimator.setPendingWork (work, nowSeconds());
}

void AnalysisManager::logAnalysisRunFinished()
{
    if (runChunkCount <= 0)
        return;

    int chunks = 0;
    double duration = 0.0, audio = 0.0;
    {
        const juce::ScopedLock sl (lock);
        if (! queue.isEmpty() || ! pending.isEmpty() || chunkInAlgorithmicProcessing != nullptr)
            return;
        chunks = runChunkCount;
        duration = runDurationMs;
        audio = runAudioSeconds;
        runChunkCount = 0;
        runDurationMs = runAudioSeconds = 0.0;
    }

    static qv_util::Throttle throttle (100, 0.0);
    if (throttle.shouldSend ({}))
    {
        juce::StringPairArray properties;
        properties.set ("chunk_count", juce::String (chunks));
        properties.set ("duration_ms", juce::String::formatted ("%g", duration));
        properties.set ("audio_sec", juce::String (audio, 1));
        qv_instrumentation::trackEvent ("analysis_run_finished", properties);
    }
}

//==============================================================================
AnalysisManager::Status AnalysisManager::getStatus()
{
    const juce::ScopedLock sl (lock);
    const auto now = nowSeconds();

    Status status;
    status.summary = estimator.getSummary (now);
    for (auto& analysable : failedAnalysables)
        status.failedAnalysableCount += analysable.expired() ? 0 : 1;
    status.errorText = userErrorText;
    status.warningText = warningText;

    const std::pair<int, std::shared_ptr<AnalysableChunk>> slots[] = { { 0, inferenceCancelled ? nullptr : chunkInInference },
                                                                       { 1, chunkInAlgorithmicProcessing } };
    for (const auto& [stage, chunk] : slots)
    {
        if (chunk == nullptr)
            continue;
        if (const auto progress = estimator.getStageProgress (stage, now))
        {
            const auto range = chunk->getTimeRange (false);
            status.runningChunks.push_back ({ chunk->getAnalysable(), range.getStart(), range.getEnd(), *progress });
        }
    }
    return status;
}
