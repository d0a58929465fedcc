#pragma once

#include <Brisquel/analysis/ipc/IPCMessage.h>
#include <memory>

/** Asks the worker to end; never answered. Base block only, rate 0. */
class ExitProcessMessage : public IPCMessage
{
public:
    static constexpr const char* typeName = "ExitProcessMessage";

    explicit ExitProcessMessage (const juce::String& id = {});

    static std::unique_ptr<ExitProcessMessage> fromMemoryBlock (const juce::MemoryBlock& block);
};
