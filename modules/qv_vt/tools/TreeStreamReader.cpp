/*
 * Checks a serialised tree by walking its bytes before JUCE is allowed to build anything from
 * them. The walk mirrors the format: a type name, counted properties with their values, then
 * counted children, which recurse. Every read goes through one cursor that cannot pass the end of
 * the input, and the first failure ends the whole walk with false. Only after a complete walk are
 * the same bytes parsed for real.
 */
#include "TreeStreamReader.h"

namespace qv_vt
{
namespace
{
// The markers of juce::var's stream format.
enum : juce::uint8
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// Bounds the recursion of tree and value, which share one depth starting at 0 for the root: level
// 200 is still read, level 201 fails the check.
constexpr int maxDepth = 200;

// Walks the layout that ValueTree::writeToStream produces without building anything.
class LayoutCheck
{
public:
    LayoutCheck (const void* data, size_t size) : next (static_cast<const juce::uint8*> (data)), left (size) {}

    bool tree (int depth)
    {
        bool notEmpty = false;
        if (depth > maxDepth || ! string (notEmpty) || ! notEmpty)
            return false;

        int numProperties = 0;
        // Each property needs at least a name byte, its terminator and a size byte.
        if (! count (numProperties, 3))
            return false;
        for (int i = 0; i < numProperties; ++i)
            if (! string (notEmpty) || ! notEmpty || ! value (depth + 1))
                return false;

        // A child takes at least a name byte, a terminator and two count bytes, so 3 is a lower
        // bound that no well-formed stream breaks.
        int numChildren = 0;
        if (! count (numChildren, 3))
            return false;
        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;
        return true;
    }

private:
    // Compares before subtracting, so left cannot wrap around. A failed take moves nothing.
    bool take (size_t n)
    {
        if (n > left)
            return false;
        next += n;
        left -= n;
        return true;
    }

    bool string (bool& notEmpty)
    {
        for (size_t i = 0; i < left; ++i)
            if (next[i] == 0)
            {
                notEmpty = i > 0;
                return take (i + 1);
            }
        return false; // no terminator: truncated
    }

    // Reads a size byte and then up to four bytes, lowest first; the size byte's top bit is the
    // sign. The bytes 02 2C 01 give 0x2C + 0x01 * 256 = 300, and 82 2C 01 give -300.
    bool compressedInt (int& result)
    {
        if (left < 1)
            return false;
        const auto sizeByte = *next;
        const size_t numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || ! take (1) || numBytes > left)
            return false;

        juce::uint32 magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<juce::uint32> (next[i]) << (8 * i);
        take (numBytes);

        // Four bytes can exceed the range of int; refusing such values keeps the cast and the
        // negation below from overflowing.
        if (magnitude > static_cast<juce::uint32> (std::numeric_limits<int>::max()))
            return false;
        result = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // A count that is negative, or larger than the remaining bytes could hold, is corrupt.
    bool count (int& result, size_t minBytesEach)
    {
        // Dividing left avoids a product that could overflow. With 10 bytes left and 3 bytes each,
        // a count of 3 passes and 4 fails.
        return compressedInt (result) && result >= 0 && static_cast<size_t> (result) <= left / minBytesEach;
    }

    bool value (int depth)
    {
        int numBytes = 0;
        if (depth > maxDepth || ! compressedInt (numBytes) || numBytes < 0)
            return false;
        if (numBytes == 0)
            return true; // void
        if (left < 1)
            return false;

        const auto marker = *next;
        take (1);
        const auto payload = static_cast<size_t> (numBytes - 1);

        // Numbers take their fixed width and arrays are walked item by item, whatever numBytes
        // says, as JUCE's reader does. The payload size matters only for strings, binary data and
        // unknown markers.
        switch (marker)
        {
            case markerInt: return take (4);
            case markerInt64: return take (8);
            case markerDouble: return take (8);
            case markerBoolTrue:
            case markerBoolFalse: return true;
            case markerArray:
            {
                int numItems = 0;
                // One byte is the least an item can take: a void value is a single zero size byte.
                if (! count (numItems, 1))
                    return false;
                for (int i = 0; i < numItems; ++i)
                    if (! value (depth + 1))
                        return false;
                return true;
            }
            case markerString:
            case markerBinary:
            default: return take (payload);
        }
    }

    // After construction only take changes these two, by the same amount, so next + left stays the
    // end of the input.
    const juce::uint8* next;
    size_t left;
};
} // namespace

juce::ValueTree readTreeFromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};
    if (! LayoutCheck (data, numBytes).tree (0))
        return {};
    return juce::ValueTree::readFromData (data, numBytes);
}
} // namespace qv_vt
