#pragma once

#include "../files/OpenedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qv_util
{
/** The fault of createAudioFileReader when the file is open but none of the formats reads it. */
inline constexpr const char* noFormatReadsItFault = "is not a readable audio file";

/** The fault when the chunks of a WAV or AIFF file do not say where its samples are (none,
    two sample data chunks, an offset into the chunk's own header), so that JUCE's reader would
    read its header's bytes or another chunk's as audio. */
inline constexpr const char* unplacedSamplesFault = "is damaged: its chunks do not say where its samples are";

/** The fault when it is a WAV of 64-bit floats, a variant JUCE's WAV reader does not take. */
inline constexpr const char* sixtyFourBitFloatWavFault = "is a 64-bit float WAV; Brisquel reads integer and 32-bit float WAVs";

/** A reader of an opened audio file with the product's formats (registerProductAudioFormats),
    picked by what the file's first bytes hold (AudioFileKind), whatever its name says, that
    reads through the file's own descriptor. The one way the product reads an audio file the
    user handed over. Files of other kinds (Ogg, MP3, ...) go to a reader picked by their
    extension, as JUCE picks one.

    Its length is what the file holds: a WAV or AIFF file written to a pipe, whose header names
    no real size (or 0), is read to its end; a FLAC's comes from its last frames, once per file
    as it is on disk, with or without a length in its header, and a FLAC is read by
    FlacTimelineReader, which keeps lost frames' time as silence. Null when it cannot be read,
    with `fault` saying why in words that follow "it": the file is not open
    (OpenedFile::getFault), no format reads it (sixtyFourBitFloatWavFault for that variant),
    its chunks do not place its samples (unplacedSamplesFault), or it ends before the length
    its header names ("ends after 1.5 s of its declared 3.0 s", counted from where its samples
    start), which JUCE's reader would make up as silence. [any thread] */
[[nodiscard]] std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const OpenedFile& file, juce::String& fault);

/** Opens the file (OpenedFile::open) and makes its reader. */
[[nodiscard]] std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const juce::File& file, juce::String& fault);
[[nodiscard]] std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const juce::File& file);

/** "ends after 1.5 s of its declared 3.0 s": a file that holds `frames` of the `declared`. */
[[nodiscard]] juce::String describeEarlyEnd (juce::int64 frames, juce::int64 declared, double sampleRate);
} // namespace qv_util
