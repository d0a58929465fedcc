#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Writes test audio in a compressed container with FFmpeg's own encoders; the container
    follows the file's extension (".m4a", ".mp3", ".ogg", ...). Returns false when this FFmpeg
    has no such encoder or muxer; the caller then skips. */
namespace encoded_test_file
{
/** `encoder` is FFmpeg's name for it: "aac", "libmp3lame", "libopus", "libvorbis", ... */
bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate, const char* encoder);

inline bool writeAac (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate)
{
    return write (file, audio, sampleRate, "aac");
}
} // namespace encoded_test_file
