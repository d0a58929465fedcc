#include "InferenceChunkProcessor.h"

#include <Brisquel/analysis/ipc/AnswerFiles.h>
#include <Brisquel/analysis/ipc/DroppedMessage.h>
#include <Brisquel/analysis/ipc/ExitProcessMessage.h>
#include <Brisquel/analysis/ipc/HeartbeatMessage.h>
#include <Brisquel/analysis/ipc/PipeLocation.h>

#include <Brisquel/analysis/model/Analysable.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/files/FiniteSampleReader.h>
#include <qv_dsp/loudness/LufsInfo.h>
#include <qv_util/misc/BackgroundQueue.h>
#include <qv_util/misc/GuardedCall.h>
#include <qv_util/misc/ParallelFor.h>
#include <qv_util/qv_util.h>

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <utility>
#include <unistd.h>

namespace
{
constexpr int threadCycleMs = 50;
constexpr int connectRetryMs = 100;
// How often the wait for an answer checks that the worker is still there, and how long it
// still listens for an answer already on its way once the worker is gone.
constexpr int workerProbeMs = 250;
constexpr int lostWorkerGraceMs = 250;

/** A writer can open the worker's receiving FIFO only while someone reads it: the worker
    opens it when it creates the pipe and it closes with the worker's process. */
bool hasReader (const juce::String& pipePath)
{
    return pipe_ownership::hasWorker (pipePath);
}

/** Pipe files of workers that were killed or of programs that crashed, once per process. */
void removeAbandonedPipesOnce()
{
    static std::once_flag done;
    std::call_once (done, [] { juce::ignoreUnused (pipe_ownership::removeAbandonedPipes()); });
}

/** Workers asked to quit, waited for off the thread that let them go (a host's call ends the
    last document); the library's end waits for the last of them. */
qv_util::BackgroundQueue& quittingWorkers()
{
    static qv_util::BackgroundQueue queue;
    return queue;
}

/** The worker removes its FIFOs as it ends; one that was ended leaves them here. */
void removePipeFilesOfEndedWorker (const juce::String& pipePath)
{
    if (pipePath.isNotEmpty() && ! hasReader (pipePath))
        pipe_ownership::removePipeFiles (pipePath);
}

/** Writes a result file into the analysis folder. The folder can go while the file is written
    (the cache deleted by its user or a tidy-up), and the analysis goes on after it: the file is
    written once more, which makes the folder again. Two files are written at once, so whether
    the folder went cannot be told afterwards; a failure for any other reason fails again. A run
    cancelled meanwhile does not write again: its recording may have removed the folder. */
bool saveIntoAnalysisFolder (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bitsPerSample,
                             const std::function<bool()>& cancelled)
{
    return qv_dsp::saveAudioFile (file, buffer, rate, {}, bitsPerSample)
        || (! cancelled() && qv_dsp::saveAudioFile (file, buffer, rate, {}, bitsPerSample));
}

/** Takes back what a run cancelled while it stored its answer wrote: its files, and the
    analysis folder and the cache folder above it once they are empty (its recording removed
    them as the files were written, and the writes made them again). Only empty folders go. */
void removeStoreOfCancelledRun (const juce::Array<juce::File>& written, const juce::File& analysisFolder)
{
    for (const auto& file : written)
        file.deleteFile();

    const auto cacheFolder = analysisFolder.getParentDirectory();
    if (analysisFolder.isDirectory() && ! analysisFolder.isSymbolicLink() && ::rmdir (analysisFolder.getFullPathName().toRawUTF8()) == 0
        && Analysable::isAcceptableCacheFolder (cacheFolder) && ! cacheFolder.isSymbolicLink())
        ::rmdir (cacheFolder.getFullPathName().toRawUTF8());
}

/** " folder <folder>: not enough room on its volume: ..." when the save failed for want of
    room (the save's own check), else nothing: said after "... to cache". */
juce::String describeCacheShortfall (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    const auto room = qv_dsp::roomForAudioFile (file, buffer.getNumSamples(), buffer.getNumChannels());
    return room.fits() ? juce::String() : " folder " + file.getParentDirectory().getFullPathName() + ": " + room.describeShortfall();
}

bool hasSamples (const juce::AudioBuffer<float>& buffer) noexcept
{
    return buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0;
}
} // namespace

//==============================================================================
InferenceChunkProcessor::InferenceChunkProcessor()
    : InferenceChunkProcessor (Options {})
{
}

InferenceChunkProcessor::InferenceChunkProcessor (Options o)
    : PipeConnection (true, IPCMessage::maxAnswerFrameBytes),
      juce::Thread ("InferenceChunkProcessorThread"),
      options (std::move (o))
{
    if (options.workerProgram == juce::File())
        options.workerProgram = qv_util::folders::getInferenceWorkerProgram();

    removeAbandonedPipesOnce();

    const auto* const environmentName = std::getenv ("QV_PIPE_NAME");
    pipeNamedByEnvironment = environmentName != nullptr && *environmentName != 0;
    if (pipeNamedByEnvironment)
    {
        // The name is refused as any invalid one is (no worker is started for it), and shown
        // with its broken bytes replaced: JUCE's reader would take bytes beyond them.
        const std::string_view bytes (environmentName);
        pipeName = qv_util::stringFromUtf8Replacing (bytes);
        const auto fault = qv_util::isValidUtf8 (bytes) ? pipe_location::findPipeNameFault (pipeName)
                                                        : juce::String ("it is not valid UTF-8 text");
        // No wait makes such a name valid: every connection fails at once with this text.
        if (fault.isNotEmpty())
        {
            refusedPipeName = "QV_PIPE_NAME '" + pipeName + "' is refused: " + fault + ".";
            qv_util::logError ("InferenceChunkProcessor::InferenceChunkProcessor - " + refusedPipeName);
        }
        else if (const auto path = pipe_location::getPipePath (pipeName); path.isNotEmpty() && hasReader (path) && claimPipe())
        {
            connectToPipe (path);
        }
    }
    else
    {
        pipeName = "Brisquel_" + qv_util::randomLetters (16);
        startChildProcess();
    }

    startThread();
}

InferenceChunkProcessor::~InferenceChunkProcessor()
{
    quitChildProcess();
}

juce::File InferenceChunkProcessor::getWorkerErrorFile()
{
    // Not a ".log" file: the log readers take the newest of those for the program's own log.
    return qv_util::getLogFolder().getChildFile ("qv_inference_util.stderr");
}

void InferenceChunkProcessor::waitForQuittingWorkers()
{
    quittingWorkers().waitUntilDone();
}

bool InferenceChunkProcessor::claimPipe()
{
    const auto path = pipe_location::getPipePath (pipeName);
    return path.isNotEmpty() && claim.acquire (path);
}

//==============================================================================
juce::int64 InferenceChunkProcessor::inferAsync (std::shared_ptr<AnalysableChunk::AnalysisData> newData,
                                                 juce::Array<InferenceStep> newSteps,
                                                 Completion newOnComplete,
                                                 juce::int64 behind)
{
    if (options.testPoint)
        options.testPoint (Options::TestPoint::giving, behind);

    auto given = std::make_unique<Run>();
    given->data = std::move (newData);
    given->steps = std::move (newSteps);
    given->onComplete = std::move (newOnComplete);
    juce::int64 number = 0;

    {
        const juce::ScopedLock sl (messageLock);
        if (! canTakeRunBehind (behind))
        {
            qv_util::logInfo ("InferenceChunkProcessor::inferAsync - a run given behind run " + juce::String (behind)
                              + " is refused: that run failed, or other runs are in hand");
            return 0;
        }

        number = given->number = ++runsGiven;
        if (currentRun == nullptr)
        {
            jassert (! inferenceRequested);
            currentRun = std::move (given);
            inferenceRequested = true;
        }
        else
        {
            nextRun = std::move (given);
        }
    }

    notify();
    return number;
}

bool InferenceChunkProcessor::canTakeRunBehind (juce::int64 behind) const
{
    if (nextRun != nullptr)
        return false;
    if (currentRun != nullptr)
        return currentRun->number == behind;
    // Nothing in hand: the giver holds no run, or the run it gives behind has ended; a failure
    // drops what comes behind it, given before or after it ended.
    return behind == 0 || (behind == lastEndedRun && ! lastEndedFailed);
}

bool InferenceChunkProcessor::requestHeartbeat()
{
    const bool previous = heartbeatRequested.exchange (true);
    notify();
    return previous;
}

void InferenceChunkProcessor::cancel()
{
    qv_util::logInfo ("inference cancelled");
    const juce::ScopedLock sl (messageLock);
    if (currentRun != nullptr)
        currentRun->cancelled = true;
}

void InferenceChunkProcessor::cancel (juce::int64 runNumber)
{
    qv_util::logInfo ("inference cancelled");
    const juce::ScopedLock sl (messageLock);
    for (auto* given : { currentRun.get(), nextRun.get() })
        if (given != nullptr && given->number == runNumber)
            given->cancelled = true;
}

bool InferenceChunkProcessor::shouldStopRun (const Run& run) const
{
    return threadShouldExit() || run.cancelled;
}

juce::String InferenceChunkProcessor::getLastError() const
{
    const juce::ScopedLock sl (textLock);
    return lastError;
}

juce::String InferenceChunkProcessor::getLastWarning() const
{
    const juce::ScopedLock sl (textLock);
    return lastWarning;
}

void InferenceChunkProcessor::fail (const juce::String& error)
{
    qv_util::logError (error);
    const juce::ScopedLock sl (textLock);
    lastError = error;
}

void InferenceChunkProcessor::setLastWarning (const juce::String& warning)
{
    const juce::ScopedLock sl (textLock);
    lastWarning = warning;
}

bool InferenceChunkProcessor::isWorkerRunning()
{
    const juce::ScopedLock sl (childLock);
    return startedChild && childProcess->isRunning();
}

//==============================================================================
void InferenceChunkProcessor::run()
{
    while (! threadShouldExit())
    {
        if (inferenceRequested)
        {
            Run* inHand = nullptr;
            {
                const juce::ScopedLock sl (messageLock);
                inHand = currentRun.get();
            }
            // The run's own result decides what becomes of the run behind it: nothing else
            // resets it meanwhile.
            const auto result = runPendingInference (*inHand);
            lastResult = result;
            Outcome outcome { inHand->number, result, {}, {} };
            if (result == Result::Failed)
                outcome.error = getLastError();
            else if (result == Result::Success)
                outcome.warning = getLastWarning();
            if (options.testPoint)
                options.testPoint (Options::TestPoint::runEnded, inHand->number);

            // Posted once the next run is in hand (or the client is free): the scheduler gives
            // the next chunk from within the completion. The runs go first: held until then,
            // their audio would outlive the chunk's document.
            auto [ended, dropped] = endCurrentRun (result == Result::Failed);
            if (options.testPoint)
                options.testPoint (Options::TestPoint::runOutOfHand, ended->number);
            auto done = std::move (ended->onComplete);
            ended.reset();
            Outcome droppedOutcome { dropped != nullptr ? dropped->number : 0, Result::Cancelled, {}, {} };
            auto droppedDone = dropped != nullptr ? std::move (dropped->onComplete) : Completion {};
            dropped.reset();
            postCompletion (std::move (done), std::move (outcome));
            postCompletion (std::move (droppedDone), std::move (droppedOutcome));
            if (inferenceRequested)
                continue;
        }
        else if (heartbeatRequested)
        {
            if (connectToChildProcess (options.heartbeatConnectTimeoutMs) == Result::Success)
            {
                HeartbeatMessage heartbeat;
                qv_util::logInfo ("Sending heartbeat to inference child process");
                sendMessage (heartbeat.toMemoryBlock());
            }
            heartbeatRequested = false;
        }

        // The wake-up of a stop may have been taken by a wait inside the request just run:
        // looked at before the pause, so that the end of the analysis never waits a cycle.
        if (threadShouldExit())
            break;
        wait (threadCycleMs);
    }

    qv_util::logInfo ("InferenceChunkProcessor thread exiting");
}

//==============================================================================
bool InferenceChunkProcessor::startChildProcess()
{
    const juce::ScopedLock sl (childLock);

    lastStartFailed = false;
    if (startedChild && childProcess->isRunning())
    {
        qv_util::logDebug ("Child process already running");
        return true;
    }

    // A worker of ours that ended may have been writing an answer's files: no message names
    // them, and the next worker of the pipe must not find them.
    if (startedChild)
        answer_files::removeFilesOf (pipeName);

    qv_util::logDebug ("Starting child process with pipe name: " + pipeName);

    const auto program = options.workerProgram.getFullPathName();
    if (! options.workerProgram.existsAsFile())
    {
        qv_util::logError ("Inference executable not found at path: " + program);
        lastStartFailed = true;
        return false;
    }

    // The pipe is ours before the worker is there: no other client may take its answers.
    if (! claimPipe())
        return false;

    // A worker that was killed leaves its FIFOs behind; a new one must not find them.
    if (const auto path = pipe_location::getPipePath (pipeName); path.isNotEmpty() && ! hasReader (path))
        for (const auto& name : { path + "_in", path + "_out" })
            if (pipe_location::getPathKind (name) == pipe_location::PathKind::fifo)
                ::unlink (name.toRawUTF8());

    // The argument list goes to the program as it is: no shell splits or expands it.
    const juce::StringArray arguments { program, "--pipe=" + pipeName };
    qv_util::logDebug ("Executing command: \"" + program + "\" --pipe=" + pipeName);

    if (childProcess->start (arguments, getWorkerErrorFile()))
    {
        startedChild = true;
        qv_util::logInfo ("Child process started");
        return true;
    }

    qv_util::logError ("Failed to start child process");
    lastStartFailed = true;
    return false;
}

bool InferenceChunkProcessor::isWorkerListening()
{
    if (refusedPipeName.isNotEmpty())
        return false;

    {
        const juce::ScopedLock sl (childLock);
        if (startedChild && ! childProcess->isRunning())
            return false;
    }

    const auto path = pipe_location::getPipePath (pipeName);
    return path.isNotEmpty() && hasReader (path);
}

InferenceChunkProcessor::Result InferenceChunkProcessor::connectToChildProcess (int timeoutMs)
{
    if (refusedPipeName.isNotEmpty())
    {
        const juce::ScopedLock sl (textLock);
        lastError = refusedPipeName;
        return Result::Failed;
    }

    if (hasBrokenStream())
        endBrokenWorker();

    if (isConnected())
    {
        if (isWorkerListening())
        {
            qv_util::logDebug ("Already connected to pipe");
            return Result::Success;
        }

        // A worker that died leaves our end of the pipe looking open; drop it so that the
        // next worker gets a fresh connection.
        qv_util::logWarning ("InferenceChunkProcessor - the inference worker no longer listens on the pipe, connecting again");
        disconnect();
    }

    // What is in the way of the pipe's files does not go by itself: no worker could make or
    // read that pipe, and waiting for one would spend the whole connection budget.
    if (const auto path = pipe_location::getPipePath (pipeName); path.isNotEmpty())
    {
        if (const auto inTheWay = pipe_ownership::findFileInTheWay (path); inTheWay.isNotEmpty())
        {
            const auto error = (pipeNamedByEnvironment ? "QV_PIPE_NAME '" : "The inference pipe '") + pipeName
                               + "' cannot be used: something other than " + (inTheWay.endsWith ("_lock") ? "a lock file" : "a pipe")
                               + " is in the way: " + inTheWay + ".";
            qv_util::logError ("InferenceChunkProcessor::connectToChildProcess - " + error);
            const juce::ScopedLock sl (textLock);
            lastError = error;
            return Result::Failed;
        }
    }

    startChildProcess();

    if (timeoutMs <= 0)
        return Result::Cancelled;

    // Only a pipe that a worker reads is joined; FIFOs left by a dead worker are not.
    const auto joinPipe = [this]
    {
        const auto path = pipe_location::getPipePath (pipeName);
        if (path.isEmpty() || ! hasReader (path) || ! claimPipe() || ! connectToPipe (path))
            return false;
        ++connectionNumber;
        return true;
    };

    if (! lastStartFailed)
        failureWithoutWorker = {};

    // A wait after a failed start has shown that no worker comes: a folder run would otherwise
    // spend the whole budget on every file. A worker that listens by now is still joined.
    if (failureWithoutWorker.isNotEmpty())
    {
        if (joinPipe())
        {
            failureWithoutWorker = {};
            qv_util::logInfo ("Successfully connected to pipe after 0 ms");
            return Result::Success;
        }
        qv_util::logError (failureWithoutWorker);
        const juce::ScopedLock sl (textLock);
        lastError = failureWithoutWorker;
        return Result::Failed;
    }

    qv_util::logDebug ("Connecting to pipe: " + pipeName);
    int elapsed = 0;
    juce::uint32 exitCode = 0;

    for (;;)
    {
        if (joinPipe())
        {
            failureWithoutWorker = {};
            qv_util::logInfo ("Successfully connected to pipe after " + juce::String (elapsed) + " ms");
            return Result::Success;
        }

        if (threadShouldExit())
            return Result::Cancelled;

        {
            // The exit code is read only once the process has ended: asking a running one
            // would fix its code at 0.
            const juce::ScopedLock sl (childLock);
            if (startedChild && ! childProcess->isRunning())
                if (const auto code = childProcess->getExitCode(); code != 0)
                    exitCode = code;
        }

        elapsed += connectRetryMs;
        wait (connectRetryMs);

        if (elapsed >= timeoutMs)
        {
            const auto error = "Failed to connect to pipe after " + juce::String (elapsed)
                               + " milliseconds. Exit Code: " + juce::String (exitCode);
            qv_util::logError (error);
            if (lastStartFailed)
                failureWithoutWorker = error;
            const juce::ScopedLock sl (textLock);
            lastError = error;
            return Result::Failed;
        }
    }
}

//==============================================================================
bool InferenceChunkProcessor::prepareRequest (Run& run, juce::String& error)
{
    const auto& data = *run.data;
    auto input = std::make_unique<InferenceInputMessage> (data.sampleRate);
    input->steps = run.steps;

    if (data.cache.cleanedVoiceFile.existsAsFile())
    {
        qv_util::PagedAudioBuffer cleaned;
        if (! data.loadCleanedVoice (cleaned))
        {
            error = "Failed to load cleaned voice cache file";
            return false;
        }
        input->setBuffer (std::move (cleaned));
    }
    else
    {
        auto dry = data.getDryAudio();
        if (! hasSamples (*dry))
        {
            error = "InferenceChunkProcessor::run - Dry audio buffer is empty";
            return false;
        }
        input->setBuffer (std::move (dry));
    }

    const juce::ScopedLock sl (messageLock);
    run.input = std::move (input);
    return true;
}

std::optional<juce::File> InferenceChunkProcessor::sendRequest (Run& run)
{
    qv_util::logDebug ("Sending inference input message with ID: " + run.input->id);
    // Each send writes its own hand-off file: the receiver deletes the one it read.
    const auto payload = run.input->toMemoryBlock();
    const juce::File requestFile (IPCMessage::readMainBufferPath (payload));
    run.writeFailure = run.input->getWriteFailure();
    // The hand-off file holds the audio now; a run waiting for its answer would otherwise keep
    // a copy of its chunk.
    {
        const juce::ScopedLock sl (messageLock);
        run.input->setBuffer ({});
    }

    // A request without its audio would only come back as a failure that names something else.
    if (run.writeFailure.isNotEmpty())
        return std::nullopt;

    if (sendMessage (payload))
        return requestFile;

    // No whole frame went out, so no worker will read the file.
    if (requestFile != juce::File())
        requestFile.deleteFile();
    return std::nullopt;
}

InferenceChunkProcessor::EndedRuns InferenceChunkProcessor::endCurrentRun (bool failed)
{
    EndedRuns runs;
    auto& [ended, dropped] = runs;
    Run* next = nullptr;
    {
        const juce::ScopedLock sl (messageLock);
        ended = std::move (currentRun);
        if (failed)
            dropped = std::move (nextRun);
        currentRun = std::move (nextRun);
        next = currentRun.get();
        inferenceRequested = next != nullptr;
        // A dropped run ends as cancelled: a run given behind it may go.
        lastEndedRun = dropped != nullptr ? dropped->number : ended->number;
        lastEndedFailed = failed && dropped == nullptr;
    }

    // Its request, sent ahead and still unread, is withdrawn as a cancel's is: the worker would
    // work for a chunk that is given again later.
    if (dropped != nullptr)
    {
        qv_util::logInfo ("InferenceChunkProcessor::run - the run given behind a failed one is dropped");
        withdrawRequest (dropped->requestFileSentAhead);
    }

    // The next run's snapshot was taken before this one's loudness reached the recording: the
    // same dry file is not measured again.
    if (next != nullptr && next->data != nullptr && ended->data != nullptr
                                        && ! next->data->lufsInfo.has_value() && ended->data->lufsInfo.has_value()
                                        && next->data->dryFile == ended->data->dryFile)
        next->data->lufsInfo = ended->data->lufsInfo;

    return runs;
}

void InferenceChunkProcessor::postCompletion (Completion completion, Outcome outcome)
{
    if (completion)
        juce::MessageManager::callAsync ([completion = std::move (completion), outcome = std::move (outcome)]
                                         { qv_util::runGuarded ("InferenceChunkProcessor::onComplete", [&] { completion (outcome); }); });
}

InferenceChunkProcessor::Result InferenceChunkProcessor::runPendingInference (Run& run)
{
    qv_util::logInfo ("InferenceChunkProcessor::run - Starting inference thread");
    lastResultRun = run.number;

    if (run.data == nullptr)
    {
        fail ("InferenceChunkProcessor::run - Dry audio buffer is empty");
        return Result::Failed;
    }

    auto& data = run.data;
    const auto& steps = run.steps;
    const double rate = data->sampleRate;
    const int bitsPerSample = data->getDryAudioFile().readInfo().bitsPerSample.value_or (-1);

    // A request sent ahead is already made (and its answer perhaps in).
    if (juce::String error; run.input == nullptr && ! prepareRequest (run, error))
    {
        fail (error);
        return Result::Failed;
    }

    setLastWarning ({});
    const auto result = startInferenceAndWait (run);
    // The request has been sent for the last time, and the answer (a failed one too) is this
    // run's: held until the next request, their audio would outlive the chunk's document,
    // past the close that gives the page blocks back.
    std::unique_ptr<InferenceOutputMessage> answer;
    {
        const juce::ScopedLock sl (messageLock);
        answer = std::move (run.answer);
    }

    if (result == Result::Failed)
        return Result::Failed;

    // An answer that came as the run was cancelled belongs to a chunk that has gone (its
    // analysable may have deleted its cache folder): storing it would make the folder again.
    if (result == Result::Cancelled || (result == Result::Success && shouldStopRun (run)))
    {
        qv_util::logInfo ("InferenceChunkProcessor::run - Inference was CANCELLED");
        return Result::Cancelled;
    }

    ensureCacheDirectory();
    auto& cache = data->cache;
    juce::Array<juce::File> written;

    // A result that the cache cannot keep fails the run: stored as a success, the missing
    // file would make the scheduler ask for the same step again and again.
    const auto failAndTidy = [this, &written] (const juce::String& error)
    {
        for (auto& file : written)
            file.deleteFile();
        fail (error);
        return Result::Failed;
    };

    const bool withIsolation = steps.contains (InferenceStep::Isolation);

    if (withIsolation && ! hasSamples (answer->isolationBuffer))
        return failAndTidy ("Inference failed - the answer holds no isolated voice");

    if (steps.contains (InferenceStep::Pitch) && answer->pitch.isEmpty())
        return failAndTidy ("Inference failed - the answer holds no pitch values");

    if (steps.contains (InferenceStep::Detection) && answer->labels == nullptr)
        return failAndTidy ("Inference failed - the answer holds no detection labels");

    const bool withDifference = steps.contains (InferenceStep::Bandwidth) && hasSamples (answer->bandwidthBuffer);

    // The difference is taken from this answer's isolated voice, or from the one kept.
    juce::AudioBuffer<float> keptIsolation;

    if (withDifference && ! withIsolation)
    {
        double fileRate = 0.0;
        if (! qv_dsp::loadAudioFile (cache.cleanedVoiceFile, keptIsolation, fileRate, false))
            return failAndTidy ("Failed to load isolation buffer");
    }

    // The isolated voice and the bandwidth difference are files of their own: written side by side.
    if (withIsolation)
        cache.cleanedVoiceFile = data->analysisFolder.getChildFile ("iso_" + qv_util::randomLetters (16) + ".wav");

    // The last look before anything is written; a cancellation from here on is looked at once
    // the files are written.
    const auto cancelled = [this, &run] { return shouldStopRun (run); };
    if (cancelled())
    {
        qv_util::logInfo ("InferenceChunkProcessor::run - Inference was CANCELLED");
        return Result::Cancelled;
    }
    if (options.testPoint)
        options.testPoint (Options::TestPoint::storing, run.number);

    bool isolationSaved = true, differenceSaved = true;
    // Made here, once: JUCE makes a missing folder's parents first and gives up when another
    // thread made one of them a moment before, so the two writers racing to make it could fail.
    data->analysisFolder.createDirectory();
    qv_util::parallelFor (2, 2,
                          [&] (int which)
                          {
                              if (which == 0 && withIsolation)
                                  isolationSaved = saveIntoAnalysisFolder (cache.cleanedVoiceFile, answer->isolationBuffer, rate,
                                                                           bitsPerSample, cancelled);
                              else if (which == 1 && withDifference)
                                  differenceSaved = saveBandwidthDifference (run, answer->bandwidthBuffer,
                                                                             withIsolation ? answer->isolationBuffer : keptIsolation,
                                                                             bitsPerSample);
                          });

    if (withIsolation && isolationSaved)
        written.add (cache.cleanedVoiceFile);
    if (withDifference && differenceSaved)
        written.add (cache.bandwidthExtensionFile);

    // Cancelled as the files were written: nobody takes them, and the recording they were for
    // may be gone with its folder.
    if (cancelled())
    {
        removeStoreOfCancelledRun (written, data->analysisFolder);
        qv_util::logInfo ("InferenceChunkProcessor::run - Inference was CANCELLED as its answer was stored; what it wrote is removed");
        return Result::Cancelled;
    }
    if (! isolationSaved)
        return failAndTidy ("Failed to save isolation buffer to cache"
                            + describeCacheShortfall (cache.cleanedVoiceFile, answer->isolationBuffer));
    if (! differenceSaved)
        return failAndTidy (getLastError());

    if (steps.contains (InferenceStep::Pitch))
        cache.pitchValues = answer->pitch;
    if (steps.contains (InferenceStep::Detection))
        cache.inferenceLabels = answer->labels;

    if (steps.contains (InferenceStep::Bandwidth) && ! withDifference)
    {
        setLastWarning (answer->warning);
        cache.bandwidthExtensionMissing = true;
        qv_util::logWarning ("InferenceChunkProcessor - no bandwidth extension for this block: " + answer->warning);
    }

    return Result::Success;
}

bool InferenceChunkProcessor::saveBandwidthDifference (Run& run, const juce::AudioBuffer<float>& bandwidth,
                                                       const juce::AudioBuffer<float>& isolation,
                                                       int bitsPerSample)
{
    if (! hasSamples (bandwidth) || ! hasSamples (isolation))
    {
        fail ("Bandwidth or isolation buffer is empty - skipping bandwidth difference calculation");
        return false;
    }

    // The answer's buffer refers to a page block; a juce copy of it would share its samples.
    juce::AudioBuffer<float> difference;
    difference.makeCopyOf (bandwidth);
    const int channels = juce::jmin (difference.getNumChannels(), isolation.getNumChannels());
    const int samples = juce::jmin (difference.getNumSamples(), isolation.getNumSamples());
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::subtract (difference.getWritePointer (c), isolation.getReadPointer (c), samples);

    auto& file = run.data->cache.bandwidthExtensionFile;
    file = run.data->analysisFolder.getChildFile ("bwe302_diff_" + qv_util::randomLetters (16) + ".wav");
    if (! saveIntoAnalysisFolder (file, difference, run.data->sampleRate, bitsPerSample, [this, &run] { return shouldStopRun (run); }))
    {
        fail ("Failed to save bandwidth difference to cache" + describeCacheShortfall (file, difference));
        return false;
    }
    return true;
}

void InferenceChunkProcessor::ensureCacheDirectory()
{
    const auto folder = qv_util::folders::getHandOffFolder();
    if (! folder.isDirectory() && ! folder.createDirectory())
        qv_util::logError ("Analyser::ensureCacheDirectory() - Failed to create cache directory: " + folder.getFullPathName());
}

//==============================================================================
InferenceChunkProcessor::Result InferenceChunkProcessor::startInferenceAndWait (Run& run)
{
    qv_util::logDebug ("Starting inference at " + juce::String (run.data->sampleRate) + " Hz");

    for (int attempt = 0;; ++attempt)
    {
        if (const auto connection = connectToChildProcess (options.requestConnectTimeoutMs); connection != Result::Success)
            return connection;

        if (shouldStopRun (run))
        {
            withdrawRequest (run.requestFileSentAhead);
            return Result::Cancelled;
        }

        const bool canRetry = attempt < options.retriesAfterWorkerLoss;
        // A request sent ahead on this connection is not sent twice; one sent on a connection
        // that has gone is sent again (its worker never answers).
        const bool sentAhead = run.answered || run.sentAheadOnConnection == connectionNumber;
        juce::File requestFile = std::exchange (run.requestFileSentAhead, juce::File());
        run.sentAheadOnConnection = -1;
        bool sent = true;
        if (! sentAhead)
        {
            // The audio went into the hand-off file of an earlier attempt: it is read again.
            if (juce::String error; run.input->buffer.getNumSamples() == 0 && ! prepareRequest (run, error))
            {
                fail (error);
                return Result::Failed;
            }

            const auto sentFile = sendRequest (run);
            sent = sentFile.has_value();
            requestFile = sentFile.value_or (juce::File());
        }

        if (! sent)
        {
            if (run.writeFailure.isNotEmpty())
            {
                fail ("Inference failed - " + run.writeFailure);
                return Result::Failed;
            }
            if (canRetry && ! isWorkerListening())
            {
                qv_util::logWarning ("InferenceChunkProcessor - the inference worker ended before the request reached it, sending it again");
                continue;
            }
            fail ("Failed to send inference input message");
            return Result::Failed;
        }

        if (requestFile != juce::File())
            unansweredRequestFiles.addIfNotAlreadyThere (requestFile);

        const auto outcome = waitForAnswer (run);

        if (outcome == WaitOutcome::answered)
        {
            // Read by the worker, which deleted the file; so were those of the requests before.
            unansweredRequestFiles.removeIf ([] (const juce::File& file) { return ! file.exists(); });
            unansweredRequestFiles.removeFirstMatchingValue (requestFile);
        }
        else
        {
            removeRequestFilesNobodyReads();
        }

        if (outcome == WaitOutcome::cancelled)
        {
            withdrawRequest (requestFile);
            return Result::Cancelled;
        }

        if (outcome == WaitOutcome::timedOut)
        {
            fail ("Inference failed - timeout after " + juce::String (options.answerTimeoutMs) + "ms - keeping original buffer");
            return Result::Failed;
        }

        if (outcome == WaitOutcome::workerLost)
        {
            if (canRetry)
            {
                qv_util::logWarning ("InferenceChunkProcessor - the inference worker ended during the request, starting it again and sending the request once more");
                continue;
            }
            fail ("Inference failed - the inference worker ended during the request");
            return Result::Failed;
        }

        break;
    }

    juce::String error, answerId;
    bool haveAnswer = false;
    {
        const juce::ScopedLock sl (messageLock);
        if (run.answer != nullptr)
        {
            haveAnswer = true;
            error = run.answer->error;
            answerId = run.answer->id;
        }
    }

    if (! haveAnswer)
    {
        fail ("Inference failed - output message is null");
        return Result::Failed;
    }

    if (error.isNotEmpty())
    {
        fail ("Inference failed - error: " + error);
        return Result::Failed;
    }

    qv_util::logDebug ("Inference completed successfully for message ID: " + answerId);
    return Result::Success;
}

InferenceChunkProcessor::WaitOutcome InferenceChunkProcessor::waitForAnswer (Run& run)
{
    int waited = 0;
    int sinceProbe = 0;

    while (! run.answered)
    {
        if (waited >= options.answerTimeoutMs)
            return WaitOutcome::timedOut;

        if (shouldStopRun (run))
            return WaitOutcome::cancelled;

        if (! run.data->lufsInfo.has_value() && ! run.loudnessTried)
            computeLoudnessIfMissing (run);

        // A worker whose answers cannot be read is as good as gone.
        if (hasBrokenStream())
            return run.answered ? WaitOutcome::answered : WaitOutcome::workerLost;

        if (sinceProbe >= workerProbeMs)
        {
            sinceProbe = 0;
            if (! isWorkerListening())
            {
                // An answer sent just before the worker ended may still be on its way.
                for (int grace = 0; grace < lostWorkerGraceMs && ! run.answered; grace += threadCycleMs)
                    wait (threadCycleMs);
                return run.answered ? WaitOutcome::answered : WaitOutcome::workerLost;
            }
        }

        tendRunAhead();
        if (run.answered)
            break;

        // Only the pauses count towards the time-out; messageReceived wakes the pause.
        wait (threadCycleMs);
        waited += threadCycleMs;
        sinceProbe += threadCycleMs;
    }

    return WaitOutcome::answered;
}

void InferenceChunkProcessor::withdrawRequest (juce::File& requestFile)
{
    // The worker deletes a request's file as it reads it: one still there has not been read,
    // and without it the worker answers at once with a read failure (a late answer nobody
    // takes) instead of working for a chunk that has gone.
    if (requestFile != juce::File() && requestFile.existsAsFile() && requestFile.deleteFile())
    {
        qv_util::logInfo ("InferenceChunkProcessor - a cancelled request was withdrawn before the worker read it");
        unansweredRequestFiles.removeFirstMatchingValue (requestFile);
    }
    requestFile = juce::File();
}

void InferenceChunkProcessor::tendRunAhead()
{
    Run* ahead = nullptr;
    {
        const juce::ScopedLock sl (messageLock);
        ahead = nextRun.get();
    }
    if (ahead == nullptr)
        return;

    if (ahead->cancelled)
    {
        withdrawRequest (ahead->requestFileSentAhead);
        return;
    }

    // Once per run and connection.
    if (ahead->triedAhead || ! isConnected() || hasBrokenStream())
        return;
    ahead->triedAhead = true;

    // A request that cannot be made or sent now is made and sent in its turn (and fails then,
    // with its reason).
    if (juce::String error; ! prepareRequest (*ahead, error))
        return;

    if (const auto requestFile = sendRequest (*ahead))
    {
        ahead->sentAheadOnConnection = connectionNumber;
        ahead->requestFileSentAhead = *requestFile;
        if (*requestFile != juce::File())
            unansweredRequestFiles.add (*requestFile);
    }
}

void InferenceChunkProcessor::computeLoudnessIfMissing (Run& run)
{
    // One attempt per request: a file that cannot be measured is not read again every pause.
    run.loudnessTried = true;
    const auto& data = run.data;

    const auto dryReader = data->getDryAudioFile().createReader();
    if (dryReader == nullptr)
    {
        qv_util::logError ("Failed to load dry audio file for LUFS computation: " + data->dryFile.getFullPathName());
        return;
    }

    data->lufsInfo = qv_dsp::LufsInfo::fromReader (*dryReader, [this, &run] { return shouldStopRun (run); });
    if (data->lufsInfo.has_value())
        qv_util::logInfo ("LUFS data computed");
    else
        qv_util::logError ("Could not compute LUFS data during inference");
}

//==============================================================================
void InferenceChunkProcessor::connectionMade()
{
    qv_util::logInfo ("Connected to inference child process");
}

void InferenceChunkProcessor::connectionLost()
{
    qv_util::logWarning ("Lost connection to inference child process");
}

void InferenceChunkProcessor::messageReceived (const juce::MemoryBlock& message)
{
    qv_util::logInfo ("Received message from inference child process, size: " + juce::String (message.getSize()));

    // Each reader logs its own refusal: one line for a message that cannot be read.
    const auto type = IPCMessage::readType (message);

    if (type == juce::String (InferenceOutputMessage::typeName))
    {
        // The request's audio comes back too; this client keeps its own.
        auto output = InferenceOutputMessage::fromMemoryBlock (message, InferenceOutputMessage::Buffers::discardMain);
        if (output == nullptr)
            return;

        // The answer of the run in hand, or of the run behind it whose request went out ahead.
        juce::String expected;
        {
            const juce::ScopedLock sl (messageLock);
            for (auto* given : { currentRun.get(), nextRun.get() })
            {
                if (given == nullptr || given->input == nullptr || given->answered)
                    continue;
                if (expected.isEmpty())
                    expected = given->input->id;
                if (output->id == given->input->id)
                {
                    given->answer = std::move (output);
                    given->answered = true;
                    break;
                }
            }
        }

        if (output == nullptr)
        {
            notify();
            return;
        }

        qv_util::logWarning ("Received output message with unexpected ID: " + output->id + " (expected: " + expected + ")");
        return;
    }

    if (type == juce::String (InferenceInputMessage::typeName))
    {
        if (auto input = InferenceInputMessage::fromMemoryBlock (message))
            qv_util::logDebug ("Received inference input message for ID: " + input->id);
        return;
    }

    if (type == juce::String (HeartbeatMessage::typeName))
    {
        if (auto heartbeat = HeartbeatMessage::fromMemoryBlock (message))
            qv_util::logDebug ("Received heartbeat message from inference child process: " + heartbeat->id);
        return;
    }

    qv_util::logError ("Failed to deserialize IPC message - unknown type");
}

//==============================================================================
void InferenceChunkProcessor::streamBroken()
{
    notify(); // logged where the stream broke; the waiting thread sees it at once
}

void InferenceChunkProcessor::messageDropped (const juce::MemoryBlock& payload)
{
    // An answer that came as the client closed (a cancelled run's, or one that came too late):
    // nobody else takes its audio files off the hand-off folder.
    qv_util::logInfo ("InferenceChunkProcessor::messageDropped - a message from the inference worker dropped unread at disconnect");
    removeHandOffFilesOf (payload);
}

void InferenceChunkProcessor::readingEnded()
{
    if (options.testPoint)
        options.testPoint (Options::TestPoint::pipeClosing, 0);
}

void InferenceChunkProcessor::removeRequestFilesNobodyReads()
{
    if (unansweredRequestFiles.isEmpty() || isWorkerListening())
        return;

    for (const auto& file : unansweredRequestFiles)
        file.deleteFile();
    unansweredRequestFiles.clear();
}

void InferenceChunkProcessor::endBrokenWorker()
{
    disconnect();
    const juce::ScopedLock sl (childLock);
    if (startedChild && childProcess->isRunning())
    {
        qv_util::logWarning ("InferenceChunkProcessor - ending the inference worker whose answers could not be read");
        childProcess->kill();
    }
}

void InferenceChunkProcessor::quitChildProcess()
{
    stopThread (-1);

    // Writing to a pipe nobody reads would wait for ever, so the worker is asked only while
    // it listens.
    const bool listening = ! hasBrokenStream() && isWorkerListening();
    if (! isConnected() && listening)
        if (const auto path = pipe_location::getPipePath (pipeName); path.isNotEmpty() && claimPipe())
            connectToPipe (path);

    const bool asked = isConnected() && listening && sendMessage (ExitProcessMessage().toMemoryBlock());

    // The worker we started is waited for a bounded time, ended when it does not go, and
    // reaped either way: no process outlives the program. The wait happens on a thread of
    // the process, and so do the clean-ups that need the worker gone.
    std::shared_ptr<WorkerProcess> quitting;
    {
        const juce::ScopedLock sl (childLock);
        if (startedChild && childProcess->isRunning())
        {
            if (asked)
            {
                quitting = std::move (childProcess);
                childProcess = std::make_unique<WorkerProcess>();
            }
            else
            {
                qv_util::logWarning ("InferenceChunkProcessor - the inference worker cannot be reached, ending it");
                childProcess->kill();
            }
        }
    }

    // A worker that quits may still answer the request it works on: the answer would go with
    // the pipe, and its audio files with nobody to remove them. The pipe's receiving end is held
    // until the worker has gone, and what it sent by then is dropped with its files.
    std::shared_ptr<HeldReadEnd> heldReadEnd;
    if (quitting != nullptr)
        heldReadEnd = holdReadEnd();

    disconnect();

    const auto endedPipePath = startedChild ? pipe_location::getPipePath (pipeName) : juce::String();
    if (quitting != nullptr)
    {
        quittingWorkers().add ([quitting, timeoutMs = options.workerQuitTimeoutMs, endedPipePath, heldReadEnd, pipe = pipeName,
                                answerFolders = answer_files::Folders::current(), requestFiles = std::exchange (unansweredRequestFiles, {})]
        {
            const auto dropAnswersSent = [&heldReadEnd]
            {
                if (heldReadEnd != nullptr)
                    for (const auto& payload : heldReadEnd->takeWaitingFrames())
                        removeHandOffFilesOf (payload);
            };

            // Read meanwhile too: a full pipe would hold the worker's answer, and its end.
            constexpr int readEveryMs = 50;
            bool ended = false;
            for (int waited = 0;; waited += readEveryMs)
            {
                ended = quitting->waitForExit (juce::jlimit (0, readEveryMs, timeoutMs - waited));
                dropAnswersSent();
                if (ended || waited + readEveryMs >= timeoutMs)
                    break;
            }
            if (! ended)
            {
                qv_util::logWarning ("InferenceChunkProcessor - the inference worker did not quit in time, ending it");
                quitting->kill();
            }
            dropAnswersSent();
            for (const auto& file : requestFiles)
                file.deleteFile();
            // What is left of an answer it was writing as it went, no message names.
            answer_files::removeFilesOf (pipe, answerFolders);
            removePipeFilesOfEndedWorker (endedPipePath);
        });
    }
    else
    {
        removeRequestFilesNobodyReads();
        if (startedChild && ! isWorkerRunning())
            answer_files::removeFilesOf (pipeName);
        removePipeFilesOfEndedWorker (endedPipePath);
    }

    claim.release();
}
