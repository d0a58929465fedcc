#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include <sys/types.h>

namespace qv_util
{
/** A started program and the read end of the pipe that one of its streams writes to. */
struct SpawnedWithPipe
{
    pid_t pid = -1;
    int readEnd = -1;
};

/** Starts arguments[0] (a full path, no shell) with the rest as its arguments. The stream
    `pipedStream` (STDOUT_FILENO or STDERR_FILENO) goes into a pipe whose read end is
    returned; the other streams are /dev/null. None when it could not start. The caller
    closes the read end and reaps the child. [any thread] */
std::optional<SpawnedWithPipe> spawnWithPipe (const juce::StringArray& arguments, int pipedStream);

/** Starts arguments[0] (looked up on the PATH, no shell) with the rest as its arguments and
    all its streams on /dev/null, and reaps it on a thread of its own when it ends, so that the
    caller never waits. False when it could not start. [any thread] */
bool spawnDetached (const juce::StringArray& arguments);
} // namespace qv_util
