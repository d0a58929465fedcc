#pragma once

#include "NestingDepth.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv_util
{
/** XML from outside (files, host state, streams) as a document element, or nothing, with
    the reason in `error`, when the bytes are not valid UTF-8, nest deeper than the limit,
    do not parse without an error or (when `requiredTag` is given) have another root.
    The checks run before JUCE's recursive parser sees the text. */
std::unique_ptr<juce::XmlElement> parseOutsideXml (std::string_view bytes, juce::String& error, juce::StringRef requiredTag = {},
                                                   int depthLimit = maxOutsideNestingDepth);
std::unique_ptr<juce::XmlElement> parseOutsideXml (const juce::String& text, juce::String& error, juce::StringRef requiredTag = {},
                                                   int depthLimit = maxOutsideNestingDepth);
inline std::unique_ptr<juce::XmlElement> parseOutsideXml (const std::string& bytes, juce::String& error, juce::StringRef requiredTag = {},
                                                          int depthLimit = maxOutsideNestingDepth)
{
    return parseOutsideXml (std::string_view (bytes), error, requiredTag, depthLimit);
}

/** JSON from outside, parsed, or nothing when the bytes are not valid UTF-8, nest deeper
    than the limit, hold a number with more integer or exponent digits than 64 bits take, or
    are not JSON. The one reader for every JSON that arrives from outside. */
std::optional<juce::var> parseOutsideJson (std::string_view bytes, int depthLimit = maxOutsideNestingDepth);
std::optional<juce::var> parseOutsideJson (const juce::String& text, int depthLimit = maxOutsideNestingDepth);
inline std::optional<juce::var> parseOutsideJson (const std::string& bytes, int depthLimit = maxOutsideNestingDepth)
{
    return parseOutsideJson (std::string_view (bytes), depthLimit);
}

/** The text's UTF-8 bytes, without a copy. */
inline std::string_view utf8Bytes (const juce::String& text) noexcept
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace qv_util
