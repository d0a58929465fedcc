/*
 * Reads zero-terminated text from a stream as raw bytes first, and makes a string of them only
 * once they prove to be valid UTF-8.
 */
#include "StreamText.h"

#include "../logging/Logger.h"
#include "Utf8Text.h"

namespace qv_util
{
std::string readZeroTerminatedBytes (juce::InputStream& stream)
{
    // Dereferencing is sound because no string can grow past max_size(), so the limit never
    // triggers.
    return *readZeroTerminatedBytes (stream, std::string().max_size());
}

std::optional<std::string> readZeroTerminatedBytes (juce::InputStream& stream, std::size_t maxBytes)
{
    std::string bytes;
    char chunk[256];

    // In chunks where the stream can step back to just after the terminator; a byte at a
    // time otherwise, as InputStream::readString does.
    const auto start = stream.getPosition();
    const bool canStepBack = start >= 0 && stream.getTotalLength() >= 0;

    for (;;)
    {
        if (bytes.size() > maxBytes)
            return std::nullopt;

        if (! canStepBack)
        {
            // readByte also gives 0 at the end of the stream, which ends the text.
            const auto c = stream.readByte();
            if (c == 0)
                return bytes;
            bytes.push_back (c);
            continue;
        }

        const auto got = stream.read (chunk, (int) sizeof (chunk));
        if (got <= 0)
            return bytes;

        const auto* end = static_cast<const char*> (std::memchr (chunk, 0, (size_t) got));
        if (end == nullptr)
        {
            bytes.append (chunk, (size_t) got);
            continue;
        }

        const auto used = (size_t) (end - chunk);
        bytes.append (chunk, used);
        // Repeats the limit test, since this last chunk may have crossed it.
        if (bytes.size() > maxBytes)
            return std::nullopt;
        // The chunk may reach into later data. From position 10, "abc" and its zero leave the
        // stream at 14.
        stream.setPosition (start + (juce::int64) bytes.size() + 1);
        return bytes;
    }
}

std::optional<juce::String> readUtf8String (juce::InputStream& stream)
{
    // The bytes are consumed before the check, so even after broken text the stream stands behind
    // the terminator.
    return stringFromUtf8 (readZeroTerminatedBytes (stream));
}

juce::String readUtf8StringOrEmpty (juce::InputStream& stream, const juce::String& origin)
{
    if (auto text = readUtf8String (stream))
        return *text;

    logError (origin + " - A stored text is not valid UTF-8; it is read as empty.");
    return {};
}
} // namespace qv_util
