#include "LyrRenderers.h"

#include "LyrAraController.h"

LyrPlaybackRenderer::LyrPlaybackRenderer (LyrAraController& owner)
    : juce::ARAPlaybackRenderer (owner.getDocumentController()), PluginModelObject (&owner), controller (owner)
{
}

LyrPlaybackRenderer::~LyrPlaybackRenderer() = default;

void LyrPlaybackRenderer::prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels,
                                         juce::AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime alwaysNonRealtime)
{
    juce::ARAPlaybackRenderer::prepareToPlay (sampleRate, maximumSamplesPerBlock, numChannels, precision, alwaysNonRealtime);
    controller.setSampleRate (sampleRate);
}

bool LyrPlaybackRenderer::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime,
                                        const juce::AudioPlayHead::PositionInfo&) noexcept
{
    // The regions' processed audio is rendered by the playback manager once it is attached;
    // until then the renderer plays silence rather than the host's input.
    buffer.clear();
    return true;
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
