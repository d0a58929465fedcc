#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The last steps of a chunk: the listen reference (what the processing removes) and the
    cross-fades that join neighbouring chunks without a seam. */
struct ListenAndOverlap
{
    /** While a listen mode is active: clears the mouth-noise curve when that section is not
        heard (its size kept), and with hearDifference turns the buffer into dry - processed
        over what both hold. dry has had its sub-audio bias removed. */
    static void applyListenReference (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry, bool listenActive,
                                      bool hearDifference, bool mouthNoiseAudible, juce::Array<float>& mouthNoiseChangeDb);

    /** The first (atStart) or last numSamples of the buffer, all channels; empty when
        numSamples <= 0. Clipped to the buffer. */
    [[nodiscard]] static juce::AudioBuffer<float> overlapContent (const juce::AudioBuffer<float>& buffer, juce::int64 numSamples, bool atStart);

    /** Replaces the buffer's first (atStart) or last samples by a linear fade from `from` to
        `to` (exactly from at the first sample and to at the last), when the two file ranges
        overlap and both contents exist. Limited to what both contents and the buffer hold;
        a single shared sample takes `to`. */
    static void crossfadeOverlap (juce::AudioBuffer<float>& buffer, juce::Range<juce::int64> fromRange, const juce::AudioBuffer<float>* from,
                                  juce::Range<juce::int64> toRange, const juce::AudioBuffer<float>* to, bool atStart);
};
