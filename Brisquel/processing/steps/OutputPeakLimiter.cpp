#include "OutputPeakLimiter.h"

#include <algorithm>
#include <cmath>

void OutputPeakLimiter::prepare (double sampleRate, int maxSamples)
{
    lookAhead = juce::jmax (1, (int) std::lround (sampleRate * lookAheadSeconds));
    releaseStep = (float) (1.0 / juce::jmax (1.0, sampleRate * releaseSeconds));
    needed.resize ((size_t) juce::jmax (0, maxSamples));
    hold.resize (needed.size());
    window.resize ((size_t) lookAhead + 2);
}

int OutputPeakLimiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numFrames = buffer.getNumSamples();

    if (numFrames <= 0 || buffer.getNumChannels() <= 0)
        return 0;

    if ((size_t) numFrames > needed.size() || lookAhead <= 0)
        return clampAll (buffer);

    if (! findNeededGains (buffer))
        return 0;

    holdAhead (numFrames);
    smooth (numFrames);
    return applyGains (buffer);
}

bool OutputPeakLimiter::findNeededGains (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numFrames = buffer.getNumSamples();
    std::fill (needed.begin(), needed.begin() + numFrames, 1.0f);
    bool any = false;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* samples = buffer.getReadPointer (ch);

        for (int k = 0; k < numFrames; ++k)
        {
            const float magnitude = std::abs (samples[k]);

            if (magnitude > ceiling)
            {
                needed[(size_t) k] = std::min (needed[(size_t) k], ceiling / magnitude);
                any = true;
            }
        }
    }

    return any;
}

void OutputPeakLimiter::holdAhead (int numFrames) noexcept
{
    // A running minimum over the frames ahead, from the end backwards: the ring keeps the
    // indices whose gains increase from its front, each later one smaller than all before it.
    const int capacity = (int) window.size();
    int front = 0, count = 0;

    for (int k = numFrames - 1; k >= 0; --k)
    {
        const float value = needed[(size_t) k];

        while (count > 0 && needed[(size_t) window[(size_t) ((front + count - 1) % capacity)]] >= value)
            --count;

        window[(size_t) ((front + count) % capacity)] = k;
        ++count;

        if (window[(size_t) front] > k + lookAhead)
        {
            front = (front + 1) % capacity;
            --count;
        }

        hold[(size_t) k] = needed[(size_t) window[(size_t) front]];
    }
}

void OutputPeakLimiter::smooth (int numFrames) noexcept
{
    // Each frame takes the mean of the held gains over the look-ahead behind it. Every frame in
    // that span holds at most what the frame over the ceiling needs, so the mean there is at
    // most that too, and the gain falls in a straight line. Before the start the first held
    // gain stands in: a peak right at the start has no room for a ramp.
    const int span = lookAhead + 1;
    const float first = hold[0];
    double sum = (double) span * first;
    int lowered = first < 1.0f ? span : 0; // held gains below unity in the span: none means exactly unity
    float gain = 1.0f;

    for (int k = 0; k < numFrames; ++k)
    {
        const float entering = hold[(size_t) k];
        sum += entering;
        lowered += entering < 1.0f ? 1 : 0;

        const float leaving = k >= span ? hold[(size_t) (k - span)] : first;
        sum -= leaving;
        lowered -= leaving < 1.0f ? 1 : 0;

        if (lowered == 0)
            sum = span; // no rounding carried on past the last reduction

        const float target = lowered == 0 ? 1.0f : (float) (sum / span);
        gain = std::min ({ target, gain + releaseStep, 1.0f });
        needed[(size_t) k] = gain;
    }
}

int OutputPeakLimiter::applyGains (juce::AudioBuffer<float>& buffer) const noexcept
{
    const int numFrames = buffer.getNumSamples();
    int changed = 0;

    for (int k = 0; k < numFrames; ++k)
        changed += needed[(size_t) k] < 1.0f ? 1 : 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* samples = buffer.getWritePointer (ch);

        for (int k = 0; k < numFrames; ++k)
        {
            const float gain = needed[(size_t) k];

            if (gain < 1.0f)
                // The clamp catches the last bit of rounding in the mean.
                samples[k] = std::clamp (samples[k] * gain, -ceiling, ceiling);
        }
    }

    return changed;
}

int OutputPeakLimiter::clampAll (juce::AudioBuffer<float>& buffer) noexcept
{
    int changed = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* samples = buffer.getWritePointer (ch);

        for (int k = 0; k < buffer.getNumSamples(); ++k)
        {
            if (std::abs (samples[k]) > ceiling)
            {
                samples[k] = std::clamp (samples[k], -ceiling, ceiling);
                ++changed;
            }
        }
    }

    return changed;
}
