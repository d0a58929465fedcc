#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace qv_ml
{
/** Resamples every channel of the buffer in place from fromRate to toRate; with a required
    length the result is padded or cut to exactly that many samples. Equal rates leave the
    samples as they are (only the required length is applied). */
void resampleInPlace (juce::AudioBuffer<float>& buffer, double fromRate, double toRate, std::optional<int> requiredLength);

/** The same resampling from `source` into `destination` (a different buffer, given as many
    channels as the source; its memory is kept where it is large enough). */
void resampleInto (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, double fromRate, double toRate,
                   std::optional<int> requiredLength);
} // namespace qv_ml
