#pragma once

#include <juce_core/juce_core.h>

/** What every way a file comes in (the window's import and drop, a restored session, the
    batch, the command line) knows of it before any work, and the one rule on its channels:
    the processing works on mono and stereo, so a file with more channels is refused with the
    same words everywhere, never processed into silent channels. [any thread] */
namespace input_audio_file
{
inline constexpr int maxChannels = 2;

struct Facts
{
    double sampleRate = 0.0;
    juce::int64 lengthInSamples = 0;
    int numChannels = 0;
    /** False when neither the JUCE formats nor FFmpeg can read the file's header, or the
        header claims more audio than the file holds. */
    bool readable = false;
};

/** From the header: JUCE's reader for WAV, AIFF and FLAC (by their name, as the analysis reads
    them), FFmpeg's stream figures for the compressed formats. */
[[nodiscard]] Facts readFacts (const juce::File& file);

/** "More than 2 channels (6): six_ch.wav" when the file has more channels than the
    processing takes; empty otherwise, also when the file cannot be read at all. */
[[nodiscard]] juce::String channelRefusal (const Facts& facts, const juce::File& file);
[[nodiscard]] juce::String channelRefusal (const juce::File& file);
} // namespace input_audio_file
