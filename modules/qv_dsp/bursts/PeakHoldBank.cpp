/*
 * Keeps a sliding maximum per channel without rescanning the window. Each Holder splits its window
 * into back, middle and front: the back stores running maxima towards its newer end, the front
 * stores raw samples, and the middle is converted from one form to the other, one slot per pop.
 * push extends the front, pop drops the oldest slot, and read combines three maxima. prepare must
 * run before samples are processed.
 */
#include "PeakHoldBank.h"

#include <algorithm>

namespace qv_dsp
{
void PeakHoldBank::Holder::prepare (int windowLength)
{
    const int W = juce::jmax (0, windowLength);
    // The spare slot is needed because push runs before pop and briefly holds W + 1 values. W =
    // 441 gives a ring of 512.
    const int ringLength = juce::nextPowerOfTwo (W + 1); // always more than W values
    mask = ringLength - 1;
    ring.assign ((size_t) ringLength, lowest);
    clearTo (W);
}

void PeakHoldBank::Holder::clearTo (int length) noexcept
{
    std::fill (ring.begin(), ring.end(), lowest);
    frontMax = workingMax = middleMax = lowest;
    back = -length;
    middleStart = -(length / 2);
    working = middleEnd = front = 0;
}

void PeakHoldBank::Holder::reset() noexcept
{
    // Keeps the present length, which setLength may have changed since prepare.
    clearTo (getLength());
}

void PeakHoldBank::Holder::push (float x) noexcept
{
    at (front) = x;
    ++front;
    frontMax = juce::jmax (frontMax, x);
}

void PeakHoldBank::Holder::pop() noexcept
{
    // The back is used up, so the middle becomes the new back and the front the new middle.
    if (back == middleStart)
    {
        middleMax = frontMax;
        frontMax = workingMax = lowest;
        const auto s = middleStart, e = middleEnd;
        middleStart = e;

        // One conversion per pop is enough up to this length. With s = -2, e = 0, front = 3, two
        // pops convert slots 2 and 1, and slot 0 is dropped unconverted by the next swap.
        if (front - e <= e - s + 1)
        {
            middleEnd = working = front;
        }
        else
        {
            // After the window grew the front is longer than the old middle: split it.
            const auto h = (front - s) / 2;
            middleEnd = e + h;
            // Leaves only as many slots unconverted as there are pops before the next swap. For s
            // = 0, e = 2, front = 10, middleEnd is 7 and working 4: slots 6 to 4 are converted
            // now, 3 and 2 later.
            working = e + juce::jmin (h, e - back);
            frontMax = lowest;
            for (auto i = middleEnd; i < front; ++i)
                frontMax = juce::jmax (frontMax, at (i));
            for (auto i = middleEnd - 1; i >= working; --i)
            {
                workingMax = juce::jmax (workingMax, at (i));
                at (i) = workingMax;
            }
        }

        // The old middle was empty, so the regions move once more. If nothing is held at all,
        // stepping back cancels the increment below.
        if (back == middleStart)
        {
            middleMax = frontMax;
            frontMax = workingMax = lowest;
            middleStart = working = middleEnd;
            if (back == middleEnd)
                --back;
        }
        // With length 0, read looks at this slot.
        at (front) = lowest;
    }

    ++back;

    if (working != middleStart)
    {
        --working;
        workingMax = juce::jmax (workingMax, at (working));
        at (working) = workingMax;
    }
}

float PeakHoldBank::Holder::read() const noexcept
{
    return juce::jmax (frontMax, middleMax, at (back));
}

void PeakHoldBank::Holder::setLength (int length, bool preservePeak) noexcept
{
    while (front - back < length)
    {
        --back;
        at (back) = preservePeak ? at (back + 1) : juce::jmax (at (back), at (back + 1));
    }
    while (front - back > length)
        pop();
}

PeakHoldBank::PeakHoldBank (int ms)
    : windowMs (ms)
{
}

void PeakHoldBank::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (holders.size() != (size_t) spec.numChannels)
        holders.assign ((size_t) spec.numChannels, Holder {});

    const int W = (int) ((float) windowMs * 0.001f * (float) spec.sampleRate);
    for (auto& holder : holders)
        holder.prepare (W);
}

void PeakHoldBank::reset() noexcept
{
    for (auto& holder : holders)
        holder.reset();
}

float PeakHoldBank::processSample (int channel, float x) noexcept
{
    auto& holder = holders[(size_t) channel];
    holder.push (x);
    // One push and one pop keep the length constant, and x is already in the window when read
    // runs.
    holder.pop();
    return holder.read();
}

void PeakHoldBank::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = juce::jmin (block.getNumChannels(), holders.size());
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* x = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            x[i] = processSample ((int) ch, x[i]);
    }
}

void PeakHoldBank::setWindowSamples (int n) noexcept
{
    if ((double) n == requestedLength)
        return;
    for (auto& holder : holders)
        // A window as long as the ring would overwrite the values it holds.
        holder.setLength (juce::jlimit (0, holder.getRingLength() - 1, n), true);
    requestedLength = n;
}
} // namespace qv_dsp
