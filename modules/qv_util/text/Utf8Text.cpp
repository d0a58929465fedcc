#include "Utf8Text.h"

#include <string>

namespace qv_util
{
namespace
{
/** Length of the well-formed sequence starting at bytes[0], or 0 when it is broken.
    Follows the table of well-formed byte sequences of the Unicode standard (3.9, D92). */
std::size_t validSequenceLength (const unsigned char* bytes, std::size_t remaining) noexcept
{
    const auto lead = bytes[0];

    if (lead >= 0x01 && lead <= 0x7f)
        return 1;

    auto inRange = [&] (std::size_t index, unsigned char low, unsigned char high)
    { return index < remaining && bytes[index] >= low && bytes[index] <= high; };

    if (lead >= 0xc2 && lead <= 0xdf)
        return inRange (1, 0x80, 0xbf) ? 2 : 0;

    if (lead >= 0xe0 && lead <= 0xef)
    {
        const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        const unsigned char high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
        return inRange (1, low, high) && inRange (2, 0x80, 0xbf) ? 3 : 0;
    }

    if (lead >= 0xf0 && lead <= 0xf4)
    {
        const unsigned char low = lead == 0xf0 ? 0x90 : 0x80;  // no overlong forms
        const unsigned char high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
        return inRange (1, low, high) && inRange (2, 0x80, 0xbf) && inRange (3, 0x80, 0xbf) ? 4 : 0;
    }

    return 0; // zero byte, continuation byte as lead, 0xc0, 0xc1 or 0xf5 and above
}
} // namespace

bool isValidUtf8 (const void* data, std::size_t numBytes) noexcept
{
    if (numBytes == 0)
        return true;
    if (data == nullptr)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    for (std::size_t i = 0; i < numBytes;)
    {
        // Plain ASCII runs are the common case: skip them without the table.
        if (bytes[i] >= 0x01 && bytes[i] <= 0x7f)
        {
            ++i;
            continue;
        }

        const auto length = validSequenceLength (bytes + i, numBytes - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool isValidUtf8 (std::string_view text) noexcept
{
    return isValidUtf8 (text.data(), text.size());
}

std::optional<juce::String> stringFromUtf8 (const void* data, std::size_t numBytes)
{
    if (! isValidUtf8 (data, numBytes))
        return std::nullopt;
    if (numBytes == 0)
        return juce::String();
    return juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes);
}

std::optional<juce::String> stringFromUtf8 (std::string_view text)
{
    return stringFromUtf8 (text.data(), text.size());
}

juce::String stringFromUtf8Replacing (const void* data, std::size_t numBytes)
{
    if (isValidUtf8 (data, numBytes))
        return numBytes == 0 ? juce::String() : juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes);

    static constexpr char replacement[] = "\xef\xbf\xbd"; // U+FFFD
    const auto* bytes = static_cast<const unsigned char*> (data);
    std::string repaired;
    repaired.reserve (numBytes + 8);

    for (std::size_t i = 0; i < numBytes;)
    {
        const auto length = validSequenceLength (bytes + i, numBytes - i);
        if (length == 0)
        {
            repaired += replacement;
            ++i;
            continue;
        }
        repaired.append (reinterpret_cast<const char*> (bytes + i), length);
        i += length;
    }
    return juce::String::fromUTF8 (repaired.data(), (int) repaired.size());
}

juce::String stringFromUtf8Replacing (std::string_view text)
{
    return stringFromUtf8Replacing (text.data(), text.size());
}
} // namespace qv_util
