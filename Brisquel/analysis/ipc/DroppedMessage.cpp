#include "DroppedMessage.h"

#include "ExitProcessMessage.h"
#include "HeartbeatMessage.h"
#include "InferenceInputMessage.h"
#include "InferenceOutputMessage.h"

void removeHandOffFilesOf (const juce::MemoryBlock& payload)
{
    const auto type = IPCMessage::readType (payload);

    if (! type.has_value())
        return;

    if (*type == InferenceOutputMessage::typeName)
        juce::ignoreUnused (InferenceOutputMessage::fromMemoryBlock (payload));
    else if (*type == InferenceInputMessage::typeName)
        juce::ignoreUnused (InferenceInputMessage::fromMemoryBlock (payload));
    else if (*type == HeartbeatMessage::typeName)
        juce::ignoreUnused (HeartbeatMessage::fromMemoryBlock (payload));
    else if (*type == ExitProcessMessage::typeName)
        juce::ignoreUnused (ExitProcessMessage::fromMemoryBlock (payload));
}
