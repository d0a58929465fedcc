#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Writes test audio in a compressed container with FFmpeg's own encoders (AAC in M4A/MP4).
    Returns false when this FFmpeg has no such encoder or muxer; the caller then skips. */
namespace encoded_test_file
{
bool writeAac (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate);
} // namespace encoded_test_file
