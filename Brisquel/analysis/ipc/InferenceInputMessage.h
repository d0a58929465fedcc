#pragma once

#include <Brisquel/analysis/ipc/IPCMessage.h>
#include <memory>

/** A request: audio and the steps to run on it, in order. Payload after the base block:
    int32 count n, then n int32 step values. */
class InferenceInputMessage : public IPCMessage
{
public:
    static constexpr const char* typeName = "InferenceInputMessage";

    explicit InferenceInputMessage (double sampleRate, const juce::String& id = {});

    juce::MemoryBlock toMemoryBlock() const override;

    /** Null when the payload is another type, or when not even its id can be read (logged).
        A request whose id was read but not the rest comes back with `readFailure` set, so
        that it can still be answered. */
    static std::unique_ptr<InferenceInputMessage> fromMemoryBlock (const juce::MemoryBlock& block);

    juce::String toString() const;

    juce::Array<InferenceStep> steps;

    /** Why the rest of the request after its id could not be read; empty when it was read
        whole. */
    juce::String readFailure;
};
