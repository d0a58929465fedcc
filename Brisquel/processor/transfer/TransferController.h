#pragma once

#include <Brisquel/analysis/playback/AnalysableRegionPlaybackManager.h>
#include <Brisquel/processor/ProcessorController.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <qv_dsp/playback/AudioRecorder.h>
#include <qv_util/qv_util.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <optional>

namespace brisquel
{
class TransferControllerState;
}

namespace qv_instrumentation
{
class MixpanelTracker;
}

namespace qv_util
{
class Logger;
}

namespace stored_analysis
{
struct PluginState;
}

/** Record first, process afterwards: inside a host without ARA the plug-in records its input
    while the host plays, turns the recording into an analysable placed on the host's timeline
    where the recording began, and on later playback replaces the host's signal inside that
    region by the processed audio, crossfading at the region's edges.

    The transfer folder (inside the product's transfer cache) holds "rec.wav" (the recording
    in progress), "dry.wav" (the finished recording at 44100 Hz) and the analysable's cache.

    process() runs on the audio thread and never waits, allocates or logs: the recorder writes
    through its own thread, playback only tries the controller's lock, and a needed stop goes
    to the message thread. Everything else belongs to the message thread.
*/
class TransferController : public LyrControllerBase,
                           public ProcessorController,
                           public qv_util::Serialisable
{
public:
    /** How the host's play head may move while recording. Most hosts play on without a gap;
        Logic may skip forward, which is filled with silence. */
    enum class HostJumpRule
    {
        detect,       // ask JUCE which host this is
        strict,       // any jump ends the recording
        forwardFilled // forward jumps are filled with silence, backward ones end the recording
    };

    /** The largest forward jump that is filled with silence; a larger one ends the recording
        (the silence would be written on the audio thread). */
    static constexpr double maxFilledJumpSeconds = 1.0;

    explicit TransferController (HostJumpRule rule = HostJumpRule::detect);
    ~TransferController() override;

    //==============================================================================
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer, const std::shared_ptr<qv_dsp::PlayHeadState>& playHead,
                  bool isRealtime) noexcept override;

    //==============================================================================
    // The editor's transfer actions
    void startRecording();
    void stopRecording();
    void browseCacheCopy();
    /** Copies the whole transfer folder into the destination under its own name; false, with
        an error line, when that fails or the destination lies inside the transfer folder. */
    bool copyCacheTo (const juce::File& destinationFolder);

    bool browseForMissingFiles();
    void locateCacheFolderIn (const juce::File& root);
    void setCacheFolder (std::optional<juce::File> found);

    //==============================================================================
    void toProto (brisquel::TransferControllerState& state);
    void fromProto (const brisquel::TransferControllerState& state);
    /** Why a stored plug-in state (a brisquel::PluginState, counted, not parsed) holds a
        transfer analysis that cannot be one of its recording: the dry file of its folder as
        that file is, whose length and rate it must have and whose chunks and regions it cannot
        exceed; while the file is missing (a folder still to be located), the counts are bounded
        by the length the state names. In words that follow "it"; empty when it can be one, or
        holds no transfer analysis. */
    [[nodiscard]] static juce::String findStoredStateBeyondItsRecording (const stored_analysis::PluginState& counted);
    void serialise (juce::OutputStream& stream) override;
    void deserialise (juce::InputStream& stream) override;

    //==============================================================================
    [[nodiscard]] const juce::File& getCacheFolder() const noexcept { return cacheFolder; }
    [[nodiscard]] juce::File getDryFile() const;
    [[nodiscard]] bool areCacheFilesPresent() const;
    [[nodiscard]] bool isRecording() const;
    [[nodiscard]] bool isLocatingCacheFolder() const;
    [[nodiscard]] double getRecordedSeconds() const;
    [[nodiscard]] std::optional<double> getRecordingStartSeconds() const;
    [[nodiscard]] bool hasRecordingStart() const noexcept { return recordingStartSample.load() != -1; }
    [[nodiscard]] juce::int64 getRecordingStartSample() const noexcept { return recordingStartSample.load(); }
    [[nodiscard]] juce::int64 getAnalysableStartSample() const noexcept { return analysableStartSample.load(); }
    [[nodiscard]] std::shared_ptr<Analysable> getAnalysable() const { return analysable; }
    [[nodiscard]] bool isHostJumpForwardFilled() const noexcept { return hostIsLogic; }
    /** True once a recording was ended because the recorder could not take a block. */
    [[nodiscard]] bool didLoseRecordedAudio() const noexcept { return recordedAudioLost.load(); }
    [[nodiscard]] AnalysableRegionPlaybackManager& getPlaybackManager() noexcept { return playbackManager; }

    void createAnalysable (juce::InputStream* stream);
    void notifyTransferStateChange();
    void notifyAnalysablePlaybackRegionChanged();

    //==============================================================================
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegionsOf (std::shared_ptr<Analysable> other) override;
    double getSampleRate() override;
    qv_dsp::PlayHeadState* getPlayHeadState() override;

private:
    enum class CancelReason : int
    {
        none = 0,
        playbackStopped,
        playheadJumped,
        audioLost
    };

    class CancelNotifier : public juce::AsyncUpdater
    {
    public:
        std::function<void()> callback;
        void handleAsyncUpdate() override
        {
            if (callback)
                callback();
        }
    };

    void processRecording (const juce::AudioBuffer<float>& buffer, const qv_dsp::PlayHeadState& playHead) noexcept;
    void processPlayback (juce::AudioBuffer<float>& buffer, const qv_dsp::PlayHeadState& playHead, bool isRealtime) noexcept;
    void cancelRecording (CancelReason reason) noexcept;
    bool writeToRecorder (const juce::AudioBuffer<float>& block) noexcept;
    void handOverSingleRegion();
    /** The finished recording, moved into a fresh transfer folder that becomes this
        controller's when the current one already holds a take. */
    juce::File takeIntoFolderOfItsOwn (const juce::File& recording);
    [[nodiscard]] bool dryFileMatchesAnalysable (const juce::File& dry) const;
    /** A folder a stored state may name: inside the transfer cache (not the cache itself), or
        an existing folder named like a transfer folder (one moved away and located again). */
    [[nodiscard]] static bool isAcceptableStoredFolder (const juce::File& folder);
    [[nodiscard]] static juce::File makeTransferFolder();
    void logDebug (const juce::String& text) const;

    std::shared_ptr<qv_util::Logger> logger;
    std::shared_ptr<qv_instrumentation::MixpanelTracker> tracker;
    std::atomic<juce::int64> recordingStartSample { -1 };
    std::atomic<bool> recordingStartHasTime { false };
    std::atomic<juce::int64> analysableStartSample { -1 };
    std::atomic<juce::int64> expectedNextPosition { 0 };
    std::atomic<int> cancelReason { (int) CancelReason::none };
    std::atomic<bool> recordedAudioLost { false };
    qv_dsp::AudioRecorder recorder;
    CancelNotifier cancelNotifier;
    AnalysableRegionPlaybackManager playbackManager { this };
    juce::CriticalSection lock;
    juce::File cacheFolder;
    std::unique_ptr<qv_util::FileLocator> locator;
    bool initialPrepare = true;
    // The processor owns the play head it hands with every block and outlives this controller.
    std::atomic<qv_dsp::PlayHeadState*> playHeadState { nullptr };
    // Mirrors the recorder so that the audio thread never takes the recorder's lock to ask.
    std::atomic<bool> recorderActive { false };
    // Set on the host's thread when it prepares; read by the message thread's playhead ticks.
    std::atomic<double> sampleRate { 44100.0 };
    bool prepared = false; // the sample rate is the host's, not the default
    std::shared_ptr<Analysable> analysable;
    bool hostIsLogic = false;
    juce::AudioBuffer<float> silence; // the block size of the preparation, for filled jumps
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TransferController)
    JUCE_DECLARE_NON_COPYABLE (TransferController)
};
