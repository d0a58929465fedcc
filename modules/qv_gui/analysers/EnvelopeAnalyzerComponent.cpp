/*
 * Reduces audio to one smoothed peak per step of 5 pixels and draws these peaks as a filled
 * outline. On the audio thread pushBlock tracks the highest channel mean, smooths it and stores it
 * in the ring; on the message thread createEnvelopePath walks back from the published index. Ring
 * size, scale and timing pass between the threads as atomics, so later blocks and paints pick up a
 * change.
 */
#include "EnvelopeAnalyzerComponent.h"

#include <cmath>

namespace qv_gui
{
EnvelopeAnalyzerComponent::EnvelopeAnalyzerComponent()
{
    follower.attack = 0.1f;
    follower.release = 0.1f;
    setInterceptsMouseClicks (false, false);
    startTimerHz (60);
}

EnvelopeAnalyzerComponent::~EnvelopeAnalyzerComponent()
{
    stopTimer();
}

void EnvelopeAnalyzerComponent::setReference (bool use, float decibels, bool reset)
{
    referenceDecibels = decibels;
    useReference.store (use);
    if (reset)
        runningMaximum.store (0.1f);
}

float EnvelopeAnalyzerComponent::getLevelAt (int index) const noexcept
{
    return index >= 0 && index < ringCapacity ? ring[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
}

void EnvelopeAnalyzerComponent::pushBlock (const float* const* channels, int numChannels, int startSample,
                                           int numSamples) noexcept
{
    // At 48000 Hz and 3 ms per pixel this is 48000 * 3 / 1000 * 5 = 720 samples per value.
    const auto perStep = (juce::int64) (sampleRate.load() * millisecondsPerPixel.load() / 1000.0 * pixelsPerValue);
    samplesPerStep.store (perStep);

    for (int s = startSample; s < startSample + numSamples; ++s)
    {
        if (stepCounter >= perStep)
        {
            // The ring holds one value per column but never more than its capacity, however
            // wide the component is.
            const int size = juce::jmin (ringSize.load(), ringCapacity);
            // The wrap also covers a component that has just become narrower, and a width of 0,
            // where slot 0 is reused.
            int next = writeIndex.load (std::memory_order_relaxed) + 1;
            if (next > size - 1)
                next = 0;

            const float level = follower.step (blockPeak);
            // Only grows until setReference resets it. The floor of 0.1 limits the magnification
            // of quiet signals to ten times.
            runningMaximum.store (juce::jlimit (0.1f, 1.0f, juce::jmax (runningMaximum.load(), level)));
            ring[(size_t) next].store (level, std::memory_order_relaxed);
            writeIndex.store (next, std::memory_order_release);
            blockPeak = 0.0f;
            stepCounter = 0;
        }

        float sum = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            sum += channels[c][s];
        const float mean = numChannels > 0 ? sum / (float) numChannels : 0.0f;
        blockPeak = juce::jmax (blockPeak, mean);
        ++stepCounter;
    }
}

juce::Path EnvelopeAnalyzerComponent::createEnvelopePath() const
{
    juce::Path path;
    if (samplesPerStep.load() <= 0)
        return path;

    const float w = (float) getWidth(), h = (float) getHeight();
    const int size = juce::jmin (ringSize.load(), ringCapacity);
    // A reference of -20 dB gives 0.1, so a level of 0.05 is drawn at half height.
    const float divisor = useReference.load() ? std::pow (10.0f, referenceDecibels / 20.0f) : runningMaximum.load();

    path.startNewSubPath (w, h);
    // Pairs with the release store in pushBlock: whoever sees the new index also sees its level.
    int index = writeIndex.load (std::memory_order_acquire);
    for (int x = getWidth(); x > 0; x -= pixelsPerValue)
    {
        float value = getLevelAt (index);
        if (divisor != 0.0f)
            value /= divisor;
        path.lineTo ((float) x, (1.0f - value) * h);
        if (--index < 0)
            index = juce::jmax (0, size - 1);
    }
    path.lineTo (0.0f, h);
    path.closeSubPath();
    return path;
}

void EnvelopeAnalyzerComponent::paint (juce::Graphics& g)
{
    const auto path = createEnvelopePath();
    if (! path.isEmpty())
        fillEnvelope (g, path);
}

void EnvelopeAnalyzerComponent::fillEnvelope (juce::Graphics& g, const juce::Path& path)
{
    g.setColour (juce::Colours::white);
    g.fillPath (path);
}

void EnvelopeAnalyzerComponent::resized()
{
    ringSize.store (getWidth());
}

void EnvelopeAnalyzerComponent::visibilityChanged()
{
    // Runs on hiding as well as showing, so a component shown again starts with an empty history.
    for (auto& value : ring)
        value.store (0.0f, std::memory_order_relaxed);
}
} // namespace qv_gui
