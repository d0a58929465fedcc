/*
 * Works through a list of audio files one job at a time. start() hands over to startNextFile(),
 * which picks a pending row, names its output and launches a job. The job's result is only stored;
 * an asynchronous update applies it, destroys the job and moves on, until no row is pending and
 * finish() ends the run. stop() goes to finish() directly. The generation number and the alive
 * token decide whether a job's callback still counts, and inCallback tells stop() whether the job
 * may be destroyed at once.
 */
#include "BatchRunner.h"

#include "BatchOutputFile.h"

#include <Brisquel/files/decoding/InputAudioFile.h>

#include <qv_util/qv_util.h>
#include <qv_util/audio/AudioFileOpening.h>

#include <unordered_set>

namespace batch
{
bool isRowFailed (int state) noexcept
{
    return state == BatchFile::inputFailed || state == BatchFile::outputFailed || state == BatchFile::failed;
}

// Depends on the enum's order: done to failed are the values 3 to 6 without a gap, so a new state
// placed among them would count as finished.
bool isRowFinished (int state) noexcept
{
    return state >= BatchFile::done && state <= BatchFile::failed;
}

BatchRunner::BatchRunner (JobFactory factory, DurationProvider provider)
    : jobFactory (std::move (factory)),
      durationProvider (std::move (provider))
{
}

BatchRunner::~BatchRunner()
{
    // Dropped first, so a callback that a job makes while being destroyed finds the token expired
    // and touches no member.
    alive.reset();
    cancelPendingUpdate();
    parkedJob.reset();
    currentJob.reset();

    if (running && settings.deletePresetWhenDone && settings.presetFile != juce::File())
        settings.presetFile.deleteFile();
}

double BatchRunner::readDuration (const juce::File& file)
{
    const auto reader = qv_util::createAudioFileReader (file);

    // The negated comparison refuses a NaN rate too. With a valid one, 441000 samples at 44100 Hz
    // give 10.0.
    if (reader == nullptr || ! (reader->sampleRate > 0.0))
        return -1.0;

    return (double) reader->lengthInSamples / reader->sampleRate;
}

void BatchRunner::changed()
{
    if (onChanged)
        onChanged();
}

std::vector<BatchFile> BatchRunner::readRows (const juce::Array<juce::File>& files, const DurationProvider& provider,
                                              const std::atomic<bool>* cancelled)
{
    std::vector<BatchFile> result;
    result.reserve ((size_t) files.size());

    for (const auto& file : files)
    {
        if (cancelled != nullptr && cancelled->load())
            break;

        BatchFile row;
        row.input = file;
        row.duration = provider ? provider (file) : -1.0;
        result.push_back (row);
    }

    return result;
}

int BatchRunner::addFiles (const juce::Array<juce::File>& files)
{
    return addRows (readRows (files, durationProvider));
}

int BatchRunner::addRows (const std::vector<BatchFile>& newRows)
{
    // Same file as the file system sees it: on Linux names differing in case are two files.
    // A set keeps thousands of additions from comparing every new file with every row.
    std::unordered_set<juce::String> listed;
    listed.reserve (rows.size() + newRows.size());
    for (const auto& row : rows)
        listed.insert (row.input.getFullPathName());

    int added = 0;

    for (const auto& newRow : newRows)
    {
        if (! listed.insert (newRow.input.getFullPathName()).second)
            continue;

        // Only input and duration are taken over; state, output and problem start fresh whatever
        // the caller passed.
        BatchFile row;
        row.input = newRow.input;
        row.duration = newRow.duration;
        rows.push_back (row);
        ++added;
    }

    if (added > 0)
        changed();

    return added;
}

bool BatchRunner::canRemoveRow (int index) const
{
    // Removal shifts the later rows, which would leave currentIndex on the wrong one, hence the
    // refusal during a run. Done rows go only through clear().
    return ! running && index >= 0 && index < (int) rows.size() && rows[(size_t) index].state != BatchFile::done;
}

bool BatchRunner::removeRow (int index)
{
    if (! canRemoveRow (index))
        return false;

    rows.erase (rows.begin() + index);
    changed();
    return true;
}

bool BatchRunner::clear()
{
    if (running)
        return false;

    if (! rows.empty())
    {
        rows.clear();
        changed();
    }

    return true;
}

BatchRunner::Counts BatchRunner::countStates() const
{
    Counts counts;
    counts.total = (int) rows.size();

    for (const auto& row : rows)
    {
        switch (row.state)
        {
            case BatchFile::pending: ++counts.pending; break;
            case BatchFile::done: ++counts.done; break;
            case BatchFile::inputFailed: ++counts.inputFailures; break;
            case BatchFile::outputFailed: ++counts.outputFailures; break;
            case BatchFile::failed: ++counts.otherFailures; break;
            // Analysing and writing rows count only in total, so during a run the other counters
            // can add up to one less.
            default: break;
        }
    }

    return counts;
}

bool BatchRunner::start (const BatchSettings& settingsToUse)
{
    if (running || ! settingsToUse.hasOutputFolder() || ! settingsToUse.hasSuffix())
        return false;

    const auto pendingRows = std::count_if (rows.begin(), rows.end(),
                                            [] (const BatchFile& row) { return row.state == BatchFile::pending; });

    if (pendingRows == 0)
        return false;

    settings = settingsToUse;
    running = true;
    qv_util::logInfo ("BatchRunner::start - " + juce::String ((int) pendingRows) + " files");
    startNextFile();
    return true;
}

void BatchRunner::startNextFile()
{
    // Searched from the top each time, so rows appended during the run are reached and finished
    // ones are passed over.
    const auto next = std::find_if (rows.begin(), rows.end(),
                                    [] (const BatchFile& row) { return row.state == BatchFile::pending; });

    if (next == rows.end())
    {
        finish();
        return;
    }

    currentIndex = (int) std::distance (rows.begin(), next);
    const int index = currentIndex;

    // Refused before any work, and before an output is named; the run goes on with the next.
    // A name that was not UTF-8 is only shown: the file it stands for cannot be named again,
    // and an output named after it would be a name the user never gave.
    next->problem = qv_util::isShownForBrokenName (next->input)
                        ? "File name is not valid UTF-8: " + next->input.getFileName()
                        : input_audio_file::channelRefusal (next->input);

    if (next->problem.isNotEmpty())
    {
        qv_util::logWarning ("BatchRunner::startNextFile - " + next->problem);
        // No job exists for this row, so the outcome is posted as if a job had reported it. Going
        // through the asynchronous update keeps a long series of refused rows from nesting calls.
        ++generation;
        pendingResult = jobInputUnusable;
        hasPendingResult = true;
        changed();
        triggerAsyncUpdate();
        return;
    }

    next->output = makeOutputFile (next->input, settings.outputFolderMode, settings.outputFolder, settings.suffix,
                                   [this, index] (const juce::File& candidate)
                                   {
                                       if (candidate.exists())
                                           return true;

                                       for (int i = 0; i < (int) rows.size(); ++i)
                                           if (i != index && rows[(size_t) i].output == candidate)
                                               return true;

                                       return false;
                                   });
    // Naming again without a predicate gives the plain name to compare with. For Take.wav, suffix
    // " Brisquel" and an existing Take Brisquel.wav, the output is Take Brisquel 2.wav and the
    // plain name Take Brisquel.wav, so renamed is true.
    next->renamed = next->output
                    != makeOutputFile (next->input, settings.outputFolderMode, settings.outputFolder, settings.suffix, {});
    next->state = BatchFile::analysing;
    next->progress = 0.0;
    const int thisFile = ++generation;

    currentJob = jobFactory ? jobFactory() : nullptr;
    changed();

    if (currentJob == nullptr)
    {
        pendingResult = jobAnalysisFailed;
        hasPendingResult = true;
        triggerAsyncUpdate();
        return;
    }

    std::weak_ptr<bool> runnerAlive = alive;
    BatchFileJob::Callbacks callbacks;

    callbacks.progress = [this, runnerAlive, thisFile] (double progress, bool writing)
    {
        // The token is tested first, since the other tests read members of the runner. A report
        // after done is ignored, as the result already waits.
        if (runnerAlive.expired() || thisFile != generation || ! running || hasPendingResult || currentIndex < 0
            || currentIndex >= (int) rows.size())
            return;

        auto& row = rows[(size_t) currentIndex];
        row.state = writing ? BatchFile::writing : BatchFile::analysing;
        row.progress = writing ? 1.0 : juce::jlimit (0.0, 1.0, progress);

        // Saved and restored, not just cleared: a report made within start() must leave the flag
        // set for the rest of that call, or a stop() there would destroy the running job.
        const bool wasInCallback = inCallback;
        inCallback = true;
        changed();
        inCallback = wasInCallback;
    };

    callbacks.done = [this, runnerAlive, thisFile] (JobResult result)
    {
        if (runnerAlive.expired() || thisFile != generation || ! running || hasPendingResult)
            return;

        // Only noted here, because the job is still executing; handleAsyncUpdate() destroys it
        // after this call has returned.
        pendingResult = result;
        hasPendingResult = true;
        triggerAsyncUpdate();
    };

    // Looked up afresh and copied: changed() above and the job's own reports can lead to
    // addRows(), whose push_back may move the rows in memory.
    const auto& row = rows[(size_t) currentIndex];
    const auto input = row.input;
    const auto output = row.output;
    // The job may stop the run (and so be parked) from within start.
    auto* job = currentJob.get();
    const bool wasInCallback = inCallback;
    inCallback = true;
    job->start (input, output, settings.presetFile, std::move (callbacks));
    inCallback = wasInCallback;
}

void BatchRunner::applyResult (JobResult result, const juce::String& problem)
{
    if (currentIndex < 0 || currentIndex >= (int) rows.size())
        return;

    auto& row = rows[(size_t) currentIndex];
    // A reason set by startNextFile() stays when there was no job to ask.
    if (result == jobInputUnusable && problem.isNotEmpty())
        row.problem = problem;

    switch (result)
    {
        case jobWritten: row.state = BatchFile::done; row.progress = 1.0; return;
        case jobInputUnusable: row.state = BatchFile::inputFailed; break;
        case jobOutputNotWritten: row.state = BatchFile::outputFailed; break;
        case jobAnalysisFailed:
        default: row.state = BatchFile::failed; break;
    }

    row.progress = 0.0;
}

void BatchRunner::handleAsyncUpdate()
{
    parkedJob.reset();

    // A stopped run leaves no pending result, so this call then only frees the parked job.
    if (! hasPendingResult)
        return;

    const auto result = pendingResult;
    hasPendingResult = false;
    const auto problem = currentJob != nullptr ? currentJob->getProblem() : juce::String();
    currentJob.reset();

    if (currentIndex >= 0 && currentIndex < (int) rows.size())
    {
        applyResult (result, problem);
        const auto& row = rows[(size_t) currentIndex];
        qv_util::logInfo ("BatchRunner - " + row.input.getFileName() + " finished with state " + juce::String (row.state));
    }

    startNextFile();
}

void BatchRunner::stop()
{
    if (! running)
        return;

    ++generation;
    cancelPendingUpdate();

    if (currentIndex >= 0 && currentIndex < (int) rows.size())
    {
        if (hasPendingResult)
        {
            // The job had already ended, so its outcome is kept; a written file stays done instead
            // of being processed again in the next run.
            applyResult (pendingResult, currentJob != nullptr ? currentJob->getProblem() : juce::String());
        }
        else
        {
            auto& row = rows[(size_t) currentIndex];
            // Back to pending, so the next start() takes the file up again; with output cleared,
            // its name no longer blocks other rows.
            row.state = BatchFile::pending;
            row.progress = 0.0;
            row.output = juce::File();
            row.renamed = false;
        }
    }

    hasPendingResult = false;

    if (inCallback)
    {
        parkedJob = std::move (currentJob);
        triggerAsyncUpdate();
    }
    else
    {
        currentJob.reset();
    }

    qv_util::logInfo ("BatchRunner::stop");
    finish();
}

void BatchRunner::finish()
{
    // Cleared, and the preset deleted, before the owner is told: a start() from onFinished needs
    // running to be false and replaces settings.
    running = false;
    currentIndex = -1;

    if (settings.deletePresetWhenDone && settings.presetFile != juce::File())
        settings.presetFile.deleteFile();

    changed();

    if (onFinished)
        onFinished();
}
} // namespace batch
