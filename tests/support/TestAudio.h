#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Test signals, generated at test time (no audio fixtures are committed). */
namespace qv_test::audio
{
juce::AudioBuffer<float> sine (double sampleRate, double seconds, double frequencyHz, float gain = 0.5f, int channels = 1);
juce::AudioBuffer<float> noise (double sampleRate, double seconds, float gain, int channels = 1, juce::int64 seed = 1);
juce::AudioBuffer<float> silence (double sampleRate, double seconds, int channels = 1);

/** Adds one-sample clicks of the given amplitude at the given sample positions. */
void addClicks (juce::AudioBuffer<float>& buffer, const std::vector<int>& positions, float amplitude);

/** Writes a buffer as a WAV file (24-bit unless told otherwise). */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample = 24);

/** Writes a buffer as a FLAC file (16-bit unless told otherwise). */
bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample = 16);

/** Writes the first channel of a buffer as a mono WAV of 64-bit floats, a variant that JUCE's
    reader does not take. */
bool writeWav64BitFloat (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Writes a buffer as an Ogg Vorbis file (JUCE's middle quality). */
bool writeOgg (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** The bytes of a FLAC file with the length its header names set to `frames`: a header that
    claims more (or less) than the file holds. */
juce::MemoryBlock withFlacLength (juce::MemoryBlock flacBytes, juce::int64 frames);

/** Reads a whole audio file; empty buffer on failure. */
juce::AudioBuffer<float> readFile (const juce::File& file, double* sampleRateOut = nullptr);

/** Speaks the text with espeak-ng into a WAV file (mono, espeak's own rate, 22050 Hz);
    returns false when espeak-ng is missing or fails. */
bool speak (const juce::String& text, const juce::File& wavFile);
} // namespace qv_test::audio
