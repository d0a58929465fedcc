/*
 * Replaces the signal by its rectified peaks, held over short segments and shared by all channels,
 * then runs two envelopes over channel 0 and writes their distance in dB there. The envelopes
 * carry their state from block to block, while the segments start afresh with each block.
 * processMixed does the same on an averaged copy in the work buffer and leaves its input alone.
 */
#include "TransientDetector.h"

#include <cmath>

namespace qv_dsp
{
TransientDetector::TransientDetector()
{
    fast.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
    fast.setAttackTime (1.0f);
    fast.setReleaseTime (100.0f);
    slow.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
    slow.setAttackTime (120.0f);
    slow.setReleaseTime (100.0f);
}

void TransientDetector::prepare (const juce::dsp::ProcessSpec& spec)
{
    buffer.setSize (1, (int) spec.maximumBlockSize);
    buffer.clear();
    const juce::dsp::ProcessSpec mono { spec.sampleRate, spec.maximumBlockSize, 1 };
    fast.prepare (mono);
    slow.prepare (mono);
    // At least one sample: below 500 Hz the 2 ms segment would be empty.
    segmentLength = (unsigned int) juce::jmax (1.0, std::floor (spec.sampleRate * 2.0 / 1000.0));
}

void TransientDetector::reset() noexcept
{
    fast.reset();
    slow.reset();
}

// Both envelopes get the same release, so in silence they fall by the same factor. Their distance
// in dB then comes from the different attacks and holds until the fast level reaches -20 dB.
void TransientDetector::setReleaseTime (float ms) noexcept
{
    fast.setReleaseTime (ms);
    slow.setReleaseTime (ms);
}

void TransientDetector::setFastAttackTime (float ms) noexcept
{
    fastAttackMs = ms;
    fast.setAttackTime (ms);
}

void TransientDetector::setSlowAttackTime (float ms) noexcept
{
    slow.setAttackTime (ms);
}

void TransientDetector::flushDenormals() noexcept
{
    fast.snapToZero();
    slow.snapToZero();
}

namespace
{
    float levelDb (float envelope) noexcept
    {
        return envelope > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (envelope)) : -100.0f;
    }
} // namespace

void TransientDetector::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = block.getNumSamples();
    const auto channels = block.getNumChannels();
    if (channels == 0)
        return;

    // At 48 kHz a segment has 96 samples, so a block of 512 gives five whole segments and one of
    // 32. Each peak also fills the samples before it in its segment. A length of at least 1 keeps
    // this loop advancing.
    for (size_t start = 0; start < n; start += segmentLength)
    {
        const auto end = juce::jmin (n, start + segmentLength);
        float peak = 0.0f;
        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto* x = block.getChannelPointer (ch);
            for (auto i = start; i < end; ++i)
            {
                x[i] = std::abs (x[i]);
                peak = juce::jmax (peak, x[i]);
            }
        }
        for (size_t ch = 0; ch < channels; ++ch)
            std::fill (block.getChannelPointer (ch) + start, block.getChannelPointer (ch) + end, peak);
    }

    auto* x = block.getChannelPointer (0);
    for (size_t i = 0; i < n; ++i)
    {
        const float fastDb = levelDb (fast.processSample (0, x[i]));
        const float slowDb = levelDb (slow.processSample (0, x[i]));
        // A fast level of -6 dB over a slow one of -14 dB gives 8; a slow level above the fast one
        // gives 0.
        x[i] = fastDb > -20.0f ? juce::jmax (fastDb - slowDb, 0.0f) : 0.0f;
    }
}

void TransientDetector::processFlushingDenormals (const juce::dsp::AudioBlock<float>& block) noexcept
{
    flushDenormals();
    process (block);
}

juce::dsp::AudioBlock<float> TransientDetector::processMixed (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto n = juce::jmin (input.getNumSamples(), (size_t) buffer.getNumSamples());
    juce::dsp::AudioBlock<float> own (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(), 0, n);
    // The mix below adds to what is there, so old contents must go first. For the same reason the
    // input must not view this buffer. The returned block stays meaningful only until the buffer
    // is next written.
    own.clear();
    const auto channels = input.getNumChannels();
    if (channels > 0)
    {
        const float share = 1.0f / (float) channels;
        for (size_t ch = 0; ch < own.getNumChannels(); ++ch)
            for (size_t in = 0; in < channels; ++in)
                own.getSingleChannelBlock (ch).addProductOf (input.getSingleChannelBlock (in).getSubBlock (0, n), share);
    }
    flushDenormals();
    process (own);
    return own;
}
} // namespace qv_dsp
