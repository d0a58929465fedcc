/*
 * Takes one input file through analysis to a written WAV as a state machine on the message thread.
 * start() opens and checks the input, then either calls beginAnalysis() or polls until the
 * analysable of the file before is gone. While chunks are worked on, the timer and the analysis
 * manager's notification both lead to checkForCompletion(), which posts writeOutput() once no work
 * is left. Failures and success alike end in finish(), which reports a single result. Jobs share
 * one static weak pointer, through which each sees whether its predecessor's analysable still
 * lives.
 */
#include "AnalysableBatchFileJob.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/analysis/scheduler/AnalysisPending.h>
#include <Brisquel/files/decoding/InputAudioFile.h>
#include <Brisquel/files/decoding/PrivateFile.h>
#include <Brisquel/files/decoding/WavTranscoder.h>
#include <Brisquel/files/export/FileExporter.h>
#include <Brisquel/files/export/RenderPreset.h>
#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/qv_util.h>
#include <qv_util/audio/AudioFileOpening.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// The analysable of the most recently begun batch file.
std::weak_ptr<Analysable>& fileBefore()
{
    // One per process, shared by all jobs. It is weak so that remembering the analysable does not
    // keep it alive; before the first file it is empty, which reads as expired, so the first job
    // does not wait.
    static std::weak_ptr<Analysable> analysable;
    return analysable;
}

} // namespace

AnalysableBatchFileJob::AnalysableBatchFileJob (AnalysisManager* manager)
    : PluginModelObject (manager),
      analysisManager (manager),
      playHeadState (std::make_shared<qv_dsp::PlayHeadState>())
{
    exporter = std::make_unique<FileExporter> (this);
}

AnalysableBatchFileJob::~AnalysableBatchFileJob()
{
    stopTimer();
    // The call posted by checkForCompletion() holds a weak pointer to this flag. Releasing it
    // turns a call still in the message queue into a no-op instead of a use of the destroyed job.
    alive.reset();

    if (analysable != nullptr)
    {
        analysable->removeFromAnalysisQueue();
        // The weak pointer and the folder are taken before the reset, as afterwards there is no
        // analysable to ask. If the pointer has expired after the reset, the job held the last
        // reference, and a cache folder still on the disk is worth a warning.
        std::weak_ptr<Analysable> released = analysable;
        const auto cacheFolder = analysable->getCacheFolder();
        analysable.reset();

        if (! released.expired())
            qv_util::logInfo ("AnalysableBatchFileJob - the analysable of " + inputFile.getFileName()
                              + " is still held for a moment; its cache folder goes when it is released");
        else if (cacheFolder != juce::File() && cacheFolder.exists())
            qv_util::logWarning ("AnalysableBatchFileJob - the cache folder of " + inputFile.getFileName()
                                 + " is still there: " + cacheFolder.getFullPathName());
    }

    exporter.reset();
}

batch::BatchRunner::JobFactory AnalysableBatchFileJob::makeFactory (AnalysisManager* manager)
{
    // Captures the bare pointer, so the manager must outlive the factory and the jobs it makes.
    return [manager] { return std::make_unique<AnalysableBatchFileJob> (manager); };
}

juce::File AnalysableBatchFileJob::makeBatchSettingsPreset (Analysable& source)
{
    auto manager = source.getPresetFileManager();

    if (manager == nullptr)
        return {};

    // In the product's own temporary folder under a name no other user or program can
    // guess ahead of time; a subfolder, because the start-up tidying of the temporary folder
    // deletes older files there and a long batch still reads its preset.
    const auto folder = qv_util::folders::getTemporaryFolder().getChildFile ("batch");
    if (! folder.createDirectory())
        return {};
    const auto file = folder.getChildFile ("Brisquel batch settings " + juce::Uuid().toString() + ".QV");

    // A reported success without a file on the disk counts as a failure too, so the caller gets
    // either a preset that exists or an empty file.
    if (! manager->savePreset (file, false) || ! file.existsAsFile())
        return {};

    return file;
}

//==============================================================================
void AnalysableBatchFileJob::start (const juce::File& input, const juce::File& output, const juce::File& preset,
                                    Callbacks callbacksToUse)
{
    inputFile = input;
    outputFile = output;
    callbacks = std::move (callbacksToUse);
    state = analysing;

    // Opened once: a rename or a deletion of the input changes nothing from here on.
    openedInput = qv_util::OpenedFile::open (input);
    const auto facts = input_audio_file::readFacts (openedInput);

    if (! facts.readable || openedInput.getSize() > maxInputBytes)
    {
        qv_util::logWarning ("AnalysableBatchFileJob - cannot read " + input.getFullPathName());
        // The done callback runs here before start() has returned, so a caller must be ready for
        // the result by the time it calls start().
        finish (batch::jobInputUnusable);
        return;
    }

    if (const auto refusal = input_audio_file::channelRefusal (facts, input); refusal.isNotEmpty())
    {
        qv_util::logWarning ("AnalysableBatchFileJob - " + refusal);
        finish (batch::jobInputUnusable);
        return;
    }

    sampleRate = facts.sampleRate;
    presetFile = preset;

    if (callbacks.progress)
        callbacks.progress (0.0, false);

    if (state == finished)
        return;

    // Waiting is done by timer ticks of 20 ms and not by a loop, which would block the message
    // thread.
    if (! fileBefore().expired())
    {
        qv_util::logInfo ("AnalysableBatchFileJob - waiting for the analysable of the file before to be released");
        state = waiting;
        waitStart = juce::Time::getMillisecondCounterHiRes();
        startTimer (20);
        return;
    }

    beginAnalysis();
}

void AnalysableBatchFileJob::beginAnalysis()
{
    // Set again because the job may arrive here from waiting; the timer and checkForCompletion()
    // ignore a job that is not analysing.
    state = analysing;
    // A compressed input is read through its decoded WAV, which leaves nothing on the disk.
    const auto dry = WavTranscoder::transcodeAndHold (openedInput);

    analysable = dry.isOpen() ? Analysable::create (inputFile.getFileNameWithoutExtension(), this, DryAudioFile (dry), juce::File())
                              : nullptr;

    // An input that could not be decoded gives a null analysable above, so it shares this ending
    // with a failed creation and with a file that yields no chunks.
    if (analysable == nullptr || analysable->getChunks().isEmpty())
    {
        qv_util::logWarning ("AnalysableBatchFileJob - no analysable for " + inputFile.getFullPathName());
        finish (batch::jobInputUnusable);
        return;
    }

    sampleRate = analysable->getFileSampleRate();
    // Makes the next job wait for this analysable.
    fileBefore() = analysable;

    // A section soloed in the editor must not reach the batch output.
    applyRenderPreset (*analysable, presetFile);

    qv_util::logInfo ("AnalysableBatchFileJob - analysing " + inputFile.getFullPathName() + " into "
                      + outputFile.getFullPathName());
    // Comes after the preset, so that the chunks are queued with the batch's settings already in
    // place.
    analysable->queueChunksInRange (std::nullopt);
    startTimerHz (5);
}

void AnalysableBatchFileJob::timerCallback()
{
    if (state == waiting)
    {
        const bool held = ! fileBefore().expired();

        // If the old analysable goes after 45 ms, the tick at about 60 ms falls through and
        // begins. If it never goes, the first tick at or past 10000 ms begins anyway, so one
        // lingering reference cannot stall the batch.
        if (held && juce::Time::getMillisecondCounterHiRes() - waitStart < (double) previousAnalysableWaitMs)
            return;

        // Ends the 20 ms polling; beginAnalysis() starts its own slower timer when it succeeds.
        stopTimer();

        if (held)
            qv_util::logWarning ("AnalysableBatchFileJob - the analysable of the file before is still held, going on");

        beginAnalysis();
        return;
    }

    if (state != analysing || analysable == nullptr)
        return;

    if (analysable->inferenceFailed.load())
    {
        // An input changed in place is the more exact reason for a failure, so it is asked about
        // first and reported as unusable input.
        if (! finishIfInputChanged())
            finish (batch::jobAnalysisFailed);
        return;
    }

    updateProgress();
    checkForCompletion();
}

// Weighs chunks by their length in seconds, inference being the first half of a chunk's work and
// algorithmic processing the second. With chunks of 30, 30 and 10 s, the first done, the second at
// 0.4 of its inference and the third queued, 30 + 0.5 * 0.4 * 30 = 36 of 70 s gives about 0.51.
void AnalysableBatchFileJob::updateProgress()
{
    if (analysable == nullptr || analysisManager == nullptr)
        return;

    const auto snapshot = analysisManager->getState();
    const auto status = analysisManager->getStatus();
    double total = 0.0, doneSeconds = 0.0;

    // The running step's own progress, from the status entry of the same chunk.
    const auto stepProgress = [&] (juce::Range<double> range)
    {
        // Status entries carry times and no chunk pointer that could be compared here, so the
        // entry is found by analysable and range. Without a match the step counts as just begun.
        for (const auto& running : status.runningChunks)
            if (running.analysable.lock() == analysable && juce::approximatelyEqual (running.start, range.getStart())
                && juce::approximatelyEqual (running.end, range.getEnd()))
                return juce::jlimit (0.0, 1.0, running.progress);

        return 0.0;
    };

    for (const auto& chunk : analysable->getChunks())
    {
        const auto range = chunk->getTimeRange (false);
        const double d = range.getLength();
        total += d;

        // The running steps are tested before the queue: a chunk neither running nor queued counts
        // as done, so a running one that has left the queue would otherwise be counted in full.
        if (chunk == snapshot.chunkInInference)
            doneSeconds += 0.5 * stepProgress (range) * d;
        else if (chunk == snapshot.chunkInAlgorithmicProcessing)
            doneSeconds += (0.5 + 0.5 * stepProgress (range)) * d;
        else if (! analysisManager->isQueued (chunk))
            doneSeconds += d;
    }

    if (total <= 0.0)
        return;

    // Progress does not go back: if a chunk is queued again and the sum falls from 0.51 to 0.43,
    // 0.51 stays.
    const double now = juce::jmax (progress, juce::jlimit (0.0, 1.0, doneSeconds / total));

    if (now != progress)
    {
        progress = now;

        if (callbacks.progress)
            callbacks.progress (progress, false);
    }
}

void AnalysableBatchFileJob::checkForCompletion()
{
    if (state != analysing || analysable == nullptr || analysisManager == nullptr)
        return;

    // Tested here as well because the manager's notification can arrive between two timer ticks.
    // It must precede the completion test, or a file with a failed chunk and no work left would be
    // written.
    if (analysable->inferenceFailed.load())
    {
        if (! finishIfInputChanged())
            finish (batch::jobAnalysisFailed);
        return;
    }

    if (isBeingAnalysed (*analysable))
        return;

    // Changed before the callback below, so that a second notification returns at the top and the
    // output is posted once.
    state = writing;
    stopTimer();
    progress = 1.0;

    if (callbacks.progress)
        callbacks.progress (1.0, true);

    // Writing is posted so that the timer or manager callback that led here returns before the
    // long export starts.
    std::weak_ptr<bool> jobAlive = alive;
    juce::MessageManager::callAsync (
        [this, jobAlive]
        {
            if (! jobAlive.expired())
                writeOutput();
        });
}

void AnalysableBatchFileJob::analysisManagerStateChanged (AnalysisManager*, bool newResultsStored)
{
    if (newResultsStored)
        checkForCompletion();
}

bool AnalysableBatchFileJob::writeWithoutReplacing (const juce::StringPairArray& metadata)
{
    // The temporary file lies in the output's own folder because a rename cannot cross file
    // systems. For "take.wav" its name begins with ".take-" and ends with ".wav".
    const auto folder = outputFile.getParentDirectory();
    const auto temporary = private_file::createTemporary (folder, "." + outputFile.getFileNameWithoutExtension() + "-",
                                                          ".wav");

    if (temporary == juce::File())
        return false;

    bool moved = false;

    if (exporter->exportProcessedAudioFileTo (temporary, sampleRate, metadata) && temporary.existsAsFile())
    {
        // An output is a user's file, not a private one.
        ::chmod (temporary.getFullPathName().toRawUTF8(), 0644);
        // Moves only when no file of that name exists, so a file made meanwhile is kept.
        moved = ::renameat2 (AT_FDCWD, temporary.getFullPathName().toRawUTF8(), AT_FDCWD,
                             outputFile.getFullPathName().toRawUTF8(), RENAME_NOREPLACE)
                == 0;
    }

    // Reached after a failed export as well as after a refused move, so neither leaves a temporary
    // file behind.
    if (! moved)
        temporary.deleteFile();

    return moved;
}

void AnalysableBatchFileJob::writeOutput()
{
    if (state != writing || analysable == nullptr)
        return;

    // Spares a render that could not be moved into place. It does not replace the check made by
    // the move itself, since a file may still appear during the export.
    if (outputFile.exists())
    {
        qv_util::logWarning ("AnalysableBatchFileJob - " + outputFile.getFullPathName() + " exists meanwhile, not written");
        finish (batch::jobOutputNotWritten);
        return;
    }

    const auto folder = outputFile.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        qv_util::logWarning ("AnalysableBatchFileJob - cannot create " + folder.getFullPathName());
        finish (batch::jobOutputNotWritten);
        return;
    }

    if (finishIfInputChanged())
        return;

    juce::StringPairArray metadata;

    // Carries the input's metadata over to the output; without a reader the output is written with
    // none.
    if (const auto reader = analysable->getDryAudio().createReader())
        metadata = reader->metadataValues;

    // An export that read an input changed under it writes nothing (FileExporter).
    const bool written = writeWithoutReplacing (metadata) && outputFile.existsAsFile();
    // Asked again because the input may have changed during the export, which should be reported
    // as unusable input and not as an output problem.
    if (! written && finishIfInputChanged())
        return;

    if (written)
    {
        qv_util::logInfo ("AnalysableBatchFileJob - wrote " + outputFile.getFullPathName());
    }
    else if (outputFile.exists())
    {
        qv_util::logWarning ("AnalysableBatchFileJob - " + outputFile.getFullPathName() + " exists meanwhile, not written");
    }
    else
    {
        qv_util::logInfo ("AnalysableBatchFileJob - could not write " + outputFile.getFullPathName());
    }

    finish (written ? batch::jobWritten : batch::jobOutputNotWritten);
}

// True means the job has ended and the caller must return at once. The problem text is set before
// finish(), so that the done callback can already read it through getProblem().
bool AnalysableBatchFileJob::finishIfInputChanged()
{
    if (analysable == nullptr || ! analysable->getDryAudio().hasChanged())
        return false;

    // Named by the input, not by the WAV a compressed one was decoded into.
    problem = DryAudioFile::describeChange (inputFile);
    qv_util::logWarning ("AnalysableBatchFileJob - " + problem);
    finish (batch::jobInputUnusable);
    return true;
}

void AnalysableBatchFileJob::finish (batch::JobResult result)
{
    // The first result stands; later calls are ignored, so done is called at most once.
    if (state == finished)
        return;

    state = finished;
    stopTimer();

    // Called through a local copy, which stays valid even if the callback destroys the job. For
    // the same reason no member is touched after it.
    if (auto done = callbacks.done)
        done (result);
}

//==============================================================================
juce::Array<std::shared_ptr<Analysable>> AnalysableBatchFileJob::getActiveAnalysables()
{
    juce::Array<std::shared_ptr<Analysable>> list;

    if (analysable != nullptr)
        list.add (analysable);

    return list;
}

juce::Array<ActivePlaybackRegion> AnalysableBatchFileJob::getActivePlaybackRegions()
{
    juce::Array<ActivePlaybackRegion> list;

    if (analysable == nullptr)
        return list;

    // The whole file as a single region starting at sample 0 and unstretched, so timeline and file
    // positions are the same.
    ActivePlaybackRegion region;
    region.analysable = analysable;
    region.timelineStartSample = 0;
    region.timelineEndSample = analysable->getLengthInSamples();
    region.analysableStartSample = 0;
    region.timeRatio = 1.0;
    list.add (region);
    return list;
}

juce::Array<ActivePlaybackRegion> AnalysableBatchFileJob::getActivePlaybackRegionsOf (std::shared_ptr<Analysable> other)
{
    if (other != nullptr && other == analysable)
        return getActivePlaybackRegions();

    return {};
}

double AnalysableBatchFileJob::getSampleRate()
{
    // 44100 until start() has read the input's rate, then the analysable's own rate once it
    // exists.
    return sampleRate;
}

qv_dsp::PlayHeadState* AnalysableBatchFileJob::getPlayHeadState()
{
    return playHeadState.get();
}

AnalysisManager* AnalysableBatchFileJob::getAnalysisManager()
{
    return analysisManager;
}

std::shared_ptr<juce::UndoManager> AnalysableBatchFileJob::getUndoManager()
{
    // A batch job keeps no undo history, so code that asks its model object for one must accept
    // null.
    return nullptr;
}

std::shared_ptr<SerialisationManager> AnalysableBatchFileJob::getSerialisationManager()
{
    return nullptr;
}
