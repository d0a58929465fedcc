#include "LyrRenderers.h"

#include "LyrAraController.h"

LyrPlaybackRenderer::LyrPlaybackRenderer (LyrAraController& owner)
    : juce::ARAPlaybackRenderer (owner.getDocumentController()), PluginModelObject (&owner), controller (owner),
      playbackManager (std::make_unique<qv_ara::PlaybackManager>()), playHeadState (owner.getSharedPlayHeadState())
{
    if (auto* document = controller.getDocument())
        document->addListener (this);
    startTimerHz (5);
}

LyrPlaybackRenderer::~LyrPlaybackRenderer()
{
    stopTimer();
    if (auto* document = controller.getDocument())
        document->removeListener (this);
    playHeadState.reset();
    playbackManager.reset();
}

juce::Array<juce::ARAPlaybackRegion*> LyrPlaybackRenderer::getAssignedRegions() const
{
    juce::Array<juce::ARAPlaybackRegion*> regions;
    for (auto* region : getPlaybackRegions())
        regions.add (region);
    return regions;
}

void LyrPlaybackRenderer::prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels,
                                         juce::AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime alwaysNonRealtime)
{
    juce::ARAPlaybackRenderer::prepareToPlay (sampleRate, maximumSamplesPerBlock, numChannels, precision, alwaysNonRealtime);
    controller.setSampleRate (sampleRate);
    playbackManager->prepare (sampleRate, maximumSamplesPerBlock, numChannels, precision, alwaysNonRealtime);
    // Regions the host assigned before the preparation get their readers now.
    playbackManager->setPlaybackRegions (getAssignedRegions());
}

void LyrPlaybackRenderer::releaseResources()
{
    playbackManager->releaseResources();
    juce::ARAPlaybackRenderer::releaseResources();
}

void LyrPlaybackRenderer::reset()
{
    playbackManager->reset();
    juce::ARAPlaybackRenderer::reset();
}

bool LyrPlaybackRenderer::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                                        const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept
{
    static const qv_ara::PlaybackManager::BlockObserver noObserver;
    return playbackManager->processBlock (buffer, realtime, positionInfo, noObserver);
}

void LyrPlaybackRenderer::timerCallback()
{
    if (playHeadState == nullptr || playHeadState->isPlaying.load())
        return;
    if (const auto time = playHeadState->getTimeInSamples())
        playbackManager->setReadAheadPosition (*time, false);
}

void LyrPlaybackRenderer::didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept
{
    playbackManager->setPlaybackRegions (getAssignedRegions());
}

void LyrPlaybackRenderer::willRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept
{
    // The region stops playing at once, before the host's removal completes.
    auto remaining = getAssignedRegions();
    remaining.removeFirstMatchingValue (static_cast<juce::ARAPlaybackRegion*> (region));
    playbackManager->setPlaybackRegions (remaining);
}

void LyrPlaybackRenderer::didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept
{
    playbackManager->setPlaybackRegions (getAssignedRegions());
}

//==============================================================================
LyrEditorRenderer::LyrEditorRenderer (LyrAraController& owner)
    : juce::ARAEditorRenderer (owner.getDocumentController()), PluginModelObject (&owner), controller (owner)
{
}

LyrEditorRenderer::~LyrEditorRenderer()
{
    controller.removeEditorRenderer (this);
}

bool LyrEditorRenderer::processBlock (juce::AudioBuffer<float>&, juce::AudioProcessor::Realtime,
                                      const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept
{
    state.update (positionInfo);
    return true;
}

//==============================================================================
EditorView::EditorView (LyrAraController& owner)
    : juce::ARAEditorView (owner.getDocumentController()), PluginModelObject (&owner), controller (owner)
{
}

EditorView::~EditorView() = default;
