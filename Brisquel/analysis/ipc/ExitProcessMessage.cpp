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

    if (! header.complete)
    {
        logRefused (typeName, header.problem);
        return {};
    }

    // The rate stays 0; a buffer named here is still taken off the hand-off folder.
    auto problem = ReadProblem::none;
    const auto path = readBufferPath (in, problem);

    if (! path.has_value())
    {
        logRefused (typeName, problem);
        return {};
    }

    loadBuffer (*path, message->buffer, 0.0);

    return message;
}
