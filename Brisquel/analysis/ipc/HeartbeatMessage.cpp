/*
 * Adds no fields of its own: building and parsing both go through the base class.
 */
#include "HeartbeatMessage.h"

HeartbeatMessage::HeartbeatMessage (const juce::String& messageId)
    : IPCMessage (typeName, messageId, 0.0)
{
}

std::unique_ptr<HeartbeatMessage> HeartbeatMessage::fromMemoryBlock (const juce::MemoryBlock& block)
{
    return fromBaseBlockOnly<HeartbeatMessage> (block);
}
