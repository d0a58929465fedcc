#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <optional>

namespace qv_dsp
{
enum class LoudnessType : int
{
    rms = 0,
    peak = 1,
    meanAbsolute = 2,
    ebuR128 = 3
};

/** A linear level (1.0 = full scale) of all channels of a block. 0 for an empty block, and
    for ebuR128 without a sample rate or below the gates. */
[[nodiscard]] float getLoudness (const juce::dsp::AudioBlock<const float>& block, LoudnessType type, std::optional<double> sampleRate);
[[nodiscard]] float getBufferLoudness (const juce::AudioBuffer<float>& buffer, LoudnessType type, std::optional<double> sampleRate);
/** The level of a whole positionable source, read from its current position in blocks of 16384. */
[[nodiscard]] float getSourceLoudness (juce::PositionableAudioSource* source, int numChannels, LoudnessType type,
                                       std::optional<double> sampleRate);

/** Sum of absolute samples over all channels / (channels x samples). */
[[nodiscard]] float getMeanAbsoluteLevel (const juce::dsp::AudioBlock<float>& block);
/** Mean over channels of each channel's mean absolute sample. */
[[nodiscard]] float getMeanAbsoluteLevel (const juce::AudioBuffer<float>& buffer);
/** 20 log10 of the largest absolute sample, not below -100; -100 for silence. */
[[nodiscard]] float getPeakLevelDb (const juce::AudioBuffer<float>& buffer);
} // namespace qv_dsp
