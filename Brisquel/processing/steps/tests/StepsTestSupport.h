/*
 * Gives the step tests shared measuring tools: RMS level per slice, the change between two buffers
 * built on it, bitwise comparison, and a count of page blocks taken. sliceLevels has the signature
 * the steps expect of their injected level function and ignores the loudness type and the optional
 * value.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <qv_dsp/qv_dsp.h>
#include <qv_util/misc/PageBlocks.h>

#include <cmath>
#include <optional>

namespace steps_test
{
/** Page blocks taken so far by the process (mapped fresh or kept ones taken again). */
inline std::size_t pageBlocksTaken()
{
    const auto counts = qv_util::pageBlocks::getCounts();
    return counts.mapped + counts.reused;
}

/** The chain's slice levels when the whole chunk is one Dynamics region: RMS per slice in dB. */
inline juce::Array<float> sliceLevels (const juce::AudioBuffer<float>& b, juce::int64 sliceLength, qv_dsp::LoudnessType,
                                       std::optional<float>)
{
    juce::Array<float> levels;
    // sliceLength must be positive, or the loop would not advance. An empty buffer gives an empty
    // array.
    for (juce::int64 start = 0; start < b.getNumSamples(); start += sliceLength)
    {
        // A shorter last slice is averaged over its own length, so it does not read as quieter
        // than it is.
        const auto n = static_cast<int> (std::min<juce::int64> (sliceLength, b.getNumSamples() - start));
        auto sum = 0.0;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                {
                    const double v = b.getSample (ch, static_cast<int> (start) + i);
                    sum += v * v;
                }
        // The channels are pooled: one at a constant 0.1 and one silent give sqrt (0.01 / 2) =
        // 0.071, about -23 dB.
        const auto rms = std::sqrt (sum / (n * b.getNumChannels()));
        levels.add (rms > 0.0 ? juce::jmax (-100.0f, static_cast<float> (20.0 * std::log10 (rms))) : -100.0f);
    }
    return levels;
}

/** Per-slice change in dB, floor -100. */
inline juce::Array<float> sliceChange (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after, juce::int64 sliceLength)
{
    const auto a = sliceLevels (before, sliceLength, qv_dsp::LoudnessType::rms, std::nullopt);
    const auto b = sliceLevels (after, sliceLength, qv_dsp::LoudnessType::rms, std::nullopt);
    juce::Array<float> change;
    // The floor keeps silence finite: a slice going from -30 dB to silence gives -70, and one
    // silent in both gives 0.
    for (int i = 0; i < juce::jmin (a.size(), b.size()); ++i)
        change.add (b[i] - a[i]);
    return change;
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Shapes are compared first, as memcmp could otherwise read past the end of b.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    // Bytes decide, so 0.0 and -0.0 count as different here although == calls them equal.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;
    return true;
}
} // namespace steps_test
