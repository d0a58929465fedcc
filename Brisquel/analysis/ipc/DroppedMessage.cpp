#include "DroppedMessage.h"

#include "InferenceInputMessage.h"
#include "InferenceOutputMessage.h"

void removeHandOffFilesOf (const juce::MemoryBlock& payload)
{
    // Only the inference request and its answer name hand-off files.
    const auto type = IPCMessage::readType (payload);

    if (! type.has_value())
        return;

    // An answer's files are deleted unread: its audio is not wanted, and a drop can come as the
    // process ends, when the shared workers that load it side by side may be gone.
    if (*type == InferenceOutputMessage::typeName)
        juce::ignoreUnused (InferenceOutputMessage::fromMemoryBlock (payload, InferenceOutputMessage::Buffers::discardAll));
    else if (*type == InferenceInputMessage::typeName)
        juce::ignoreUnused (InferenceInputMessage::fromMemoryBlock (payload));
}
