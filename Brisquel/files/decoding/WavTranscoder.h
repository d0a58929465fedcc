#pragma once

#include "FfmpegAudioDecoder.h"

/** Turns an audio file the analysis cannot take directly into a 24-bit WAV file.

    WAV, AIFF and FLAC are used as they are. Every other file (MP3, Ogg, M4A, MP4, ...) is
    decoded whole through FFmpeg, without the encoder's delay and padding, and written
    into a new temporary WAV file that only the user may read
    (mode 0600). The caller owns that file and deletes it when done; a failed write leaves
    no file behind. The input file is only ever read.
    [any thread] */
class WavTranscoder
{
public:
    /** False for a file whose bytes are WAV (RIFF or RF64), AIFF or native FLAC, whatever its
        name; true for bytes of another container; for bytes of none, false for the names
        wav, aiff, aif and flac (any case). */
    [[nodiscard]] static bool needsTranscoding (const juce::File& file);

    /** The whole file as float samples at its own rate. */
    [[nodiscard]] static FfmpegAudioDecoder::Decoded loadWholeFile (const juce::File& file, const FfmpegAudioDecoder::Limits& limits);

    /** Why the file cannot be read as it stands (a WAV, AIFF or FLAC file, or a WAV made
        here): the reason in a few words, or empty when it holds audio that can be read. */
    [[nodiscard]] static juce::String findProblemReadingAsIs (const juce::File& file);

    /** An empty file when no transcoding is needed, the file does not exist or it fails;
        otherwise the new WAV file, in the system's temporary folder. */
    [[nodiscard]] static juce::File transcodeToWavIfNeeded (const juce::File& file);

    /** The same, with the WAV file made in `temporaryFolder`. */
    [[nodiscard]] static juce::File transcodeToWavIfNeeded (const juce::File& file, const juce::File& temporaryFolder);

    /** The same, decoding a file opened already (its name tells whether it needs it), so that
        what was checked of it is what is transcoded. */
    [[nodiscard]] static juce::File transcodeToWavIfNeeded (const qv_util::OpenedFile& opened,
                                                            const juce::File& temporaryFolder);
};
