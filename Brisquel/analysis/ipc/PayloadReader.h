#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** Reads payload fields and tells when the payload ended before a field did, which the
    plain JUCE stream would read as zeros and empty texts. */
namespace ipc_payload
{
/** A String field: nothing when the payload ended before its zero byte, or when its bytes are
    not valid UTF-8 (then `notUtf8`, when given, is set). */
std::optional<juce::String> readString (juce::InputStream& in, bool* notUtf8 = nullptr);
std::optional<double> readDouble (juce::InputStream& in);
std::optional<juce::int32> readInt32 (juce::InputStream& in);
std::optional<float> readFloat (juce::InputStream& in);
std::optional<bool> readBool (juce::InputStream& in);

/** A count of items of itemBytes each: refused when negative or when the rest of the payload
    cannot hold that many. */
std::optional<int> readCount (juce::InputStream& in, int itemBytes);
} // namespace ipc_payload
