#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <string>

/** Reading the text of a preset file (XML text up to a zero byte), for every reader of
    presets: the preset manager, the command line's check of --preset and the default
    preset update. A preset the product writes is a few kilobytes and one element. */
namespace preset_file_text
{
/** Far above any preset the product writes; a larger one is refused before it is parsed. */
inline constexpr std::size_t maxPresetBytes = 1024 * 1024;
/** A preset is one element; older ones had none below it either. */
inline constexpr int maxPresetElements = 64;

/** The bytes up to the zero byte, or nothing (and `fault` says why) when they are more than
    maxPresetBytes; never holds more than that. */
std::optional<std::string> readPresetBytes (juce::InputStream& stream, juce::String& fault);

/** Why the bytes are too much to be a preset (more elements than maxPresetElements), or
    empty when they are within the limits. One pass, before any parsing. */
juce::String findLimitFault (const std::string& bytes);

/** The tree the bytes hold, whatever its type, or an invalid tree (`fault` says why) when
    they hold none: no bytes, beyond the limits, text that is no XML. */
juce::ValueTree parsePresetTree (const std::string& bytes, juce::String& fault);

/** The tree of the preset file, or an invalid one (`fault` says why) when the file is not a
    regular file, cannot be read, is too large or holds no tree. Never blocks on a named pipe. */
juce::ValueTree readPresetTree (const juce::File& file, juce::String& fault);
} // namespace preset_file_text
