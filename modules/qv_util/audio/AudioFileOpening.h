#pragma once

#include "../files/OpenedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qv_util
{
/** The fault of createAudioFileReader when the file is open but none of the formats reads it. */
inline constexpr const char* noFormatReadsItFault = "is not a readable audio file";

/** A reader of an opened audio file with the product's formats (registerProductAudioFormats),
    picked by the file's extension as JUCE picks one for a file, that reads through the file's
    own descriptor. The one way the product reads an audio file the user handed over.

    Null when it cannot be read, with `fault` saying why in words that follow "it": the file
    is not open (OpenedFile::getFault), no format reads it, or it is FLAC and ends before the
    length its header names ("ends after 1.5 s of its declared 3.0 s"), which JUCE's reader
    would make up as silence. [any thread] */
[[nodiscard]] std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const OpenedFile& file, juce::String& fault);

/** Opens the file (OpenedFile::open) and makes its reader. */
[[nodiscard]] std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const juce::File& file, juce::String& fault);
[[nodiscard]] std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const juce::File& file);

/** "ends after 1.5 s of its declared 3.0 s": a file that holds `frames` of the `declared`. */
[[nodiscard]] juce::String describeEarlyEnd (juce::int64 frames, juce::int64 declared, double sampleRate);
} // namespace qv_util
