/*
 * Adds no fields of its own: building and parsing both go through the base class.
 */
#include "ExitProcessMessage.h"

ExitProcessMessage::ExitProcessMessage (const juce::String& messageId)
    : IPCMessage (typeName, messageId, 0.0)
{
}

std::unique_ptr<ExitProcessMessage> ExitProcessMessage::fromMemoryBlock (const juce::MemoryBlock& block)
{
    return fromBaseBlockOnly<ExitProcessMessage> (block);
}
