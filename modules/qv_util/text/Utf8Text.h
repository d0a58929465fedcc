#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace qv_util
{
/** True when the bytes are well-formed UTF-8: no stray continuation bytes, no sequence
    cut short by the end, no overlong forms, no surrogates, nothing above U+10FFFF and
    no zero byte. Reads exactly numBytes bytes and never looks beyond them.

    Every piece of text that comes from outside (files, host state, the pipe, the command
    line) goes through this before it becomes a juce::String: JUCE's own UTF-8 walker
    steps over the terminator of a broken sequence and reads past the buffer. */
bool isValidUtf8 (const void* data, std::size_t numBytes) noexcept;
bool isValidUtf8 (std::string_view text) noexcept;

/** The text as a juce::String, or nothing when it is not valid UTF-8 (see isValidUtf8). */
std::optional<juce::String> stringFromUtf8 (const void* data, std::size_t numBytes);
std::optional<juce::String> stringFromUtf8 (std::string_view text);

/** The text as a juce::String with every broken sequence (and every zero byte) replaced by
    U+FFFD, for readers that keep what they can, such as log lines and file names shown. */
juce::String stringFromUtf8Replacing (const void* data, std::size_t numBytes);
juce::String stringFromUtf8Replacing (std::string_view text);
} // namespace qv_util
