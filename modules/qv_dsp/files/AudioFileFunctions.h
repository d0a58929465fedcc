#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <limits>
#include <memory>

namespace qv_dsp
{
/** A reader for the file with the basic formats when its header is plausible (channels,
    rate, a length that fits a buffer and the file's bytes); null otherwise, logged when
    logErrors is set. */
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, bool logErrors);

/** How many channels a read of at most maxChannels takes from the reader: its first ones,
    at least one of those it has. */
[[nodiscard]] int channelsToRead (const juce::AudioFormatReader& reader, int maxChannels) noexcept;

/** Reads `numSamples` from `startInFile` on into `buffer` (resized to the reader's channels, or
    to the first maxChannels of them), zeros past the file's end; NaN or infinite float samples
    read as silence, as in loadAudioFile. */
bool readAudioBlock (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 startInFile,
                     int numSamples, int maxChannels = std::numeric_limits<int>::max());

/** Reads a whole audio file into the buffer (reused when it already has the file's shape),
    all of its channels or the first maxChannels, and sets the file's sample rate. Failures
    return false, logged when logErrors is set. */
bool loadAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, bool logErrors,
                    int maxChannels = std::numeric_limits<int>::max());

/** Writes the whole buffer as a new FLAC file (extension "flac", any case) or WAV file (any
    other extension). An existing file is replaced only once the new one is complete: the
    data goes to a temporary sibling first, so a failed save keeps the old file. */
bool saveAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                    const juce::StringPairArray& metadata, int bitsPerSample);

/** Fills `block` (cleared, as many samples as it holds) with the samples from `start` on;
    false stops the save. */
using BlockRenderer = std::function<bool (juce::AudioBuffer<float>& block, juce::int64 start)>;

/** Writes a file as saveAudioFile does, but the samples come from `render` one block of at
    most `blockSize` samples at a time, so the whole recording is never held in memory. The
    file's bytes are the same as those of one saveAudioFile of all the blocks. */
bool saveAudioFileInBlocks (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                            const juce::StringPairArray& metadata, int bitsPerSample, int blockSize,
                            const BlockRenderer& render);

/** Whether saveAudioFile writes a file at this rate: from 1 Hz to 10 MHz. */
[[nodiscard]] bool isWritableSampleRate (double sampleRate) noexcept;

/** Whether the volume of the file (or of its nearest existing ancestor) has room for the
    samples at that depth plus the reserve. */
bool hasEnoughDiskSpace (const juce::File& file, juce::int64 numSamples, int numChannels, int bitsPerSample, int reserveMegabytes);

/** The bytes a write needs on a volume (its data and the reserve it leaves free) and the
    bytes free there. */
struct VolumeRoom
{
    juce::int64 needed = 0, free = 0, reserve = 0;

    [[nodiscard]] bool fits() const noexcept { return free >= needed; }
    /** "not enough room on its volume: ... needed, ... free" (the reserve named, when there is one). */
    [[nodiscard]] juce::String describeShortfall() const;
};

/** The room saveAudioFile and saveAudioFileInBlocks ask for before they write a file of
    that shape: when it does not fit, they write nothing. */
[[nodiscard]] VolumeRoom roomForAudioFile (const juce::File& file, juce::int64 numSamples, int numChannels);

/** Reads everything an open reader holds into the buffer; no logging. */
bool readWholeReader (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, double& sampleRate);
} // namespace qv_dsp
