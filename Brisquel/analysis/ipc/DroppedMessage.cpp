#include "DroppedMessage.h"

#include "InferenceInputMessage.h"
#include "InferenceOutputMessage.h"

void removeHandOffFilesOf (const juce::MemoryBlock& payload)
{
    // Only the inference request and its answer name hand-off files.
    const auto type = IPCMessage::readType (payload);

    if (! type.has_value())
        return;

    if (*type == InferenceOutputMessage::typeName)
        juce::ignoreUnused (InferenceOutputMessage::fromMemoryBlock (payload));
    else if (*type == InferenceInputMessage::typeName)
        juce::ignoreUnused (InferenceInputMessage::fromMemoryBlock (payload));
}
