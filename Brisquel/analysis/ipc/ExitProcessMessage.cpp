#include "ExitProcessMessage.h"

ExitProcessMessage::ExitProcessMessage (const juce::String& messageId)
    : IPCMessage (typeName, messageId, 0.0)
{
}

std::unique_ptr<ExitProcessMessage> ExitProcessMessage::fromMemoryBlock (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);
    const auto header = readHeader (in);

    if (header.type != typeName)
        return {};

    auto message = std::make_unique<ExitProcessMessage> (header.id);

    // The rate stays 0; a buffer named here is still taken off the hand-off folder.
    if (! header.complete || ! deserialize (in, message->buffer, 0.0))
    {
        logCutShort (typeName);
        return {};
    }

    return message;
}
