/*
 * Works through the plan one entry at a time without blocking: processFiles checks an entry, hands
 * it to the processor and returns, and the next step comes from a processor callback or from the
 * stall timer. A file ends in fileFinished, in timerCallback when it stalls, or in interrupt, and
 * each of these raises generation, so a late callback for that file no longer matches. They share
 * currentIndex, currentInput and the two counters. endRun and interrupt set finished before they
 * pass the exit code to onFinished.
 */
#include "CliRun.h"

#include "CliExitCode.h"
#include "CliInterruption.h"

#include <Brisquel/files/decoding/InputAudioFile.h>
#include <qv_util/audio/DamagedSpans.h>

#include <cmath>
#include <limits>
#include <utility>

// The console and the processor are held by reference, so both must outlive the run; the plan and
// the callback are moved in and belong to it.
CliRun::CliRun (std::vector<CliPlanEntry> planToRun, double sampleRateOptionToUse, CliConsole& consoleToUse,
                CliFileProcessor& processorToUse, std::function<void (int)> onFinishedToUse, int stallLimit)
    : plan (std::move (planToRun)),
      sampleRateOption (sampleRateOptionToUse),
      console (consoleToUse),
      processor (processorToUse),
      onFinished (std::move (onFinishedToUse)),
      stallLimitMs (stallLimit)
{
}

// alive goes away with the members, so callbacks the processor still holds find their weak pointer
// expired and leave the deleted run alone.
CliRun::~CliRun()
{
    stopTimer();
}

void CliRun::start()
{
    if (finished) // interrupted before it began
        return;

    // processFiles advances the index before it reads the plan, so -1 makes plan[0] the first
    // entry.
    currentIndex = -1;
    processFiles();
}

// Loops over entries that end at once and returns as soon as one is left running; fileFinished or
// timerCallback then calls it again for the next entry.
void CliRun::processFiles()
{
    const int total = (int) plan.size();

    for (;;)
    {
        ++currentIndex;

        if (currentIndex >= total)
        {
            endRun();
            return;
        }

        const auto& entry = plan[(size_t) currentIndex];
        // The counter appears only with two or more entries: the second of three is announced as
        // "[2/3] Processing ...".
        const auto prefix = total >= 2 ? "[" + juce::String (currentIndex + 1) + "/" + juce::String (total) + "] "
                                       : juce::String();
        double outputSampleRate = 0.0;
        qv_util::OpenedFile input;

        if (! checkInput (entry, input, outputSampleRate))
            continue;

        console.printPart (prefix + "Processing " + entry.input.getFileName() + "...");
        // Both times start equal, so the stall limit counts from the start of the file even if the
        // processor never reports progress.
        startTime = lastProgressTime = juce::Time::getMillisecondCounterHiRes();

        // The callbacks capture this number by value. Once the file has ended, generation is
        // higher and their comparison fails.
        const int thisFile = ++generation;
        std::weak_ptr<bool> runAlive = alive;

        CliFileProcessor::Callbacks callbacks;
        callbacks.progressed = [this, runAlive, thisFile]
        {
            if (! runAlive.expired() && thisFile == generation)
                lastProgressTime = juce::Time::getMillisecondCounterHiRes();
        };
        // The weak pointer has to be tested before any member is touched, since the call may come
        // after the run is gone; fileFinished compares the number itself.
        callbacks.finished = [this, runAlive, thisFile] (CliFileResult result)
        {
            if (! runAlive.expired())
                fileFinished (thisFile, std::move (result));
        };

        // While this is set, fileFinished only stores the result. Calling processFiles from there
        // would nest one more call for each file that ends inside startFile.
        inStart = true;
        resultDuringStart.reset();
        // Must be set before startFile, because report takes the damage of the input from it even
        // when the result arrives during that call.
        currentInput = input;
        processor.startFile (entry, input, outputSampleRate, std::move (callbacks));
        inStart = false;

        if (! resultDuringStart.has_value())
        {
            // Tells interrupt that a file is in progress and has to be abandoned and counted.
            waitingForFile = true;
            // Looks four times per stall limit, but at least once a second: the default 300000 ms
            // gives 75000, cut to 1000, and a limit of 200 ms gives 50.
            startTimer (juce::jlimit (1, 1000, stallLimitMs / 4));
            return; // waits for the processor
        }

        // Finished inside startFile: report and go on in this same pass, without recursion.
        report (*resultDuringStart);
        resultDuringStart.reset();
    }
}

// Each refusal prints one line and raises failures once, so the caller only has to move on. On
// success input is open and outputSampleRate holds the rate to write.
bool CliRun::checkInput (const CliPlanEntry& entry, qv_util::OpenedFile& input, double& outputSampleRate)
{
    const int total = (int) plan.size();
    const auto prefix = total >= 2 ? "[" + juce::String (currentIndex + 1) + "/" + juce::String (total) + "] "
                                   : juce::String();
    const auto name = entry.input.getFileName();

    // The plan can hold a folder that could not be listed. It has no audio to open, yet counts as
    // one failed entry in the totals.
    if (entry.folderError.isNotEmpty())
    {
        console.printError (prefix + "FAILED - Cannot read folder: " + entry.input.getFullPathName() + " ("
                            + entry.folderError + ")");
        ++failures;
        return false;
    }

    // Its output name would be made from bytes that are not the file's name.
    if (entry.brokenName)
    {
        console.printError (prefix + "FAILED - File name is not valid UTF-8: " + entry.input.getFullPathName());
        ++failures;
        return false;
    }

    // One open that never waits: a named pipe or a device in its place, now or swapped in
    // since the plan was made, is refused on the descriptor; links to files are fine. The
    // run reads this one open file from here to its exports.
    input = qv_util::OpenedFile::open (entry.input);
    const auto facts = input_audio_file::readFacts (input);

    if (! facts.readable)
    {
        console.printError (prefix + "FAILED - Cannot read: " + name + " (it " + facts.fault + ")");
        ++failures;
        return false;
    }

    // The processing works on mono and stereo; further channels would come out silent.
    if (const auto refusal = input_audio_file::channelRefusal (facts, entry.input); refusal.isNotEmpty())
    {
        console.printError (prefix + "FAILED - " + refusal);
        ++failures;
        return false;
    }

    if ((double) facts.lengthInSamples / facts.sampleRate > maxSeconds)
    {
        console.printError (prefix + "FAILED - Exceeds 2 hour limit: " + name);
        ++failures;
        return false;
    }

    // An option of 0 or below means the file's own rate.
    outputSampleRate = sampleRateOption > 0.0 ? sampleRateOption : facts.sampleRate;

    // The export holds a whole file in one buffer; a file too long for it at the output rate
    // would fail only once its whole analysis is done.
    if ((double) facts.lengthInSamples * outputSampleRate / facts.sampleRate > (double) std::numeric_limits<int>::max())
    {
        // A whole rate is printed without decimals, 384000 rather than 384000.0. Two hours at that
        // rate are 2764800000 samples, above the 2147483647 an int can hold.
        const auto rateText = outputSampleRate == std::floor (outputSampleRate) ? juce::String ((juce::int64) outputSampleRate)
                                                                              : juce::String (outputSampleRate);
        console.printError (prefix + "FAILED - Too long to write at " + rateText + " Hz: " + name);
        ++failures;
        return false;
    }

    return true;
}

// Accepts one result per file; a second call, or one that comes after a stall or an interruption,
// fails the comparison.
void CliRun::fileFinished (int fileGeneration, CliFileResult result)
{
    if (finished || fileGeneration != generation)
        return;

    ++generation; // later calls for this file are ignored

    if (inStart)
    {
        resultDuringStart = std::move (result);
        return;
    }

    // The timer stops before the report, and processFiles starts it again if the next file has to
    // be waited for.
    stopTimer();
    waitingForFile = false;
    report (result);
    processFiles();
}

void CliRun::interrupt (int signalNumber)
{
    if (finished)
        return;

    stopTimer();
    finished = true;
    ++generation; // a late result of the dropped file is ignored

    // Between files nothing is abandoned or counted as failed; only the closing line is printed.
    if (waitingForFile)
    {
        waitingForFile = false;
        processor.abandonFile();
        console.printError (" FAILED (interrupted)");
        ++failures;
    }

    console.printError ("Interrupted by " + CliInterruption::nameOf (signalNumber) + ".");

    // SIGINT, number 2, gives 130.
    if (onFinished)
        onFinished (128 + signalNumber);
}

// Completes the line that processFiles began with printPart, and adds to exactly one of the two
// counters: done returns early, every other kind falls out of the switch to the failure count.
void CliRun::report (const CliFileResult& result)
{
    const auto& entry = plan[(size_t) currentIndex];
    // Takes the open file out of the member, so the run's own hold on it ends with this report.
    const auto input = std::exchange (currentInput, {});

    switch (result.kind)
    {
        case CliFileResult::Kind::done:
        {
            const double seconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
            console.printMessage (" done (" + juce::String (seconds, 1) + "s)");
            // Frames lost to damage were read as silence in their place, keeping the time.
            if (const auto damage = qv_util::describeDamage (input); damage.isNotEmpty())
                console.printError ("Warning: " + entry.input.getFileName() + " " + damage);
            ++successes;
            return;
        }
        case CliFileResult::Kind::couldNotCreateAnalysable:
            console.printError (" FAILED (could not create analysable)");
            break;
        case CliFileResult::Kind::analysisFailed:
            console.printError ("FAILED (analysis error) - " + entry.input.getFileName());
            if (result.reason.isNotEmpty())
                console.printError ("Error: " + result.reason);
            break;
        case CliFileResult::Kind::couldNotWrite:
            console.printMessage (" FAILED (could not write " + result.file.getFullPathName()
                                  + (result.reason.isEmpty() ? ")" : ": " + result.reason + ")"));
            break;
        case CliFileResult::Kind::regionsExportError:
            console.printMessage (" FAILED (regions export error)");
            break;
        case CliFileResult::Kind::inputChanged:
            console.printError (" FAILED (input changed)");
            console.printError ("Error: " + result.reason + "; nothing was written.");
            break;
    }

    ++failures;
}

void CliRun::endRun()
{
    stopTimer();
    finished = true;
    const int total = (int) plan.size();

    if (total >= 2)
        console.printMessage ("Completed: " + juce::String (successes) + "/" + juce::String (total) + " succeeded, "
                              + juce::String (failures) + " failed.");

    // Of three entries, one failure gives cliSomeFailed and three give cliAllFailed. An empty plan
    // has no failures and counts as success.
    const int code = failures == 0 ? cliSuccess : (successes == 0 ? cliAllFailed : cliSomeFailed);

    if (onFinished)
        onFinished (code);
}

// Fails the current file once the time since its last progress reaches the limit; a long analysis
// that keeps reporting is left to run.
void CliRun::timerCallback()
{
    if (finished || currentIndex < 0 || currentIndex >= (int) plan.size())
    {
        stopTimer();
        return;
    }

    if (juce::Time::getMillisecondCounterHiRes() - lastProgressTime < (double) stallLimitMs)
        return;

    // The file is closed off before abandonFile is called, so a result delivered from within that
    // call is already out of date and cannot be counted as well.
    stopTimer();
    waitingForFile = false;
    ++generation; // a late result of the abandoned file is ignored
    processor.abandonFile();
    console.printError ("FAILED (no progress for " + juce::String (stallLimitMs / 1000) + " s) - "
                        + plan[(size_t) currentIndex].input.getFileName());
    ++failures;
    processFiles();
}
