#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <qv_ara/playback/PlaybackManager.h>
#include <qv_dsp/playback/PlayHeadState.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class LyrAraController;

/** The renderer a host makes for playing the product's audio in a plug-in instance: the
    regions the host assigns to it play their processed audio through the playback manager.
    While the host is stopped it keeps the regions' readers at the play head, five times a
    second, so that playback starts without waiting for the disk. Hangs under the controller
    until the instance binds, then under the processor's node. */
class LyrPlaybackRenderer : public juce::ARAPlaybackRenderer,
                            public PluginModelObject,
                            private juce::ARADocumentListener,
                            private juce::Timer
{
public:
    explicit LyrPlaybackRenderer (LyrAraController& controller);
    ~LyrPlaybackRenderer() override;

    void prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels,
                        juce::AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime alwaysNonRealtime) override;
    void releaseResources() override;
    void reset() override;

    /** [audio thread] Never allocates or logs; never waits in real time. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept override;

    [[nodiscard]] qv_ara::PlaybackManager& getPlaybackManager() noexcept { return *playbackManager; }

    /** One tick of the read-ahead while stopped; the timer calls it. */
    void timerCallback() override;

    LyrAraController& controller;

protected:
    void didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;
    void willRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;
    void didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept override;

private:
    [[nodiscard]] juce::Array<juce::ARAPlaybackRegion*> getAssignedRegions() const;

    std::unique_ptr<qv_ara::PlaybackManager> playbackManager;
    std::shared_ptr<qv_dsp::PlayHeadState> playHeadState;
};

/** The renderer a host makes for an instance that shows the editor: it records the host's
    transport at every block, which the controller copies into its play-head state. */
class LyrEditorRenderer : public juce::ARAEditorRenderer,
                          public PluginModelObject
{
public:
    explicit LyrEditorRenderer (LyrAraController& controller);
    ~LyrEditorRenderer() override;

    /** [audio thread] Never allocates, locks or logs. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept override;

    /** The host's transport as of the last block. */
    qv_dsp::PlayHeadState state;

    LyrAraController& controller;
};

/** The host's view of the product's editor for a plug-in instance. */
class EditorView : public juce::ARAEditorView,
                   public PluginModelObject
{
public:
    explicit EditorView (LyrAraController& controller);
    ~EditorView() override;

    LyrAraController& controller;
};
