#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace qv_util
{
/** The format of an audio file as far as it could be read; absent fields are unknown. */
struct AudioFileReport
{
    std::optional<double> sampleRate;
    std::optional<int> numChannels;
    std::optional<int> lengthInSamples; // cut to 32 bits
    std::optional<int> bitsPerSample;

    /** Sample rate, channel count and length are all known and above 0. */
    bool isValid() const;

    /** "Sample Rate: 44100 Hz, Channels: 2, Samples: 1000", "unknown" for absent values. */
    juce::String toString() const;
};

/** Reads the format of a file with the product's formats (createAudioFileReader). Never
    fails: a file that none of them can open gives a report with every field absent. */
AudioFileReport readAudioFileInfo (const juce::File& file);

class OpenedFile;
/** The same, read through a file opened already. */
AudioFileReport readAudioFileInfo (const OpenedFile& file);
} // namespace qv_util
