/*
 * Connects a plug-in instance to the playback renderer that a host may supply when it binds the
 * instance. Binding succeeds once and is not undone; from then on the prepare, release and process
 * calls go to that renderer through an atomic pointer, so the audio thread does not read the plain
 * binding struct.
 */
#include "AudioProcessorAraExtension.h"

AudioProcessorAraExtension::~AudioProcessorAraExtension() = default;

bool AudioProcessorAraExtension::bindToARA (const AraBinding& newBinding)
{
    if (isBoundToARA())
        return false;

    binding = newBinding;
    // The renderer is stored before the flag. A thread that sees the flag set therefore sees this
    // pointer too, and cannot mistake a bound instance with a renderer for one without and silence
    // it.
    rendering.store (binding.playbackRendering, std::memory_order_release);
    bound.store (true, std::memory_order_release);
    didBindToARA();
    return true;
}

void AudioProcessorAraExtension::didBindToARA() {}

void AudioProcessorAraExtension::prepareToPlayForARA (double sampleRate, int samplesPerBlock, int numChannels,
                                                      juce::AudioProcessor::ProcessingPrecision)
{
    if (auto* r = rendering.load (std::memory_order_acquire))
        r->prepareToPlay (sampleRate, samplesPerBlock, numChannels);
}

void AudioProcessorAraExtension::releaseResourcesForARA()
{
    if (auto* r = rendering.load (std::memory_order_acquire))
        r->releaseResources();
}

bool AudioProcessorAraExtension::processBlockForARA (juce::AudioBuffer<float>& buffer, bool isRealtime,
                                                     juce::AudioPlayHead* playHead) noexcept
{
    if (! isBoundToARA())
        return false;

    if (auto* r = rendering.load (std::memory_order_acquire))
    {
        // Stays default-constructed when there is no play head or it reports no position.
        juce::AudioPlayHead::PositionInfo position;
        if (playHead != nullptr)
            if (auto hostPosition = playHead->getPosition())
                position = *hostPosition;
        r->processBlock (buffer, isRealtime, position);
    }
    else
    {
        // bound, but the host made no playback renderer for this instance
        buffer.clear();
    }
    return true;
}
