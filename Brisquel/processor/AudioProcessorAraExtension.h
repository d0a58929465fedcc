#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class PluginModelObject;

/** The playback side of an ARA renderer made for one plug-in instance. */
class AraPlaybackRendering
{
public:
    virtual ~AraPlaybackRendering() = default;
    virtual void prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels) = 0;
    virtual void releaseResources() = 0;

    /** [audio thread] Must not allocate, lock or log. */
    virtual void processBlock (juce::AudioBuffer<float>& buffer, bool isRealtime,
                               const juce::AudioPlayHead::PositionInfo& position) noexcept = 0;
};

/** What an ARA host hands one plug-in instance when it binds it: the document controller's
    node and the renderers and editor view made for this instance (each may be absent). */
struct AraBinding
{
    PluginModelObject* documentController = nullptr;
    PluginModelObject* playbackRenderer = nullptr;
    AraPlaybackRendering* playbackRendering = nullptr; // the playback renderer's audio side
    PluginModelObject* editorRenderer = nullptr;
    PluginModelObject* editorView = nullptr;
};

/** The processor's ARA side: the project's own stand-in for an ARA plug-in extension, with
    the operations the processor uses. The shipped build has no ARA host binding; the
    project's fake ARA host binds instances in tests. */
class AudioProcessorAraExtension
{
public:
    virtual ~AudioProcessorAraExtension();

    /** True once a host has bound this instance. [any thread] */
    [[nodiscard]] bool isBoundToARA() const noexcept { return bound.load (std::memory_order_acquire); }

    /** The binding; all null before binding. [message thread] */
    [[nodiscard]] const AraBinding& getAraBinding() const noexcept { return binding; }

    /** What the ARA factory does when a host binds this instance: keeps the binding, then
        calls didBindToARA(). A second binding is refused (false). [message thread] */
    bool bindToARA (const AraBinding& newBinding);

protected:
    virtual void didBindToARA();

    void prepareToPlayForARA (double sampleRate, int samplesPerBlock, int numChannels,
                              juce::AudioProcessor::ProcessingPrecision precision);
    void releaseResourcesForARA();

    /** Renders the block through the playback renderer; false when this instance is not
        bound (the caller renders it otherwise). [audio thread] */
    bool processBlockForARA (juce::AudioBuffer<float>& buffer, bool isRealtime,
                             juce::AudioPlayHead* playHead) noexcept;

private:
    AraBinding binding;
    std::atomic<AraPlaybackRendering*> rendering { nullptr };
    std::atomic<bool> bound { false };
};
