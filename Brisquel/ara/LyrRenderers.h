#pragma once

#include <Brisquel/parameters/EditingMode.h>
#include <Brisquel/processor/PluginModelObject.h>

#include <qv_ara/controller/HostThreadQueue.h>
#include <qv_ara/playback/PlaybackManager.h>
#include <qv_ara/playback/RendererTransport.h>
#include <qv_dsp/playback/PlayHeadState.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class LyrAraController;

/** The renderer a host makes for playing the product's audio in a plug-in instance: the
    regions the host assigns to it play their processed audio through the playback manager.
    Five times a second it keeps the regions' readers ahead of playback, so that nothing the
    host plays waits for the disk: at the play head while the host is stopped, at the new
    place after a jump while it plays, and at the loop's start while it loops. Hangs under the
    controller until the instance binds, then under the processor's node. */
class LyrPlaybackRenderer : public juce::ARAPlaybackRenderer,
                            public PluginModelObject,
                            private juce::ARADocumentListener
{
public:
    explicit LyrPlaybackRenderer (LyrAraController& controller);
    ~LyrPlaybackRenderer() override;

    void prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels,
                        juce::AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime alwaysNonRealtime) override;
    void releaseResources() override;
    void reset() override;

    using juce::ARAPlaybackRenderer::processBlock; // the double-precision form stays JUCE's

    /** [audio thread] Never allocates or logs; never waits in real time. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept override;

    [[nodiscard]] qv_ara::PlaybackManager& getPlaybackManager() noexcept { return *playbackManager; }

    /** One tick of the read-ahead; the controller's host-thread queue calls it five times a
        second. */
    void timerCallback();

    LyrAraController& controller;

protected:
    void didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;
    void willRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;
    void didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;

private:
    [[nodiscard]] juce::Array<juce::ARAPlaybackRegion*> getAssignedRegions() const;

    std::unique_ptr<qv_ara::PlaybackManager> playbackManager;
    std::shared_ptr<qv_dsp::PlayHeadState> playHeadState;
    qv_ara::RendererTransport transport; // what this renderer's own blocks say
    std::shared_ptr<qv_ara::HostThreadQueue> ticks;
};

/** The renderer a host makes for an instance that shows the editor: it records the host's
    transport at every block, which the controller copies into its play-head state. */
class LyrEditorRenderer : public juce::ARAEditorRenderer,
                          public PluginModelObject
{
public:
    explicit LyrEditorRenderer (LyrAraController& controller);
    ~LyrEditorRenderer() override;

    using juce::ARAEditorRenderer::processBlock; // the double-precision form stays JUCE's

    /** [audio thread] Never allocates, locks or logs. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept override;

    /** The host's transport as of the last block. */
    qv_dsp::PlayHeadState state;

    LyrAraController& controller;
};

/** The host's view of the product's editor for a plug-in instance. It follows the user's
    selection in the host and decides from it, and from the editing mode (whole track or
    single clips), which playback regions and so which analyses the product's editor shows.
    It never touches a region or track the host has destroyed. [the host's document thread,
    where its catch-up ticks run too] */
class EditorView : public juce::ARAEditorView,
                   public PluginModelObject,
                   private juce::ARAEditorView::Listener,
                   private juce::ARAPlaybackRegionListener,
                   private juce::ARARegionSequenceListener
{
public:
    explicit EditorView (LyrAraController& controller);
    ~EditorView() override;

    void doNotifySelection (const ARA::PlugIn::ViewSelection* selection) noexcept override;

    /** Adopts a selection of the host; an empty one keeps the previous selection. */
    void onNewSelection (const juce::ARAViewSelection& selection) override;

    [[nodiscard]] int getEditingMode() const noexcept { return editingMode; }
    [[nodiscard]] juce::ARARegionSequence* getCurrentSequence() const noexcept { return currentSequence; }

    /** One tick of the catch-up with the host's last selection; the controller's host-thread
        queue calls it ten times a second. */
    void timerCallback();

    //==============================================================================
    // Model tree
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override;
    void setEditingMode (EditingMode mode) override;

    LyrAraController& controller;

private:
    [[nodiscard]] std::vector<juce::ARAPlaybackRegion*> getActiveRegionsOfView();
    void listen (bool start);

    void willDestroyPlaybackRegion (juce::ARAPlaybackRegion* region) override;
    void willDestroyRegionSequence (juce::ARARegionSequence* sequence) override;

    std::vector<juce::ARAPlaybackRegion*> selectedRegions;
    std::vector<juce::ARARegionSequence*> selectedSequences;
    int editingMode = ClipBased;
    juce::ARARegionSequence* currentSequence = nullptr;
    std::vector<juce::ARAPlaybackRegion*> timeRangeRegions;
    bool selectionEmpty = false;
    bool selectionNotified = false;
    // What the view listens to: the stored selection, and the current track (which may be a
    // track of a selected clip that is not itself selected), so it hears of their end.
    std::vector<juce::ARAPlaybackRegion*> listenedRegions;
    std::vector<juce::ARARegionSequence*> listenedSequences;
    std::shared_ptr<qv_ara::HostThreadQueue> ticks;
};
