#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <qv_dsp/playback/PlayHeadState.h>

#include <juce_audio_processors/juce_audio_processors.h>

class LyrAraController;

/** The renderer a host makes for playing the product's audio in a plug-in instance. Hangs
    under the controller until the instance binds, then under the processor's node.
    Preparing it tells the controller the host's sample rate. */
class LyrPlaybackRenderer : public juce::ARAPlaybackRenderer,
                            public PluginModelObject
{
public:
    explicit LyrPlaybackRenderer (LyrAraController& controller);
    ~LyrPlaybackRenderer() override;

    void prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels,
                        juce::AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime alwaysNonRealtime) override;

    /** [audio thread] Never allocates, locks or logs. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept override;

    LyrAraController& controller;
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
