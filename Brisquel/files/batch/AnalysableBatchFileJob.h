#pragma once

#include <Brisquel/files/batch/BatchRunner.h>
#include <Brisquel/processor/PluginModelObject.h>

#include <qv_util/files/OpenedFile.h>

#include <juce_events/juce_events.h>

#include <memory>

class Analysable;
class FileExporter;

namespace qv_dsp
{
struct PlayHeadState;
}

/** The product's batch job: analyses one file as the editor would, with the batch's preset,
    and writes the processed audio as a WAV file at the file's own rate. The Analysable hangs
    under the job, which answers its queries the way a controller would.

    The analysables of consecutive files do not overlap: a job waits (up to 10 s) until the
    previous file's analysable is released. An existing output is never overwritten: the
    WAV is rendered into a private temporary file beside the output and moved into place
    only when no file of that name exists. [message thread] */
class AnalysableBatchFileJob : public PluginModelObject,
                               public batch::BatchFileJob,
                               private juce::Timer
{
public:
    enum State : int
    {
        idle = 0,
        waiting = 1,
        analysing = 2,
        writing = 3,
        finished = 4
    };

    static constexpr juce::int64 maxInputBytes = (juce::int64) 1 << 31;
    static constexpr int previousAnalysableWaitMs = 10000;

    explicit AnalysableBatchFileJob (AnalysisManager* manager);
    ~AnalysableBatchFileJob() override;

    /** Every call makes a new job under `manager`. */
    [[nodiscard]] static batch::BatchRunner::JobFactory makeFactory (AnalysisManager* manager);

    /** The analysable's current parameters as a preset in the product's temporary folder,
        under "batch" with a random name; an empty file when it has no preset manager or
        nothing was written. */
    [[nodiscard]] static juce::File makeBatchSettingsPreset (Analysable& analysable);

    void start (const juce::File& input, const juce::File& output, const juce::File& presetFile,
                Callbacks callbacks) override;

    [[nodiscard]] int getState() const noexcept { return state; }
    [[nodiscard]] double getProgress() const noexcept { return progress; }
    [[nodiscard]] std::shared_ptr<Analysable> getAnalysable() const { return analysable; }
    /** "take.wav changed while it was processed" for an input changed in place. */
    [[nodiscard]] juce::String getProblem() const override { return problem; }

    //==============================================================================
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegionsOf (std::shared_ptr<Analysable> other) override;
    double getSampleRate() override;
    qv_dsp::PlayHeadState* getPlayHeadState() override;
    AnalysisManager* getAnalysisManager() override;
    std::shared_ptr<juce::UndoManager> getUndoManager() override;
    std::shared_ptr<SerialisationManager> getSerialisationManager() override;
    void analysisManagerStateChanged (AnalysisManager* manager, bool newResultsStored) override;

private:
    void timerCallback() override;
    void beginAnalysis();
    void updateProgress();
    void checkForCompletion();
    void writeOutput();
    /** Renders into a private file beside the output and moves it into place only when the
        output does not exist; false when nothing was written. */
    bool writeWithoutReplacing (const juce::StringPairArray& metadata);
    /** Ends the job when its input changed in place while it was processed. */
    bool finishIfInputChanged();
    void finish (batch::JobResult result);

    AnalysisManager* analysisManager;
    std::shared_ptr<qv_dsp::PlayHeadState> playHeadState;
    std::unique_ptr<FileExporter> exporter;
    juce::File inputFile, outputFile, presetFile;
    double waitStart = 0.0;
    /** The input as it was checked: the analysis and the output read it alone. */
    qv_util::OpenedFile openedInput;
    juce::String problem;
    Callbacks callbacks;
    std::shared_ptr<Analysable> analysable;
    double sampleRate = 44100.0;
    double progress = 0.0;
    int state = idle;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (AnalysableBatchFileJob)
};
