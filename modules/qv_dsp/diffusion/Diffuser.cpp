/*
 * Diffuses a block through a 16-channel work buffer that is refilled for each block; only the
 * delay lines and the gain matcher carry sound history over. process keeps the input as level
 * reference, averages it to mono in the block's own memory and copies that to the sixteen
 * channels, which the stages delay and mix in place. The folded sum then passes the gain matcher
 * and the clipper. prepare must come first, as the work buffer's length limits how many samples
 * process handles.
 */
#include "Diffuser.h"

#include <cmath>
#include <limits>

namespace qv_dsp
{
namespace
{
    // In-place butterflies over pairs 1, 2 and 4 apart, unscaled: a 1 followed by seven zeros
    // becomes eight ones, and two runs give 8 times the input.
    void walshHadamard8 (float* v) noexcept
    {
        for (int width = 1; width < 8; width *= 2)
            for (int start = 0; start < 8; start += 2 * width)
                for (int i = start; i < start + width; ++i)
                {
                    const float a = v[i], b = v[i + width];
                    v[i] = a + b;
                    v[i + width] = a - b;
                }
    }

    // The loop does not run for n below 4, so 0 and 1 pass just as 2 and 3 do; 9 fails at d = 3.
    bool hasNoDivisor (int n) noexcept
    {
        for (int d = 2; d <= n / 2; ++d)
            if (n % d == 0)
                return false;
        return true;
    }
} // namespace

void hadamard16 (juce::AudioBuffer<float>& buffer) noexcept
{
    hadamard16 (buffer, buffer.getNumSamples());
}

void hadamard16 (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.getNumChannels() < 16)
        return;
    auto* const* channels = buffer.getArrayOfWritePointers();
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());
    for (int i = 0; i < numSamples; ++i)
    {
        float a[8], b[8];
        for (int k = 0; k < 8; ++k)
        {
            a[k] = channels[k][i];
            b[k] = channels[k + 8][i];
        }
        // H16 is made of H8 blocks: sums of the two halves give the lower channels, differences
        // the upper ones. Sixteen ones become a = b = (8, 0, ...), so channel 0 gets 16 * 0.25 = 4
        // and the energy stays 16.
        walshHadamard8 (a);
        walshHadamard8 (b);
        for (int k = 0; k < 8; ++k)
        {
            channels[k][i] = (a[k] + b[k]) * 0.25f;
            channels[k + 8][i] = (a[k] - b[k]) * 0.25f;
        }
    }
}

void clipBlock (juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clip (block.getChannelPointer (ch), block.getChannelPointer (ch), -1.0f, 1.0f, (int) block.getNumSamples());
}

int nearestPrime (int n) noexcept
{
    if (hasNoDivisor (n))
        return n;
    // The search ends because going down reaches 1 at the latest. From 8 it tries 9, which 3
    // divides, and then returns 7.
    for (int j = 1;; ++j)
    {
        if (hasNoDivisor (n + j))
            return n + j;
        if (hasNoDivisor (n - j))
            return n - j;
    }
}

//==============================================================================
Diffuser::Stage::Stage()
{
    for (auto& line : lines)
    {
        line.setMaximumDelayInSamples (maximumDelay);
        line.setDelay (0.0f);
    }
}

void Diffuser::Stage::prepare (const juce::dsp::ProcessSpec& spec)
{
    const juce::dsp::ProcessSpec mono { spec.sampleRate, spec.maximumBlockSize, 1 };
    for (auto& line : lines)
        line.prepare (mono);
}

void Diffuser::Stage::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
}

void Diffuser::Stage::setDelay (int line, int samples) noexcept
{
    if (juce::isPositiveAndBelow (line, numLines))
        lines[(size_t) line].setDelay ((float) juce::jlimit (0, maximumDelay, samples));
}

int Diffuser::Stage::getMinimumDelay() const noexcept
{
    int smallest = std::numeric_limits<int>::max();
    for (const auto& line : lines)
        smallest = juce::jmin (smallest, juce::roundToInt (line.getDelay()));
    return smallest;
}

int Diffuser::Stage::getMaximumDelay() const noexcept
{
    int largest = 0;
    for (const auto& line : lines)
        largest = juce::jmax (largest, juce::roundToInt (line.getDelay()));
    return largest;
}

void Diffuser::Stage::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (int j = 0; j < numLines && j < buffer.getNumChannels(); ++j)
    {
        auto* x = buffer.getWritePointer (j);
        auto& line = lines[(size_t) j];
        for (int i = 0; i < numSamples; ++i)
        {
            // Pushing before popping makes a delay of 0 return the sample just written, so an
            // unset line passes its channel through unchanged.
            line.pushSample (0, x[i]);
            x[i] = line.popSample (0);
        }
    }
}

//==============================================================================
void Diffuser::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    gainMatcher.prepare (spec);
    internal.setSize (numLines, (int) spec.maximumBlockSize, true, true);
    const juce::dsp::ProcessSpec sixteen { spec.sampleRate, spec.maximumBlockSize, (juce::uint32) numLines };
    for (auto& stage : stages)
        stage.prepare (sixteen);
}

void Diffuser::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
    gainMatcher.reset();
}

int Diffuser::getLatencySamples() const noexcept
{
    // Each mix feeds every line into every other, so the earliest path takes the shortest line of
    // each stage. The sum of those minima is when the first output can appear.
    int latency = 0;
    for (const auto& stage : stages)
        latency += stage.getMinimumDelay();
    return latency;
}

void Diffuser::setDelayRange (juce::NormalisableRange<float> range) noexcept
{
    for (int k = 0; k < numStages * numLines; ++k)
    {
        const float t = juce::jlimit (0.0f, 1.0f, (float) k / 64.0f);
        const int d = nearestPrime ((int) range.convertFrom0to1 (t));
        stages[(size_t) (k / numLines)].setDelay (k % numLines, d);
    }
}

void Diffuser::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = block.getNumChannels();
    const int n = (int) juce::jmin (block.getNumSamples(), (size_t) internal.getNumSamples());
    if (channels == 0 || n == 0)
        return;
    auto work = block.getSubBlock (0, (size_t) n);

    // The reference has to be taken before the mono mix, which overwrites channel 0, and before
    // work is cleared for the output.
    gainMatcher.copyToReference (work);
    internal.clear();

    auto* mono = work.getChannelPointer (0);
    if (channels > 1)
    {
        for (size_t ch = 1; ch < channels; ++ch)
            juce::FloatVectorOperations::add (mono, work.getChannelPointer (ch), n);
        juce::FloatVectorOperations::multiply (mono, 1.0f / (float) channels, n);
    }
    for (int j = 0; j < numLines; ++j)
        internal.copyFrom (j, 0, mono, n);

    for (auto& stage : stages)
    {
        stage.process (internal, n);
        hadamard16 (internal, n);
    }

    work.clear();
    if (channels == 2)
    {
        for (int j = 0; j < numLines; ++j)
            juce::FloatVectorOperations::add (work.getChannelPointer (j < 8 ? 0 : 1), internal.getReadPointer (j), n);
        work.multiplyBy (0.25f);
    }
    else
    {
        for (size_t ch = 0; ch < channels; ++ch)
            for (int j = 0; j < numLines; ++j)
                juce::FloatVectorOperations::add (work.getChannelPointer (ch), internal.getReadPointer (j), n);
        work.multiplyBy (0.125f);
    }

    gainMatcher.process (work);
    clipBlock (work);
}
} // namespace qv_dsp
