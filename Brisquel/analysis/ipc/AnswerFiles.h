#pragma once

#include <juce_core/juce_core.h>

/** The hand-off files a worker writes for its answers carry its pipe's name. A worker that dies
    as it writes an answer leaves files that no message names: by their name they are known as
    that worker's, and go once no worker of the pipe can send them. */
namespace answer_files
{
/** What the name of each answer file of the pipe's worker starts with: "<pipe name>@" (a pipe
    name holds no '@'). */
[[nodiscard]] juce::String namePrefix (const juce::String& pipeName);

/** Where the answer files lie, found once: a tidy that runs later on a background thread takes
    them from the thread that queued it, since the folders are found through the environment,
    which only that side reads safely. */
struct Folders
{
    juce::File handOff, applicationData;

    [[nodiscard]] static Folders current();
};

/** Removes the answer files of the pipe's worker from the hand-off folder; for its client,
    once that worker has ended. Returns how many went. */
int removeFilesOf (const juce::String& pipeName, const Folders& folders = Folders::current());

/** Removes the answer files of every pipe that no worker reads and no client claims (a worker
    killed with its program, or one whose client ended before it could tidy). Links are
    neither followed nor deleted. Returns how many went. */
int removeFilesOfEndedWorkers();
} // namespace answer_files
