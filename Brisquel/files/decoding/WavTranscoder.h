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
    /** The same for a file opened already: its own bytes, and the name it was opened by. */
    [[nodiscard]] static bool needsTranscoding (const qv_util::OpenedFile& opened);

    /** The whole file as float samples at its own rate. */
    [[nodiscard]] static FfmpegAudioDecoder::Decoded loadWholeFile (const juce::File& file, const FfmpegAudioDecoder::Limits& limits);

    /** Why the file cannot be read as it stands (a WAV, AIFF or FLAC file, or a WAV made
        here): the reason in a few words, or empty when it holds audio that can be read. */
    [[nodiscard]] static juce::String findProblemReadingAsIs (const juce::File& file);
    /** The same for a file opened already, so that what was checked of it is what is read. */
    [[nodiscard]] static juce::String findProblemReadingAsIs (const qv_util::OpenedFile& opened);

    /** An empty file when no transcoding is needed, the file does not exist or it fails;
        otherwise the new WAV file, in the transcode folder (getTranscodeFolder()). */
    [[nodiscard]] static juce::File transcodeToWavIfNeeded (const juce::File& file);

    /** The same, with the WAV file made in `temporaryFolder`. */
    [[nodiscard]] static juce::File transcodeToWavIfNeeded (const juce::File& file, const juce::File& temporaryFolder);

    /** The same, decoding a file opened already (its name tells whether it needs it), so that
        what was checked of it is what is transcoded. */
    [[nodiscard]] static juce::File transcodeToWavIfNeeded (const qv_util::OpenedFile& opened,
                                                            const juce::File& temporaryFolder);

    /** What the analysis reads for `opened`: `opened` itself when it needs no transcoding,
        otherwise its WAV, made in `temporaryFolder`, opened, and its name removed at once:
        whoever holds what this returns reads it, and nothing of it is left on the disk once
        that is gone, whatever ends the program. Not open when the transcoding failed (logged). */
    [[nodiscard]] static qv_util::OpenedFile transcodeAndHold (const qv_util::OpenedFile& opened,
                                                               const juce::File& temporaryFolder);
    [[nodiscard]] static qv_util::OpenedFile transcodeAndHold (const qv_util::OpenedFile& opened);

    /** A WAV made here (transcodeToWavIfNeeded), opened and its name removed, as
        transcodeAndHold() holds one. */
    [[nodiscard]] static qv_util::OpenedFile holdAndRemoveName (const juce::File& wav);

    /** "transcoded" in the product's temporary folder: each WAV made there names the process
        that made it, so that removeLeftovers() can tell whose it is. */
    [[nodiscard]] static juce::File getTranscodeFolder();

    /** Deletes the WAVs that programs which have ended left in `folder` (a program killed during
        its transcoding leaves one); those of running programs are kept. Only a folder inside
        the application-data folder reached without a symbolic link is tidied. */
    static void removeLeftovers (const juce::File& folder);
    static void removeLeftovers();
};
