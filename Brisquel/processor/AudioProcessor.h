#pragma once

#include <Brisquel/processor/PluginModelObject.h>
#include <Brisquel/processor/ProcessorController.h>

#include <qv_plugin/processor/PluginProcessorBase.h>
#include <qv_plugin/processor/RealtimeObjectSlot.h>

#include <memory>
#include <optional>

namespace qv_dsp
{
struct PlayHeadState;
}

/** The wrapper that created a processor, numbered as the product's logs and modes know them.
    AudioSuite has no JUCE wrapper here: the project's offline-processing hook creates the
    processor with it. */
enum class HostWrapper : int
{
    undefined = 0,
    vst = 1,
    vst3 = 2,
    audioUnit = 3,
    audioUnitV3 = 4,
    aax = 5,
    audioSuite = 6,
    standalone = 7,
    unity = 8,
    lv2 = 9
};

[[nodiscard]] HostWrapper hostWrapperFromJuce (juce::AudioProcessor::WrapperType type) noexcept;

/** The product's audio processor, created by every wrapper.

    It does no signal processing of its own: it derives its mode from the wrapper and the ARA
    binding (1 transfer, 2 ARA, 3 standalone, 4 AudioSuite), hands every block to the
    controller of that mode, answers the host's state requests and is the model-tree node
    under which the per-instance objects hang. Until the controller of its mode exists it
    passes silence.

    Controllers are replaced on the message thread while the audio thread runs: the audio
    thread reads them through lock-free slots and never frees one.
*/
class AudioProcessor : public qv_plugin::PluginProcessorBase,
                       public juce::AudioProcessorARAExtension,
                       public PluginModelObject
{
public:
    /** Takes the wrapper type from JUCE. */
    AudioProcessor();

    /** For wrappers JUCE does not know (the AudioSuite offline hook) and for tests. */
    explicit AudioProcessor (HostWrapper wrapper);

    ~AudioProcessor() override;

    using qv_plugin::PluginProcessorBase::processBlock;
    using qv_plugin::PluginProcessorBase::processBlockBypassed;

    //==============================================================================
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** The mode, derived at every call: AudioSuite wrapper 4, standalone wrapper 3, bound to
        ARA 2, otherwise 1. [any thread] Never allocates. */
    int getPluginMode() override;

    HostWrapper getHostWrapper() const noexcept { return hostWrapper; }

    /** Makes the product's editor for a processor. The user interface is built above the
        processor, so the wrappers' entry point installs it before the first processor. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (AudioProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept;

    /** Installs (or, with null, drops) the controller of a mode other than ARA; its node
        becomes this node's parent when given. A controller is prepared at once when this
        processor is already prepared; a transfer controller is announced with
        transferStateChanged. [message thread] */
    void setControllerOfMode (int mode, std::shared_ptr<ProcessorController> controller,
                              PluginModelObject* controllerNode);

    [[nodiscard]] bool hasControllerOfMode (int mode) const noexcept;

    //==============================================================================
    // The offline analysis pass of an AudioSuite host (the project's offline-processing hook
    // calls these); each does nothing without an AudioSuite controller.
    void prepareToAnalyse (double sampleRate, int samplesPerBlock, int numOfExpectedInputs);
    void analyseBlock (juce::AudioBuffer<float>& block);
    void analysisFinished();

    /** The shared play-head state that the processor refreshes from the host. */
    const std::shared_ptr<qv_dsp::PlayHeadState>& getOwnPlayHeadState() const noexcept { return playHeadState; }

    juce::AudioParameterBool* getStateChangeParameter() const noexcept { return stateChangeParameter; }

    //==============================================================================
    // Model-tree answers of the processor's node.
    std::shared_ptr<InstanceController> getInstanceController() override;
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override;
    double getSampleRate() override;
    qv_dsp::PlayHeadState* getPlayHeadState() override;
    std::shared_ptr<TransferController> getTransferController() override;
    void parameterChanged (std::shared_ptr<Analysable> analysable, const AnalysableParameter& parameter,
                           const juce::var& newValue, ParameterChangeSource source) override;
    void analysisManagerStateChanged (AnalysisManager* manager, bool newResultsStored) override;

    /** The model-tree nodes of what the host bound to this instance; null before binding and
        for roles the host did not give it. [message thread] */
    [[nodiscard]] PluginModelObject* getAraDocumentControllerNode() const;
    [[nodiscard]] PluginModelObject* getAraPlaybackRendererNode() const;
    [[nodiscard]] PluginModelObject* getAraEditorRendererNode() const;
    [[nodiscard]] PluginModelObject* getAraEditorViewNode() const;

protected:
    void didBindToARA() noexcept override;

private:
    using ControllerSlot = qv_plugin::RealtimeObjectSlot<ProcessorController>;

    explicit AudioProcessor (std::optional<HostWrapper> wrapper);
    static BusesProperties productBuses();

    ControllerSlot* slotOfMode (int mode) noexcept;
    const ControllerSlot* slotOfMode (int mode) const noexcept;
    [[nodiscard]] bool isUsable (const juce::dsp::ProcessSpec& spec) const noexcept;
    void flipStateChangeParameter();
    void createTransferController();
    void createAudioSuiteController();
    void logDebug (const juce::String& text) const;

    const HostWrapper hostWrapper;

    std::shared_ptr<qv_dsp::PlayHeadState> playHeadState;
    std::shared_ptr<InstanceController> instanceController;

    qv_plugin::AudioCallbackSection audioCallback;
    ControllerSlot standaloneController { audioCallback };
    ControllerSlot transferController { audioCallback };
    ControllerSlot audioSuiteController { audioCallback };

    juce::AudioParameterBool* stateChangeParameter = nullptr;

    // Guards against the editor view asking back up the tree while answering for it.
    bool askingEditorView = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor)
};
