/*
 * Host callbacks are routed to one controller, picked by a mode that is worked out anew from the
 * wrapper and the ARA binding. Preparation and state loading fill one slot per mode, and
 * processBlock reads the slot of the current mode, giving silence while it is empty. processSpec
 * ties the two sides together: prepareToPlay or prepareToAnalyse stores it, and a controller
 * installed later is prepared from it. Binding to ARA can turn a transfer processor into an ARA
 * one, which drops its transfer controller. Saved state has content beyond the mode number only in
 * transfer mode.
 */
#include "AudioProcessor.h"

#include <atomic>

#include <proto/StateFraming.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/qv_util.h>

#if BQ_WITH_STANDALONE_CONTROLLER
 #include <Brisquel/standalone/controller/StandaloneController.h>
#endif
#if BQ_WITH_INSTANCE_CONTROLLER
 #include <Brisquel/processor/instance/InstanceController.h>
#endif
#if BQ_WITH_TRANSFER_CONTROLLER
 #include <Brisquel/processor/transfer/TransferController.h>
 #include <Brisquel/state/StoredAnalysisCounts.h>
 #include <proto/brisquel_state.pb.h>
#endif
#if BQ_WITH_AUDIOSUITE_CONTROLLER
 #include <Brisquel/processor/audiosuite/AudioSuiteController.h>
#endif

namespace
{
juce::String flag (bool value)
{
    return value ? "true" : "false";
}
} // namespace

juce::AudioProcessor::BusesProperties AudioProcessor::productBuses()
{
    // Stereo is only the starting layout; isBusesLayoutSupported also lets the host choose mono.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// Wrappers are mapped by name, so HostWrapper keeps its own numbering whatever values JUCE uses.
// audioSuite never comes out of here and has to be passed to the constructor. Types not listed
// become undefined, which getPluginMode treats as an ordinary plug-in.
HostWrapper hostWrapperFromJuce (juce::AudioProcessor::WrapperType type) noexcept
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST:         return HostWrapper::vst;
        case juce::AudioProcessor::wrapperType_VST3:        return HostWrapper::vst3;
        case juce::AudioProcessor::wrapperType_AudioUnit:   return HostWrapper::audioUnit;
        case juce::AudioProcessor::wrapperType_AudioUnitv3: return HostWrapper::audioUnitV3;
        case juce::AudioProcessor::wrapperType_AAX:         return HostWrapper::aax;
        case juce::AudioProcessor::wrapperType_Standalone:  return HostWrapper::standalone;
        case juce::AudioProcessor::wrapperType_Unity:       return HostWrapper::unity;
        case juce::AudioProcessor::wrapperType_LV2:         return HostWrapper::lv2;
        case juce::AudioProcessor::wrapperType_Undefined:
        default:                                            return HostWrapper::undefined;
    }
}

//==============================================================================
AudioProcessor::AudioProcessor()
    : AudioProcessor (std::optional<HostWrapper> {})
{
}

AudioProcessor::AudioProcessor (HostWrapper wrapper)
    : AudioProcessor (std::optional<HostWrapper> { wrapper })
{
}

// Both public constructors end here, and an empty optional means that JUCE's wrapper type decides.
// The base classes are built first, so wrapperType is already set when hostWrapper is initialised.
AudioProcessor::AudioProcessor (std::optional<HostWrapper> wrapper)
    : PluginProcessorBase (productBuses()),
      PluginModelObject (nullptr),
      hostWrapper (wrapper.value_or (hostWrapperFromJuce (wrapperType)))
{
    auto parameter = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "stateChangeDummy", 1 },
                                                                  "State Change Dummy", false);
    // addParameter takes over ownership, so the raw pointer is taken before release() and stays
    // valid as long as the processor keeps its parameters.
    stateChangeParameter = parameter.get();
    addParameter (parameter.release());

    playHeadState = std::make_shared<qv_dsp::PlayHeadState>();

    // No ARA binding exists during construction, so a wrapper other than AudioSuite and standalone
    // reads as transfer mode here. Its controller is not made yet; prepareToPlay or
    // setStateInformation does that.
    const auto mode = getPluginMode();
    logDebug ("AudioProcessor::ctor - wrapperType=" + juce::String ((int) hostWrapper)
              + " pluginMode=" + juce::String (mode) + " isBoundToARA=" + flag (isBoundToARA()));

#if BQ_WITH_STANDALONE_CONTROLLER
    if (mode == pluginModeStandalone)
    {
        auto controller = std::make_shared<StandaloneController>();
        // The node pointer has to be read before std::move empties the shared pointer.
        auto* node = controller.get();
        setControllerOfMode (mode, std::move (controller), node);
    }
#endif
    if (mode == pluginModeAudioSuite)
        createAudioSuiteController();

#if BQ_WITH_INSTANCE_CONTROLLER
    instanceController = InstanceController::create (*this);
#endif
}

AudioProcessor::~AudioProcessor() = default;

//==============================================================================
int AudioProcessor::getPluginMode()
{
    // The wrapper is tested before the binding, so an AudioSuite or standalone processor keeps its
    // mode even when bound to ARA. What is left is ARA when bound and transfer otherwise.
    if (hostWrapper == HostWrapper::audioSuite)
        return pluginModeAudioSuite;
    if (hostWrapper == HostWrapper::standalone)
        return pluginModeStandalone;
    if (isBoundToARA())
        return pluginModeAra;
    return pluginModeTransfer;
}

// ARA mode and unknown numbers have no slot and give null, so a caller with an arbitrary mode has
// to test the result.
AudioProcessor::ControllerSlot* AudioProcessor::slotOfMode (int mode) noexcept
{
    switch (mode)
    {
        case pluginModeTransfer:   return &transferController;
        case pluginModeStandalone: return &standaloneController;
        case pluginModeAudioSuite: return &audioSuiteController;
        default:                   return nullptr;
    }
}

const AudioProcessor::ControllerSlot* AudioProcessor::slotOfMode (int mode) const noexcept
{
    // The cast only lets both overloads share one switch. Nothing is written, and the caller gets
    // a pointer to const back.
    return const_cast<AudioProcessor*> (this)->slotOfMode (mode);
}

bool AudioProcessor::hasControllerOfMode (int mode) const noexcept
{
    const auto* slot = slotOfMode (mode);
    return slot != nullptr && slot->get() != nullptr;
}

bool AudioProcessor::isUsable (const juce::dsp::ProcessSpec& spec) const noexcept
{
    // All three values must be usable: 48000 Hz with 512 samples but 0 channels fails, and a
    // controller installed then stays unprepared.
    return spec.sampleRate > 1.0 && spec.maximumBlockSize != 0 && spec.numChannels != 0;
}

void AudioProcessor::setControllerOfMode (int mode, std::shared_ptr<ProcessorController> controller,
                                          PluginModelObject* controllerNode)
{
    auto* slot = slotOfMode (mode);
    if (slot == nullptr)
    {
        jassertfalse; // the ARA controller joins through the ARA binding, not here
        return;
    }

    // Preparation comes before the slot is set, because from then on the audio thread may call
    // process on the controller. When the settings are not usable yet, the next prepareToPlay
    // prepares it.
    if (controller != nullptr && isUsable (processSpec))
        controller->prepare (processSpec);

    // This has to be read before the slot changes. Installing, replacing or dropping a controller
    // counts as a change, while setting null over an empty slot does not.
    const auto announce = controller != nullptr || slot->get() != nullptr;
    slot->set (std::move (controller));

    if (controllerNode != nullptr)
        setParent (controllerNode);

    // The announcement comes last, so a node that reacts by calling getTransferController in
    // transfer mode already finds the new controller and parent.
    if (mode == pluginModeTransfer && announce)
        broadcast ([] (PluginModelObject* node) { node->transferStateChanged(); });
}

//==============================================================================
void AudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto mode = getPluginMode();
    // Bus 0 is asked for its channel count only when a bus exists; otherwise the count is 0.
    const auto inputChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    const auto outputChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    logDebug ("AudioProcessor::prepareToPlay - sampleRate=" + juce::String (sampleRate)
              + " blockSize=" + juce::String (samplesPerBlock)
              + " inputChannels=" + juce::String (inputChannels)
              + " outputChannels=" + juce::String (outputChannels)
              + " pluginMode=" + juce::String (mode)
              + " isBoundToARA=" + flag (isBoundToARA())
              + " hasTransferController=" + flag (hasControllerOfMode (pluginModeTransfer))
              + " hasStandaloneController=" + flag (hasControllerOfMode (pluginModeStandalone)));

    playHeadState->update (juce::nullopt);
    prepareToPlayForARA (sampleRate, samplesPerBlock, inputChannels, getProcessingPrecision());

    // This has to be stored before any controller is touched, since the prepare calls below and
    // setControllerOfMode read it. jmax keeps a negative block size from wrapping when it becomes
    // unsigned: -1 would turn into 4294967295.
    processSpec = { sampleRate, (juce::uint32) juce::jmax (0, samplesPerBlock), (juce::uint32) outputChannels };

    // The mode is not asked here, because processBlock can fall back to the standalone controller
    // in ARA mode as well as in its own.
    if (auto& standalone = standaloneController.get())
        standalone->prepare (processSpec);

    if (mode == pluginModeAudioSuite)
    {
        if (auto& audioSuite = audioSuiteController.get())
            audioSuite->prepare (processSpec);
        // Away from the message thread an AudioSuite processor stops here: its controller is
        // prepared, but sampleRateChanged is not broadcast.
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;
    }

    // The mode is asked again at each call, so a processor bound to ARA before its first
    // prepareToPlay makes no transfer controller here. A new controller is prepared on its way
    // through setControllerOfMode, which is why only the existing one gets an explicit prepare.
    if (mode == pluginModeTransfer)
    {
        if (auto& transfer = transferController.get())
        {
            logDebug ("AudioProcessor::prepareToPlay - preparing existing transfer controller");
            transfer->prepare (processSpec);
        }
        else
        {
            logDebug ("AudioProcessor::prepareToPlay - creating transfer controller (first prepareToPlay in transfer mode)");
            createTransferController();
        }
    }

    // This is the class's own getSampleRate, which gives the rate just stored when it is positive.
    // The broadcast follows the preparation, so nodes that react to it meet prepared controllers.
    const auto rate = getSampleRate();
    broadcast ([rate] (PluginModelObject* node) { node->sampleRateChanged (rate); });
}

// The controllers and processSpec are kept, so a controller installed after a release is still
// prepared with the last settings.
void AudioProcessor::releaseResources()
{
    playHeadState->update (juce::nullopt);
    releaseResourcesForARA();
}

void AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // The three slots were built with this same audioCallback object. The scope marks the time in
    // which a controller read from a slot is in use, so it has to open before getForAudioThread
    // and last until process has returned.
    const qv_plugin::AudioCallbackSection::ScopedBlock block (audioCallback);

    const auto numSamples = buffer.getNumSamples();
    // Outputs without a matching input may hold leftover data. With 1 input, 2 outputs and a
    // buffer of 2 channels, only channel 1 is cleared; the jmin keeps the loop inside a buffer
    // narrower than the layout.
    for (auto channel = getTotalNumInputChannels(); channel < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, numSamples);

    const auto mode = getPluginMode();
    auto* hostPlayHead = getPlayHead();
    // Without a host play head the state keeps what it was last given.
    if (hostPlayHead != nullptr)
        playHeadState->update (hostPlayHead->getPosition());

    const auto realtime = ! isNonRealtime();

    // No logging here: the audio thread never allocates, locks or logs.
    switch (mode)
    {
        // slotOfMode is never null for these two modes, so only the controller is tested. The
        // buffer arrives holding the input, so without the clear an empty slot would let the input
        // through.
        case pluginModeAudioSuite:
        case pluginModeTransfer:
            if (auto* controller = slotOfMode (mode)->getForAudioThread())
                controller->process (buffer, playHeadState, realtime);
            else
                buffer.clear();
            break;

        case pluginModeAra:
        case pluginModeStandalone:
        default:
            // A true result means that the ARA side has dealt with the block. Otherwise it goes to
            // the standalone controller, or becomes silence when there is none.
            if (processBlockForARA (buffer, realtime ? Realtime::yes : Realtime::no, hostPlayHead))
                break;
            if (auto* controller = standaloneController.getForAudioThread())
                controller->process (buffer, playHeadState, realtime);
            else
                buffer.clear();
            break;
    }
}

void AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // the host's audio passes through unchanged
}

double AudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Only the channel counts have to match here, whatever the speaker arrangement.
    // prepareToAnalyse depends on this for its discrete layouts: 6 discrete channels in and out
    // pass here but would fail the mono and stereo test below.
    if (hostWrapper == HostWrapper::audioSuite)
        return input.size() == output.size();

    return (input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::mono())
           || (input == juce::AudioChannelSet::stereo() && output == juce::AudioChannelSet::stereo());
}

namespace
{
// One factory serves all processors of the process. While it is null, hasEditor answers false and
// createEditor gives null.
std::atomic<AudioProcessor::EditorFactory> editorFactory { nullptr };
}

void AudioProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory.store (factory);
}

bool AudioProcessor::hasEditor() const
{
    return editorFactory.load() != nullptr;
}

juce::AudioProcessorEditor* AudioProcessor::createEditor()
{
    // The pointer is loaded once, so the null test and the call use the same factory even if
    // setEditorFactory runs in between.
    const auto factory = editorFactory.load();
    return factory != nullptr ? factory (*this) : nullptr;
}

//==============================================================================
void AudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto mode = getPluginMode();
    logDebug ("AudioProcessor::getStateInformation - pluginMode=" + juce::String (mode)
              + " hasTransferController=" + flag (hasControllerOfMode (pluginModeTransfer)));

    brisquel::PluginState state;
    // The mode is written in every state, so one saved outside transfer mode still tells
    // setStateInformation that there is nothing to restore.
    state.set_plugin_mode (mode);
#if BQ_WITH_TRANSFER_CONTROLLER
    // mutable_transfer_controller_state creates the sub-message as soon as it is called, so it is
    // reached only with a controller at hand. Without one the field stays unset.
    if (mode == pluginModeTransfer)
        if (auto transfer = std::dynamic_pointer_cast<TransferController> (transferController.get()))
            transfer->toProto (*state.mutable_transfer_controller_state());
#endif
    brisquel::writePluginStateBlob (state, destination);
}

void AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
#if BQ_WITH_TRANSFER_CONTROLLER
    // Counted before it is parsed, whatever its mode: a few bytes of a host's project can claim
    // millions of chunks or regions, which the parse would build, or a length its recording
    // does not have. Only a transfer state is restored, so no other mode is parsed at all.
    if (data != nullptr && sizeInBytes > 4 && (int) juce::ByteOrder::littleEndianInt (data) > 1)
    {
        // The first four bytes are a little-endian number, and only values above 1 are counted
        // here; the rest go straight to readPluginStateBlob. The size test above keeps the header
        // read inside the data and the subtraction from wrapping: 20 bytes leave 16 to count.
        const auto counted = stored_analysis::countPluginState (static_cast<const char*> (data) + 4, (size_t) sizeInBytes - 4);
        if (! counted.has_value())
        {
            qv_util::logError ("AudioProcessor::setStateInformation - Failed to parse protobuf state");
            return;
        }
        if (counted->pluginMode != pluginModeTransfer)
        {
            logDebug ("AudioProcessor::setStateInformation - a stored state of mode " + juce::String (counted->pluginMode)
                      + " holds nothing to restore, sizeInBytes=" + juce::String (sizeInBytes));
            return;
        }
        // An empty text means no objection. A refusal returns before any controller is created or
        // changed, so the current state stays as it was.
        if (const auto refusal = TransferController::findStoredStateBeyondItsRecording (*counted); refusal.isNotEmpty())
        {
            qv_util::logError ("AudioProcessor::setStateInformation - Refusing the stored transfer state: it " + refusal);
            return;
        }
    }
#endif

    const auto content = brisquel::readPluginStateBlob (data, sizeInBytes);
    logDebug ("AudioProcessor::setStateInformation - sizeInBytes=" + juce::String (sizeInBytes)
              + " version=" + juce::String (content.version)
              + " currentMode=" + juce::String (getPluginMode())
              + " isBoundToARA=" + flag (isBoundToARA()));

    using Kind = brisquel::PluginStateBlobContent::Kind;
    switch (content.kind)
    {
        case Kind::unparsable:
            qv_util::logError ("AudioProcessor::setStateInformation - Failed to parse protobuf state");
            return;

        case Kind::message:
            if (content.state.plugin_mode() != pluginModeTransfer)
                return; // the stored mode decides: only a transfer state carries anything
            logDebug ("AudioProcessor::setStateInformation - transfer state found, hasTransferState="
                      + flag (content.state.has_transfer_controller_state()));
#if BQ_WITH_TRANSFER_CONTROLLER
            // A host may restore a state before the first prepareToPlay, when no controller exists
            // yet. The one made here is then found by prepareToPlay, which prepares it instead of
            // creating another that would lose the restored content.
            if (! hasControllerOfMode (pluginModeTransfer))
                createTransferController();
            // Protobuf gives a default message for an unset field, so fromProto runs with an empty
            // state when the blob has none.
            if (auto transfer = std::dynamic_pointer_cast<TransferController> (transferController.get()))
                transfer->fromProto (content.state.transfer_controller_state());
#endif
            return;

        case Kind::olderLayout:
            if (content.olderMode != pluginModeTransfer)
                return;
            logDebug ("AudioProcessor::setStateInformation - older transfer state found, bytes="
                      + juce::String ((juce::int64) content.olderRestSize));
#if BQ_WITH_TRANSFER_CONTROLLER
            if (! hasControllerOfMode (pluginModeTransfer))
                createTransferController();
            if (auto transfer = std::dynamic_pointer_cast<TransferController> (transferController.get()))
            {
                // With false the stream reads the bytes in place without copying them, so they
                // have to stay valid until deserialise returns.
                juce::MemoryInputStream stream (content.olderRest, content.olderRestSize, false);
                transfer->deserialise (stream);
            }
#endif
            return;
    }
}

//==============================================================================
PluginModelObject* AudioProcessor::getAraDocumentControllerNode() const
{
    // The document controller is null before binding, and the early return keeps that null away
    // from JUCE's lookup. The cast below gives null as well when the controller is not a model
    // node.
    auto* dc = getDocumentController();
    if (dc == nullptr)
        return nullptr;
    return dynamic_cast<PluginModelObject*> (juce::ARADocumentControllerSpecialisation::getSpecialisedDocumentController (dc));
}

PluginModelObject* AudioProcessor::getAraPlaybackRendererNode() const
{
    // A dynamic_cast of null gives null, so a role that the host did not assign needs no test of
    // its own.
    return dynamic_cast<PluginModelObject*> (getPlaybackRenderer());
}

PluginModelObject* AudioProcessor::getAraEditorRendererNode() const
{
    return dynamic_cast<PluginModelObject*> (getEditorRenderer());
}

PluginModelObject* AudioProcessor::getAraEditorViewNode() const
{
    return dynamic_cast<PluginModelObject*> (getEditorView());
}

void AudioProcessor::didBindToARA() noexcept
{
    juce::AudioProcessorARAExtension::didBindToARA();
    logDebug ("AudioProcessor::didBindToARA - binding to ARA. hadTransferController="
              + flag (hasControllerOfMode (pluginModeTransfer)));

    // The slot is asked rather than the mode, since the mode already reads as ARA once the
    // processor is bound. A controller can be here when the host prepared the processor or
    // restored a state before binding. The slot is set directly because setControllerOfMode would
    // announce the change before the new parents are in place.
    if (hasControllerOfMode (pluginModeTransfer))
    {
        logDebug ("AudioProcessor::didBindToARA - resetting transfer controller that was created before ARA binding");
        transferController.set (nullptr);
    }

    // This puts the document controller above the processor, in place of the transfer controller's
    // node if one was the parent.
    if (auto* controllerNode = getAraDocumentControllerNode())
        setParent (controllerNode);

    // The renderers and the editor view hang below this processor, so a question passed up from
    // them comes through here on its way to the document controller.
    for (auto* node : { getAraPlaybackRendererNode(), getAraEditorRendererNode(), getAraEditorViewNode() })
        if (node != nullptr)
            node->setParent (this);

    logDebug ("AudioProcessor::didBindToARA - ARA binding complete, pluginMode=" + juce::String (getPluginMode()));
    // The one announcement comes after all links are set, and also when there was no transfer
    // controller to drop.
    broadcast ([] (PluginModelObject* node) { node->transferStateChanged(); });
}

//==============================================================================
std::shared_ptr<InstanceController> AudioProcessor::getInstanceController()
{
    return instanceController;
}

juce::Array<std::shared_ptr<Analysable>> AudioProcessor::getActiveAnalysables()
{
    auto* view = getAraEditorViewNode();
    // The view is a child of this processor and may pass the question back up. The nested call
    // then takes the base class's answer, which ends the recursion. Both methods share the flag,
    // so a view that asks for regions while answering for analysables is covered too.
    if (view == nullptr || askingEditorView)
        return PluginModelObject::getActiveAnalysables();

    const juce::ScopedValueSetter<bool> asking (askingEditorView, true);
    return view->getActiveAnalysables();
}

juce::Array<ActivePlaybackRegion> AudioProcessor::getActivePlaybackRegions()
{
    auto* view = getAraEditorViewNode();
    if (view == nullptr || askingEditorView)
        return PluginModelObject::getActivePlaybackRegions();

    // The setter restores the flag when the method returns, so the next outside call asks the view
    // again.
    const juce::ScopedValueSetter<bool> asking (askingEditorView, true);
    return view->getActivePlaybackRegions();
}

double AudioProcessor::getSampleRate()
{
    // The base class answers only while no positive rate is stored here.
    return processSpec.sampleRate > 0.0 ? processSpec.sampleRate : PluginModelObject::getSampleRate();
}

qv_dsp::PlayHeadState* AudioProcessor::getPlayHeadState()
{
    // The raw pointer is borrowed; playHeadState keeps the object alive as long as the processor
    // exists.
    return getPluginMode() == pluginModeTransfer ? playHeadState.get() : PluginModelObject::getPlayHeadState();
}

std::shared_ptr<TransferController> AudioProcessor::getTransferController()
{
    if (getPluginMode() != pluginModeTransfer)
        return PluginModelObject::getTransferController();
#if BQ_WITH_TRANSFER_CONTROLLER
    // The slot holds the general controller type. The cast shares ownership with it and gives null
    // for an empty slot.
    return std::dynamic_pointer_cast<TransferController> (transferController.get());
#else
    return nullptr;
#endif
}

// Without BQ_WITH_TRANSFER_CONTROLLER only the log line remains and the slot stays empty, so a
// caller cannot assume that a controller exists afterwards.
void AudioProcessor::createTransferController()
{
    logDebug ("AudioProcessor::createTransferController - creating new TransferController. sampleRate="
              + juce::String (processSpec.sampleRate) + " blockSize=" + juce::String ((int) processSpec.maximumBlockSize)
              + " numChannels=" + juce::String ((int) processSpec.numChannels) + " isBoundToARA=" + flag (isBoundToARA()));
#if BQ_WITH_TRANSFER_CONTROLLER
    // setControllerOfMode prepares it with usable playback settings and announces it.
    auto controller = std::make_shared<TransferController>();
    auto* node = controller.get();
    setControllerOfMode (pluginModeTransfer, std::move (controller), node);
    logDebug ("AudioProcessor::createTransferController - transfer controller created and prepared, notifying objects");
#endif
}

// This runs from the constructor. prepareToPlay prepares an existing AudioSuite controller but,
// unlike in transfer mode, never makes a missing one.
void AudioProcessor::createAudioSuiteController()
{
    logDebug ("AudioProcessor::createAudioSuiteController - creating new AudioSuiteController. sampleRate="
              + juce::String (processSpec.sampleRate) + " blockSize=" + juce::String ((int) processSpec.maximumBlockSize)
              + " numChannels=" + juce::String ((int) processSpec.numChannels) + " isBoundToARA=" + flag (isBoundToARA()));
#if BQ_WITH_AUDIOSUITE_CONTROLLER
    auto controller = std::make_shared<AudioSuiteController>();
    auto* node = controller.get();
    setControllerOfMode (pluginModeAudioSuite, std::move (controller), node);
#endif
}

void AudioProcessor::prepareToAnalyse (double sampleRate, int samplesPerBlock, int numOfExpectedInputs)
{
#if BQ_WITH_AUDIOSUITE_CONTROLLER
    auto audioSuite = std::dynamic_pointer_cast<AudioSuiteController> (audioSuiteController.get());
    if (audioSuite == nullptr)
        return;

    logDebug ("AudioProcessor::prepareToAnalyse - sampleRate=" + juce::String (sampleRate)
              + " samplesPerBlock=" + juce::String (samplesPerBlock)
              + " numOfExpectedInputs=" + juce::String (numOfExpectedInputs));
    // The channel count comes from the expected inputs, not from the output bus as in
    // prepareToPlay. Negative values become 0 before the unsigned cast.
    processSpec = { sampleRate, (juce::uint32) juce::jmax (0, samplesPerBlock), (juce::uint32) juce::jmax (0, numOfExpectedInputs) };

    // Input and output get the same discrete channel count, so 6 expected inputs ask for 6
    // channels in and 6 out, which isBusesLayoutSupported accepts under the AudioSuite wrapper.
    BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (juce::jmax (0, numOfExpectedInputs)));
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (juce::jmax (0, numOfExpectedInputs)));
    setBusesLayout (layout);

    audioSuite->prepareToAnalyse (sampleRate);
#else
    juce::ignoreUnused (sampleRate, samplesPerBlock, numOfExpectedInputs);
#endif
}

void AudioProcessor::analyseBlock (juce::AudioBuffer<float>& block)
{
#if BQ_WITH_AUDIOSUITE_CONTROLLER
    // The controller is looked up again for each block, and the shared pointer keeps it alive
    // during the call. Without one the block is left untouched.
    if (auto audioSuite = std::dynamic_pointer_cast<AudioSuiteController> (audioSuiteController.get()))
        audioSuite->analyseBlock (block);
#else
    juce::ignoreUnused (block);
#endif
}

void AudioProcessor::analysisFinished()
{
#if BQ_WITH_AUDIOSUITE_CONTROLLER
    if (auto audioSuite = std::dynamic_pointer_cast<AudioSuiteController> (audioSuiteController.get()))
        audioSuite->analysisFinished();
#endif
}

void AudioProcessor::parameterChanged (std::shared_ptr<Analysable>, const AnalysableParameter&, const juce::var&,
                                       ParameterChangeSource source)
{
    // Changes from a source other than the user leave the host's project unmarked. didBindToARA
    // empties the transfer slot, so edits after binding do not flip the parameter either.
    if (source == ParameterChangeSource::user && hasControllerOfMode (pluginModeTransfer))
        flipStateChangeParameter();
}

void AudioProcessor::analysisManagerStateChanged (AnalysisManager*, bool newResultsStored)
{
    // A state change that stored no new results has nothing more to save, so it does not flip the
    // parameter.
    if (newResultsStored && hasControllerOfMode (pluginModeTransfer))
        flipStateChangeParameter();
}

// The value is inverted so that it differs from the last one each time: false sends 1.0, and the
// next call sends 0.0. Sending a fixed value would change nothing from the second call on.
// getStateInformation does not store it.
void AudioProcessor::flipStateChangeParameter()
{
    // A parameter change makes the host mark its project as changed, so that it stores the
    // analysis kept in the transfer state.
    stateChangeParameter->setValueNotifyingHost (stateChangeParameter->get() ? 0.0f : 1.0f);
}

// Callers build their text as a juce::String, which allocates, so this must stay out of
// processBlock and whatever it calls.
void AudioProcessor::logDebug (const juce::String& text) const
{
    qv_util::logDebug (text);
}
