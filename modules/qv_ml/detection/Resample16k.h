#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qv_ml
{
/** How a detector brings a copy of its audio to 16 kHz mono (channel 0, no mix-down).
    The audio always passes through the resampler, also at 16 kHz already. */
struct Resample16kForm
{
    double targetRate = 16000.0;
    /** Ask the resampler for exactly the output length (detection) or take what it yields. */
    bool exactLength = true;
    /** Refuse a buffer without channels before (true) or after (false) resampling. */
    bool checkChannelsFirst = false;
};

/** out gets (int) ((float) target / (float) rate * (float) samples) values, zero where the
    resampler gave fewer. Throws std::runtime_error "Input buffer has no channels to resample". */
void resampleTo16kInPlace (juce::AudioBuffer<float>& buffer, std::vector<float>& out, double sampleRate, const Resample16kForm& form);
} // namespace qv_ml
