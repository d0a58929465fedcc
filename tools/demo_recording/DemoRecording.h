#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** The demo recording: a short spoken text with the faults the product removes. */
namespace demo_recording
{
constexpr double sampleRate = 44100.0;

/** The spoken text, from espeak-ng at its own rate, resampled to `sampleRate`; an empty
    buffer with `error` set when espeak-ng cannot be run. */
juce::AudioBuffer<float> speak (const juce::String& text, juce::String& error);

/** Adds room noise (hiss and mains hum), mouth clicks, a breath in the longest pause between
    two sentences and a plosive thump where the voice starts again after it. Reproducible for
    a seed. */
void addBlemishes (juce::AudioBuffer<float>& speech, juce::int64 seed);

/** Speaks, adds the blemishes and writes a 24-bit mono WAV file. */
bool make (const juce::File& output, juce::String& error);
} // namespace demo_recording
