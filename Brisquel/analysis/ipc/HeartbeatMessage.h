#pragma once

#include <Brisquel/analysis/ipc/IPCMessage.h>
#include <memory>

/** Keeps the worker from ending for idleness; never answered. Base block only, rate 0. */
class HeartbeatMessage : public IPCMessage
{
public:
    static constexpr const char* typeName = "HeartbeatMessage";

    explicit HeartbeatMessage (const juce::String& id = {});

    static std::unique_ptr<HeartbeatMessage> fromMemoryBlock (const juce::MemoryBlock& block);
};
