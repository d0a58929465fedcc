#pragma once

#include <qv_util/files/OpenedFile.h>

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
    /** Why it is not readable, in words that follow "it" ("is a named pipe, not a regular
        file", "ends after 1.5 s of its declared 3.0 s"); empty when it is. */
    juce::String fault;
};

/** From the header, through one open of the file (qv_util::OpenedFile): JUCE's reader for
    WAV, AIFF and FLAC (by their name, as the analysis reads them), FFmpeg's stream figures
    for the compressed formats. A FLAC file must decode to the end its header names. */
[[nodiscard]] Facts readFacts (const juce::File& file);

/** The same, read through a file opened already, so that its facts and whatever is built from
    it next come from the same file; its format is told by the name it was opened by. */
[[nodiscard]] Facts readFacts (const qv_util::OpenedFile& opened);

/** "More than 2 channels (6): six_ch.wav" when the file has more channels than the
    processing takes; empty otherwise, also when the file cannot be read at all. */
[[nodiscard]] juce::String channelRefusal (const Facts& facts, const juce::File& file);
[[nodiscard]] juce::String channelRefusal (const juce::File& file);

/** The facts with the length the analysis will hold, to the sample: a compressed file's
    header gives its length only roughly, so such a file is decoded whole (once, its audio
    dropped) for it; the formats read as they stand take their header's. */
[[nodiscard]] Facts readExactFacts (const juce::File& file);
[[nodiscard]] Facts readExactFacts (const qv_util::OpenedFile& opened);

/** Why an analysis stored for `storedLength` samples at `storedRate` (a saved session's) does
    not fit the file as it is now (its facts from `readExactFacts`), in words for the user;
    empty when it fits, when nothing was stored, or when the file cannot be read (opening it
    says why). Rate and length must both match, for every format. */
[[nodiscard]] juce::String storedFormatMismatch (const Facts& exact, const juce::File& file, juce::int64 storedLength,
                                                 double storedRate);
} // namespace input_audio_file
