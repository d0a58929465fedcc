#pragma once

#include <string>
#include <string_view>

/** Protocol-buffer wire bytes made by hand, as outside bytes would alter a stored message: the
    parser merges a field stored again into what was stored before it. */
namespace qv_test::wire
{
/** A length-delimited field: its tag byte, its length as a varint, its bytes. */
inline std::string field (char tag, std::string_view bytes)
{
    std::string all (1, tag);
    for (auto length = bytes.size();; length >>= 7)
    {
        all += static_cast<char> ((length & 0x7f) | (length >= 0x80 ? 0x80 : 0));
        if (length < 0x80)
            break;
    }
    return all.append (bytes);
}

/** `count` empty entries of the repeated message field of that tag (two bytes each). */
inline std::string emptyEntries (char tag, long long count)
{
    std::string all;
    all.reserve ((size_t) count * 2);
    for (long long i = 0; i < count; ++i)
        all.append (1, tag).push_back ('\0');
    return all;
}
} // namespace qv_test::wire
