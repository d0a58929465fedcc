#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace bq2::motion
{
/** Runs arguments[0] (a full path, no shell) with the rest as its arguments and returns what
    it wrote to its standard output: none when it could not start, did not end with exit
    code 0 or was not done within timeoutMs (it is ended then). Output past maxBytes is
    dropped. Never leaves a child behind and never waits longer than timeoutMs, even when
    something the program started keeps its output open. Blocks: call it off the message
    thread. [any thread] */
std::optional<juce::String> runForOutput (const juce::StringArray& arguments, int timeoutMs, size_t maxBytes = 4096);
} // namespace bq2::motion
