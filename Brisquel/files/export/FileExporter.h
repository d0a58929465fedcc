#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

class ApplicationSettings;
class ExportRegionSource;
class FullProcessingWait;

/** Writes what the user made of a recording: the processed audio, the isolated noise (what
    the cleaning removed) and the edit curve as a MIDI file. It works on the active playback
    regions that the model tree answers, so one class serves the standalone program, the
    plug-in modes, the command line and the batch job.

    Rendered files without a target go into the "export_cache" folder under a time-stamped
    name that is claimed exclusively: two exports in the same second never share a file.
    [message thread] */
class FileExporter : public PluginModelObject
{
public:
    /** Asks the user for the export sample rate (the GUI's popup); calls back only when the
        user confirms. */
    using SampleRateAsker = std::function<void (double currentRate, std::function<void (double chosenRate)>)>;

    explicit FileExporter (PluginModelObject* owner);
    ~FileExporter() override;

    //==============================================================================
    // User-facing exports: in the standalone program they ask for the rate, render into the
    // export cache and offer a save dialog; elsewhere they render at the tree's rate. The
    // processed voice is rendered once the edited chunks are processed again (until then the
    // last exported file is empty).
    void exportProcessedAudioFile();
    void exportIsolatedNoiseFile();
    void exportAutomationAsMidiFile();

    /** Writes to `target` at `sampleRate` (0 or less: the tree's rate). A target whose folder
        does not exist ends up in the export cache instead. True when the written file exists.
        Neither asks nor changes the last exported file. */
    bool exportProcessedAudioFileTo (const juce::File& target, double sampleRate, const juce::StringPairArray& metadata);
    bool exportIsolatedNoiseFileTo (const juce::File& target, double sampleRate, const juce::StringPairArray& metadata);

    /** Whether some chunk of an active analysable has a cleaned-voice file on disk. */
    [[nodiscard]] bool canExportIsolatedNoise();

    /** The file the last user-facing export wrote (empty when it failed). */
    [[nodiscard]] const juce::File& getLastExportedFile() const noexcept { return lastExportedFile; }

    /** The GUI installs the sample-rate popup here; without one the standalone export is
        logged and dropped. */
    void setSampleRateAsker (SampleRateAsker asker) { sampleRateAsker = std::move (asker); }

    //==============================================================================
    /** An audio export whose regions and sources were set up on the message thread; its
        file is written by write(), on any thread, once. The sources hold what they read
        (the processed file's lock among it) until this goes, which must be on the message
        thread. Several may be written side by side. */
    class Render
    {
    public:
        ~Render();

        /** Renders every region block by block into the file; returns it, or an empty file
            when nothing was written (logged). [any thread] */
        juce::File write();

    private:
        friend class FileExporter;
        Render() = default;

        std::vector<std::unique_ptr<ExportRegionSource>> sources;
        juce::File file, target;
        int channels = 0;
        juce::int64 length = 0;
        double sampleRate = 0.0;
        juce::StringPairArray metadata;
        int bitsPerSample = 0;
        juce::String failure;

        JUCE_DECLARE_NON_COPYABLE (Render)
    };

    /** Each returns the render of the export as the create function below writes it; null
        when nothing would be written (logged as there). */
    std::unique_ptr<Render> prepareProcessedAudioFile (const juce::StringPairArray& metadata, const juce::File& target, double sampleRate);
    std::unique_ptr<Render> prepareIsolatedNoiseFile (const juce::StringPairArray& metadata, const juce::File& target, double sampleRate);

    /** Each returns the written file, or an empty file on failure. */
    juce::File createProcessedAudioFile (const juce::StringPairArray& metadata, const juce::File& target, double sampleRate);
    juce::File createIsolatedNoiseFile (const juce::StringPairArray& metadata, const juce::File& target, double sampleRate);
    juce::File createAutomationAsMidiFile();

    /** "export_cache" in the product's application-data folder, created when missing. */
    static juce::File getExportCacheFolder();

    /** "acid stretch" and "acid tempo" when the play-head knows a tempo; else empty. */
    static juce::StringPairArray createTempoMetadata (const qv_dsp::PlayHeadState* playHead);

    /** Where an analysable lands in the output at `targetRate`, given the rate of the region
        sample ranges (`treeRate`). */
    static juce::Range<juce::int64> getOutputSampleRange (double treeRate, double targetRate, double analysableRate,
                                                          juce::int64 analysableLength, const ActivePlaybackRegion& region);

    /** Adds `source` into `output` from `outputStart` on (as much as fits; source samples
        before the output's start are skipped). Output channels beyond the source's are fed
        the source's last channel, so overlapping regions are never counted twice there. */
    static void mixInto (juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& source, juce::int64 outputStart);

private:
    void exportAudio (bool noise);
    void askForSampleRate (double currentRate, std::function<void (double)> callback);
    /** True when the user chose a destination and the file was copied there. */
    bool chooseOutputFile (const juce::File& rendered, const juce::String& defaultName, const juce::String& pattern);
    juce::File chooseFileToWrite (const juce::File& target, const juce::String& ending);
    juce::Array<ActivePlaybackRegion> getLiveRegions();

    /** Makes one region's source for an output of `outputLength` samples at the target rate. */
    using SourceMaker = std::unique_ptr<ExportRegionSource> (*) (const ActivePlaybackRegion&, double treeRate,
                                                                 double targetRate, juce::int64 outputLength);

    /** Sets up every live region's source for the file to write (see chooseFileToWrite); logs
        the error `failure` and returns null when there is nothing to render. */
    std::unique_ptr<Render> prepareRegions (const juce::StringPairArray& metadata, const juce::File& target, double sampleRate,
                                            const juce::String& ending, const juce::String& failure, SourceMaker makeSource);

    bool standalone = false;
    juce::String lastExportFolder;
    juce::File lastExportedFile;
    std::shared_ptr<ApplicationSettings> settings;
    SampleRateAsker sampleRateAsker;
    std::unique_ptr<FullProcessingWait> fullProcessing;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (FileExporter)
};
