#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace qv_util
{
/** The bytes up to the next zero byte (which is consumed) or the end of the stream: what
    InputStream::readString takes, before any of it becomes text. */
std::string readZeroTerminatedBytes (juce::InputStream& stream);

/** As readZeroTerminatedBytes, but nothing once more than maxBytes come before the zero byte:
    no more than maxBytes + 1 bytes are ever held, however large the stream. */
std::optional<std::string> readZeroTerminatedBytes (juce::InputStream& stream, std::size_t maxBytes);

/** InputStream::readString for streams from outside: the same bytes consumed, but nothing
    when they are not valid UTF-8 (see isValidUtf8). */
std::optional<juce::String> readUtf8String (juce::InputStream& stream);

/** As readUtf8String, but broken text reads as an empty string, with a log line naming
    `origin` (class and method), for readers whose empty value already means "not stored". */
juce::String readUtf8StringOrEmpty (juce::InputStream& stream, const juce::String& origin);
} // namespace qv_util
