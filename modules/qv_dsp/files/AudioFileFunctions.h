#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qv_dsp
{
/** Reads a whole audio file into the buffer (reused when it already has the file's shape)
    and sets the file's sample rate. Failures return false, logged when logErrors is set. */
bool loadAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, bool logErrors);

/** Writes the whole buffer as a new FLAC file (extension "flac", any case) or WAV file (any
    other extension). An existing file is replaced only once the new one is complete: the
    data goes to a temporary sibling first, so a failed save keeps the old file. */
bool saveAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                    const juce::StringPairArray& metadata, int bitsPerSample);

/** Whether saveAudioFile writes a file at this rate: from 1 Hz to 10 MHz. */
[[nodiscard]] bool isWritableSampleRate (double sampleRate) noexcept;

/** Whether the volume of the file (or of its nearest existing ancestor) has room for the
    samples at that depth plus the reserve. */
bool hasEnoughDiskSpace (const juce::File& file, int numSamples, int numChannels, int bitsPerSample, int reserveMegabytes);

/** Reads everything an open reader holds into the buffer; no logging. */
bool readWholeReader (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, double& sampleRate);
} // namespace qv_dsp
