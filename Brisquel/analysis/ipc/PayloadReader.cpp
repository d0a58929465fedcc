#include "PayloadReader.h"

namespace ipc_payload
{
std::optional<juce::String> readString (juce::InputStream& in)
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

    return juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getDataSize());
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

    if (! count.has_value() || *count < 0 || (juce::int64) *count * itemBytes > in.getNumBytesRemaining())
        return std::nullopt;

    return *count;
}
} // namespace ipc_payload
