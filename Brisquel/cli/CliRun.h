#pragma once

#include "CliConsole.h"
#include "CliFileProcessor.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

/** The command-line run: the files of the plan one after another, each read for its format
    and length, handed to the processor, and reported with one line; then the summary and
    the exit code (0 no failure, 4 only failures, 6 both).

    A file whose analysis makes no progress for `stallLimitMs` fails with
    "FAILED (no progress for N s) - name", so the run never waits for ever.
    [message thread] */
class CliRun : private juce::Timer
{
public:
    static constexpr double maxSeconds = 7200.0;
    static constexpr int defaultStallLimitMs = 300000;

    CliRun (std::vector<CliPlanEntry> plan, double sampleRateOption, CliConsole& console, CliFileProcessor& processor,
            std::function<void (int exitCode)> onFinished, int stallLimitMs = defaultStallLimitMs);
    ~CliRun() override;

    /** Starts with the first file; the posted start of the command line calls it. */
    void start();

    /** The user or the system stopped the program (`signalNumber`, e.g. SIGINT): the file in
        progress is dropped and fails with " FAILED (interrupted)", "Interrupted by <signal>."
        follows, and the run ends with 128 + the signal's number, as a shell reports a
        program that a signal ended. Files not started yet are left alone. */
    void interrupt (int signalNumber);

    [[nodiscard]] int getSuccesses() const noexcept { return successes; }
    [[nodiscard]] int getFailures() const noexcept { return failures; }
    [[nodiscard]] bool isFinished() const noexcept { return finished; }

private:
    /** Moves to the next file and starts it, passing over files that fail before the analysis. */
    void processFiles();
    /** Opens the input and reads its format; false when the file failed (printed and counted). */
    bool checkInput (const CliPlanEntry& entry, qv_util::OpenedFile& input, double& outputSampleRate);
    void fileFinished (int generation, CliFileResult result);
    void report (const CliFileResult& result);
    void endRun();
    void timerCallback() override;

    std::vector<CliPlanEntry> plan;
    const double sampleRateOption;
    CliConsole& console;
    CliFileProcessor& processor;
    std::function<void (int)> onFinished;
    const int stallLimitMs;

    int currentIndex = -1;
    /** The file being processed, as its check opened it: what is said of it afterwards is of
        that file, whatever its name names by then. */
    qv_util::OpenedFile currentInput;
    int successes = 0, failures = 0;
    int generation = 0;
    double startTime = 0.0, lastProgressTime = 0.0;
    bool inStart = false, finished = false, waitingForFile = false;
    std::optional<CliFileResult> resultDuringStart;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
