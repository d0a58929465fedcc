#pragma once

#include <Brisquel/processor/ProcessorController.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <qv_gui/timeline/TimelineBarRequestHandler.h>
#include <qv_plugin/processor/RealtimeObjectSlot.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class DryAudioFile;
class SessionAudio;
class StandalonePlaybackSource;

namespace brisquel
{
class AnalysableState;
class StandaloneState;
} // namespace brisquel

/** The controller of the standalone program: it holds the analysable of the open audio file,
    plays its processed (or dry) audio with seeking, a loop and a remembered start position,
    keeps the play-head state the views read and tracks unsaved changes. Sessions are saved and
    opened by its StandaloneSerialisationManager.

    Playback: the file is read ahead of the play position on a thread of its own, and the
    playable source is handed to the audio thread without a lock (a new one replaces the old
    when Bypass changes or the processed file appears). The audio thread never reads the disk,
    never allocates and never waits on the message thread.

    Everything except process() runs on the message thread.
*/
class StandaloneController : public LyrControllerBase,
                             public ProcessorController,
                             private juce::Timer
{
public:
    /** Answers the timeline bar's position and loop requests. */
    class PlaybackRequestHandler : public qv_gui::TimelineBarRequestHandler
    {
    public:
        explicit PlaybackRequestHandler (StandaloneController& owner) noexcept : controller (owner) {}

        // The timeline views' interface: both kinds of request are always accepted; the
        // standalone transport has no musical grid.
        bool canRequestLoopRegion() override { return true; }
        void requestLoopRegion (LoopRegion& region, bool) override { requestLoopRegion (region.enabled, region.start, region.end); }
        bool canRequestPlaybackPosition() override { return true; }
        void requestPlaybackPosition (double seconds) override { requestPosition (seconds); }
        bool usesMusicalGrid() override { return false; }

        bool canEditLoop() const noexcept { return true; }
        /** Carries the request out through a loop-region action at once (not undoable). */
        void requestLoopRegion (bool enabled, double startSeconds, double endSeconds);
        bool canRequestPosition() const noexcept { return true; }
        /** Writes the position into the play-head state. [any thread] Never allocates. */
        void requestPosition (double seconds) noexcept;
        bool showsMusicalTime() const noexcept { return false; }

    private:
        StandaloneController& controller;
    };

    class StandaloneSerialisationManager;

    StandaloneController();
    ~StandaloneController() override;

    //==============================================================================
    /** Opens an audio file. A file that does not exist, or holds no audio the analysis can
        read, changes nothing: the open file, its analysis and edits stay, and the result
        carries the "Error: ..." text for the user. A compressed file is decoded on a thread of
        its own while the window shows "Importing Audio" and keeps answering. */
    juce::Result initFromAudioFile (const juce::File& file);

    /** A temporary WAV made from a file other than WAV, AIFF or FLAC; an empty file when none
        is needed or it failed. */
    [[nodiscard]] static juce::File transcodeToWavIfNeeded (const juce::File& file);

    /** Restores a session from its audio file as it was measured (opened once, a compressed
        one decoded once): its decoded WAV is taken over, and a file read as it stands must
        still be the one opened. False (and nothing changes) when it holds no audio that can be
        read; `getLastOpenError` then says why. */
    bool initFromProto (const brisquel::StandaloneState& state, SessionAudio& audio);
    /** Restores a session of the older stream format, the stream at its start; false as for
        `initFromProto`. */
    bool initFromLegacyStream (juce::InputStream& stream, SessionAudio& audio);

    /** The "Error: ..." text of the last opening that failed for its audio file's content;
        empty when the file was missing or the last opening succeeded. */
    [[nodiscard]] const juce::String& getLastOpenError() const noexcept { return lastOpenError; }

    /** The audio path a session or older stream names, for telling the user what is missing. */
    [[nodiscard]] static juce::String readLegacyAudioPath (juce::InputStream& stream);

    //==============================================================================
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** [audio thread] Renders the transport into the buffer. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    void process (juce::AudioBuffer<float>& buffer, const std::shared_ptr<qv_dsp::PlayHeadState>&, bool) noexcept override
    {
        process (buffer);
    }

    bool togglePlayback() override;
    void returnToLoopStart();
    void toggleLoop();
    void updateLoop (bool enabled, double startSeconds, double endSeconds);

    //==============================================================================
    [[nodiscard]] const juce::File& getAudioFile() const noexcept { return audioFile; }
    /** The open audio file's path as the system names it (its bytes need not be UTF-8): what a
        session stores. */
    [[nodiscard]] const std::string& getAudioFilePath() const noexcept { return audioFilePath; }
    [[nodiscard]] const juce::File& getTranscodedFile() const noexcept { return transcodedFile; }
    [[nodiscard]] std::shared_ptr<Analysable> getAnalysable() const { return analysable; }
    [[nodiscard]] bool isWaitingForProcessedFile() const noexcept { return waitingForProcessedFile; }

    [[nodiscard]] bool isPlaying() const noexcept { return playing.load(); }
    /** The transport's next read position in seconds of the device rate. */
    [[nodiscard]] double getCurrentPosition() const noexcept;
    [[nodiscard]] juce::int64 getNextReadPosition() const noexcept { return nextReadPosition.load(); }
    /** Samples of the current playback source at the device rate; 0 without one. */
    [[nodiscard]] juce::int64 getTotalLength() const noexcept { return totalLength.load(); }
    [[nodiscard]] juce::int64 getPlaybackStartPosition() const noexcept { return playbackStartPosition.load(); }
    [[nodiscard]] bool isLoopEnabled() const noexcept { return loopEnabled.load(); }
    [[nodiscard]] double getLoopStart() const noexcept { return loopStart.load(); }
    [[nodiscard]] double getLoopEnd() const noexcept { return loopEnd.load(); }

    [[nodiscard]] PlaybackRequestHandler* getRequestHandler() const noexcept { return requestHandler.get(); }

    /** Set by analysis work on this controller's analysable and by opening a session; cleared
        by a successful save. */
    bool hasUnsavedChanges = false;

    /** Makes reads wait up to this long for audio not yet in memory, so that tests that call
        process() back to back hear exactly the file. 0 (never wait) otherwise. */
    void setPlaybackReadTimeout (int milliseconds);

    //==============================================================================
    // Model tree
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegionsOf (std::shared_ptr<Analysable> other) override;
    double getSampleRate() override;
    qv_dsp::PlayHeadState* getPlayHeadState() override;
    qv_gui::TimelineBarRequestHandler* getPlaybackRequestHandler() override { return requestHandler.get(); }
    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;
    void parameterChanged (std::shared_ptr<Analysable> changed, const AnalysableParameter& parameter,
                           const juce::var& newValue, ParameterChangeSource source) override;
    void analysisManagerStateChanged (AnalysisManager* manager, bool newResultsStored) override;
    std::shared_ptr<SerialisationManager> getSerialisationManager() override;

private:
    juce::Result openAudioFile (const juce::File& file, const brisquel::AnalysableState* state, juce::InputStream* legacyStream);
    juce::Result openSessionAudio (SessionAudio& audio, const brisquel::AnalysableState* state, juce::InputStream* legacyStream);
    /** Takes the checked file as the open one and builds its analysis from `dry` (the file
        itself, or `decoded`, the WAV decoded from it, which becomes this controller's to delete). */
    void adoptAudioFile (const juce::File& file, std::string path, const juce::File& decoded, const DryAudioFile& dry,
                         const brisquel::AnalysableState* state, juce::InputStream* legacyStream);
    juce::Result refuseOpening (const juce::File& file, const juce::String& message);
    void updatePlaybackSource();
    void rebuildPlaybackSource (std::shared_ptr<juce::AudioFormatReader> reader);
    void renderFromTransport (juce::AudioBuffer<float>& buffer, StandalonePlaybackSource* source, int startSample,
                              int count) noexcept;
    void reportTransportPosition() noexcept;
    void seekTo (juce::int64 position) noexcept;
    void setPlaying (bool shouldPlay);
    void timerCallback() override;

    std::atomic<double> sampleRate { 44100.0 };
    int maximumBlockSize = 512;
    juce::File audioFile;
    std::string audioFilePath;
    juce::File transcodedFile;
    juce::String lastOpenError;
    std::shared_ptr<Analysable> analysable;
    std::shared_ptr<qv_dsp::PlayHeadState> playHeadState;

    juce::TimeSliceThread readAheadThread { "Brisquel playback read-ahead" };
    qv_plugin::AudioCallbackSection audioCallback;
    qv_plugin::RealtimeObjectSlot<StandalonePlaybackSource> playbackSource { audioCallback };
    int readTimeoutMs = 0;

    bool waitingForProcessedFile = false;
    std::atomic<bool> playing { false };
    std::atomic<bool> playStateChangedOnAudioThread { false };
    int stoppedTicks = 0; // ticks in a row on which the transport watch found it stopped
    std::atomic<juce::int64> nextReadPosition { 0 };
    std::atomic<juce::int64> totalLength { 0 };
    std::atomic<juce::int64> playbackStartPosition { 0 };
    std::atomic<bool> loopEnabled { false };
    std::atomic<double> loopStart { 0.0 };
    std::atomic<double> loopEnd { 0.0 };
    bool ownAnalysisActive = false;

    std::unique_ptr<PlaybackRequestHandler> requestHandler;
    std::shared_ptr<StandaloneSerialisationManager> serialisationManager;

    JUCE_DECLARE_NON_COPYABLE (StandaloneController)
};
