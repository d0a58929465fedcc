#pragma once

#include "CliFileProcessor.h"
#include "CliOptions.h"
#include "CliRun.h"

#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <functional>
#include <memory>
#include <vector>

class Analysable;
class CliConsole;
class FileExporter;

namespace qv_dsp
{
struct PlayHeadState;
}

/** The headless face of the standalone program. Validates the command line in its
    constructor (every answer that ends the program without a run is settled there), then
    posts the run: each planned file becomes an Analysable under this controller, is analysed
    by the shared AnalysisManager with the preset and overrides applied, and its outputs are
    written by the controller's FileExporter. The run (CliRun) prints the console lines and
    ends the program with the exit code.

    A file whose analysis fails, or that has no chunks, ends as failed and the run goes on; a
    file whose analysis makes no progress for the run's stall limit is abandoned, so the
    command line never waits for ever. [message thread] */
class CliController : public LyrControllerBase,
                      public CliFileProcessor
{
public:
    struct Setup
    {
        CliConsole* console = nullptr;                  ///< null: the process's console
        std::function<void (int exitCode)> onExit;      ///< empty: finishWithExitCode
        int stallLimitMs = CliRun::defaultStallLimitMs;
    };

    /** `parameters`: the arguments without the program path. */
    explicit CliController (const juce::StringArray& parameters);
    CliController (const juce::StringArray& parameters, Setup setup);
    ~CliController() override;

    /** True when validation passed and a run was posted, or when a signal stopped the
        validation and the (empty) run waits to report it. */
    [[nodiscard]] bool hasRun() const noexcept { return run != nullptr; }

    /** A signal (SIGINT, SIGTERM, SIGHUP) stopped the program: the run ends at once, as
        CliRun::interrupt says. Nothing happens when there is no run. */
    void interrupt (int signalNumber);

    /** The cache folders of files dropped while their analysis was running (interrupted or
        stalled). The analysis threads may still write into such a folder after the file's
        analysable deleted it, and so make it again; the program removes them once the
        analysis has ended, after the controller (the last holder of the scheduler) is gone. */
    [[nodiscard]] std::vector<juce::File> takeCacheFoldersOfDroppedFiles();

    /** Deletes those folders that still exist, are cache folders and no living analysis uses. */
    static void removeCacheFolders (const std::vector<juce::File>& folders);
    [[nodiscard]] const CliOptions& getOptions() const noexcept { return options; }
    [[nodiscard]] std::shared_ptr<Analysable> getCurrentAnalysable() const { return currentAnalysable; }

    //==============================================================================
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegionsOf (std::shared_ptr<Analysable> analysable) override;
    double getSampleRate() override;
    qv_dsp::PlayHeadState* getPlayHeadState() override;
    void analysisManagerStateChanged (AnalysisManager* manager, bool newResultsStored) override;

    //==============================================================================
    // CliFileProcessor
    void startFile (const CliPlanEntry& entry, const qv_util::OpenedFile& input, double outputSampleRate,
                    Callbacks callbacks) override;
    void abandonFile() override;

private:
    void startProcessing();
    void applyParameterOverrides();
    [[nodiscard]] bool isAnalysisComplete();
    void reportFileResult();
    /** Writes the output and, when asked, the noise side by side; returns the file that could
        not be written (the output's failure first), or an empty file. */
    [[nodiscard]] juce::File writeAudioFiles (const CliPlanEntry& entry);
    /** Why `file` was not written, when its volume lacks the room its save asks for; empty
        otherwise (the log holds the reason). */
    [[nodiscard]] juce::String whyNotWritten (const juce::File& file);
    void endFile (CliFileResult result);
    /** The file's end when its input changed in place while it was processed; false otherwise. */
    bool endFileIfInputChanged();
    void releaseAnalysable();
    [[nodiscard]] bool writeRegionsJson (const juce::File& target) const;

    CliConsole& console;
    std::function<void (int)> onExit;
    CliOptions options;
    std::shared_ptr<qv_dsp::PlayHeadState> playHeadState;
    std::unique_ptr<CliRun> run;
    std::unique_ptr<FileExporter> fileExporter;

    CliPlanEntry currentEntry;
    Callbacks currentCallbacks;
    std::shared_ptr<Analysable> currentAnalysable;
    std::vector<juce::File> cacheFoldersOfDroppedFiles;
    double outputSampleRate = 44100.0;
    bool reporting = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (CliController)
};
