/*
 * Checks that the bytes of a field are there before taking them, so that a missing field differs
 * from one holding zero. Every successful read moves the stream on, so callers must ask for fields
 * in payload order.
 */
#include "PayloadReader.h"

#include <qv_util/qv_util.h>

namespace ipc_payload
{
std::optional<juce::String> readString (juce::InputStream& in, bool* notUtf8)
{
    juce::MemoryOutputStream bytes;

    for (;;)
    {
        if (in.isExhausted())
            return std::nullopt; // no terminating zero byte

        const auto c = in.readByte();

        if (c == 0)
            break;

        bytes.writeByte (c);
    }

    // By now the zero byte is consumed, so the stream stands at the next field even when the text
    // is refused.
    auto text = qv_util::stringFromUtf8 (bytes.getData(), bytes.getDataSize());

    if (! text.has_value() && notUtf8 != nullptr)
        *notUtf8 = true;

    return text;
}

namespace
{
    template <typename T, typename Read>
    std::optional<T> readFixed (juce::InputStream& in, Read&& read)
    {
        if (in.getNumBytesRemaining() < (juce::int64) sizeof (T))
            return std::nullopt;

        return (T) read();
    }
} // namespace

std::optional<double> readDouble (juce::InputStream& in)
{
    return readFixed<double> (in, [&] { return in.readDouble(); });
}

std::optional<juce::int32> readInt32 (juce::InputStream& in)
{
    return readFixed<juce::int32> (in, [&] { return in.readInt(); });
}

std::optional<float> readFloat (juce::InputStream& in)
{
    return readFixed<float> (in, [&] { return in.readFloat(); });
}

std::optional<bool> readBool (juce::InputStream& in)
{
    if (in.isExhausted())
        return std::nullopt;

    return in.readByte() != 0;
}

std::optional<int> readCount (juce::InputStream& in, int itemBytes)
{
    const auto count = readInt32 (in);

    // The bytes remaining are those after the count itself. The product is taken in 64 bits:
    // 1073741824 items of 4 bytes would overflow an int.
    if (! count.has_value() || *count < 0 || (juce::int64) *count * itemBytes > in.getNumBytesRemaining())
        return std::nullopt;

    return *count;
}
} // namespace ipc_payload
