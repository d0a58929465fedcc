/*
 * Holds a position and value pair and converts it to and from a fixed 12-byte form; write and read
 * must keep the same field order and widths.
 */
#include "AutomationPoint.h"

#include <cstring>

namespace qv_dsp
{
AutomationPoint::AutomationPoint (int pointPosition, double pointValue)
    : position (pointPosition), value (pointValue)
{
}

void AutomationPoint::write (juce::OutputStream& stream) const
{
    const auto littlePosition = juce::ByteOrder::swapIfBigEndian ((juce::uint32) position);
    juce::uint64 valueBits;
    std::memcpy (&valueBits, &value, sizeof (valueBits));
    const auto littleValue = juce::ByteOrder::swapIfBigEndian (valueBits);

    // The fields go out one by one, so no struct padding enters the 12 bytes.
    stream.write (&littlePosition, sizeof (littlePosition));
    stream.write (&littleValue, sizeof (littleValue));
}

std::shared_ptr<AutomationPoint> AutomationPoint::copy() const
{
    return std::make_shared<AutomationPoint> (position, value);
}

std::shared_ptr<AutomationPoint> AutomationPoint::read (juce::MemoryInputStream& stream)
{
    // Checked before the first read, so a stream that is too short keeps its position.
    if (stream.getNumBytesRemaining() < 12)
        return nullptr;

    juce::uint32 positionBits = 0;
    juce::uint64 valueBits = 0;
    stream.read (&positionBits, sizeof (positionBits));
    stream.read (&valueBits, sizeof (valueBits));
    positionBits = juce::ByteOrder::swapIfBigEndian (positionBits);
    valueBits = juce::ByteOrder::swapIfBigEndian (valueBits);

    double pointValue;
    std::memcpy (&pointValue, &valueBits, sizeof (pointValue));
    // Going through int32 restores the sign: bytes FF FF FF FF give -1.
    return std::make_shared<AutomationPoint> ((int) (juce::int32) positionBits, pointValue);
}
} // namespace qv_dsp
