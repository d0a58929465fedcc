#pragma once

#include "BatchSettings.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace batch
{
/** One row of the batch list. */
struct BatchFile
{
    enum State : int
    {
        pending = 0,
        analysing = 1,
        writing = 2,
        done = 3,
        inputFailed = 4,  ///< the input could not be used
        outputFailed = 5, ///< the output could not be written
        failed = 6
    };

    juce::File input;
    /** Empty until the file is started, and again after a stop. */
    juce::File output;
    int state = pending;
    double progress = 0.0;
    /** Seconds; -1.0 when unknown. */
    double duration = -1.0;
    /** Why the input was refused before any work, in the words every way in uses (the
        channel rule); empty otherwise. */
    juce::String problem;
    /** The output got a number because its plain name was an existing file or another
        row's output: nothing is ever written over an original. */
    bool renamed = false;
};

/** A job's outcome. */
enum JobResult : int
{
    jobWritten = 0,
    jobInputUnusable = 1,
    jobOutputNotWritten = 2,
    jobAnalysisFailed = 3
};

[[nodiscard]] bool isRowFailed (int state) noexcept;
[[nodiscard]] bool isRowFinished (int state) noexcept;

/** The work on one file. A job may call its callbacks from within start() or later, on the
    message thread; it calls `done` at most once. */
class BatchFileJob
{
public:
    struct Callbacks
    {
        std::function<void (double progress, bool writing)> progress;
        std::function<void (JobResult)> done;
    };

    virtual ~BatchFileJob() = default;
    virtual void start (const juce::File& input, const juce::File& output, const juce::File& presetFile,
                        Callbacks callbacks) = 0;

    /** Why a job that ended as jobInputUnusable refused its input, when it can say; its row
        shows it. */
    [[nodiscard]] virtual juce::String getProblem() const { return {}; }
};

/** Processes the rows one after another, each by a job from the factory; names each
    output, keeps the row states and progress, and tells the owner about every change.

    A job is never destroyed inside one of its own callbacks: finished jobs go in the
    asynchronous update, and a job stopped from within its own notification is parked
    until then. Callbacks carry the generation of their file, so late calls of a replaced
    or stopped job change nothing. [message thread] */
class BatchRunner : private juce::AsyncUpdater
{
public:
    using JobFactory = std::function<std::unique_ptr<BatchFileJob>()>;
    using DurationProvider = std::function<double (const juce::File&)>;

    struct Counts
    {
        int total = 0, pending = 0, done = 0, inputFailures = 0, outputFailures = 0, otherFailures = 0;
    };

    BatchRunner (JobFactory factory, DurationProvider durationProvider);
    ~BatchRunner() override;

    /** The product's duration provider: the length in seconds read with the basic formats,
        -1.0 when unknown. Safe on any thread. */
    static double readDuration (const juce::File& file);

    /** Pending rows for the files, each with the provider's duration (-1.0 without one), in
        the files' order; stops early once `cancelled` is set. Opens every file, so a caller
        with many files runs it away from the message thread (the provider must allow that). */
    static std::vector<BatchFile> readRows (const juce::Array<juce::File>& files, const DurationProvider& provider,
                                            const std::atomic<bool>* cancelled = nullptr);

    /** The provider given at construction, for reading rows elsewhere with `readRows`. */
    [[nodiscard]] DurationProvider getDurationProvider() const { return durationProvider; }

    std::function<void()> onChanged;
    std::function<void()> onFinished;

    /** Appends a pending row for every file no row has yet; returns how many were added.
        Allowed while running. */
    int addFiles (const juce::Array<juce::File>& files);
    /** Appends rows read with `readRows`, as pending rows, skipping every input a row has
        already; returns how many were added. Allowed while running. */
    int addRows (const std::vector<BatchFile>& newRows);
    bool removeRow (int index);
    [[nodiscard]] bool canRemoveRow (int index) const;
    bool clear();

    [[nodiscard]] std::vector<BatchFile> getRows() const { return rows; }
    [[nodiscard]] bool isRunning() const noexcept { return running; }
    [[nodiscard]] int getCurrentIndex() const noexcept { return currentIndex; }
    [[nodiscard]] Counts countStates() const;
    [[nodiscard]] const BatchSettings& getSettings() const noexcept { return settings; }

    /** False (and nothing changes) while running, with settings that cannot start a run, or
        without a pending row. */
    bool start (const BatchSettings& settingsToUse);
    void stop();

private:
    void handleAsyncUpdate() override;
    void startNextFile();
    void finish();
    /** `problem`: the job's own words for an unusable input (BatchFileJob::getProblem). */
    void applyResult (JobResult result, const juce::String& problem);
    void changed();

    JobFactory jobFactory;
    DurationProvider durationProvider;
    std::vector<BatchFile> rows;
    BatchSettings settings;
    std::unique_ptr<BatchFileJob> currentJob, parkedJob;
    bool inCallback = false;
    int generation = 0;
    int currentIndex = -1;
    bool running = false;
    JobResult pendingResult = jobWritten;
    bool hasPendingResult = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (BatchRunner)
};
} // namespace batch
