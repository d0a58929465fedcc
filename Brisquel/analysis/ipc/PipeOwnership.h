#pragma once

#include <juce_core/juce_core.h>

/** Which client a pipe belongs to, and the pipe files nobody uses any more.

    Both ends are FIFOs in the private pipe folder, which any process of the user can open. A
    client therefore claims the pipe before it talks to the worker: an advisory lock on the
    file "<pipe path>_lock", held until the client is done with the worker. A second client
    finds the pipe claimed and stays away, and the worker answers only while its pipe is
    claimed. The lock is an open-file-description lock, so two clients in one process exclude
    each other as two processes do, and it goes with the client's process. */
namespace pipe_ownership
{
juce::String getLockPath (const juce::String& pipePath);

class Claim
{
public:
    Claim() = default;
    ~Claim() { release(); }

    /** False (logged) when another client holds the pipe, or the lock file cannot be made. */
    bool acquire (const juce::String& pipePath);
    /** Lets the pipe go and removes its lock file. */
    void release();

    [[nodiscard]] bool isHeld() const noexcept { return fd >= 0; }
    [[nodiscard]] const juce::String& getPipePath() const noexcept { return pipePath; }

private:
    int fd = -1;
    juce::String pipePath;

    JUCE_DECLARE_NON_COPYABLE (Claim)
};

/** The pipe's file that something else is in the way of: an end that is no FIFO (see
    pipe_location::findEndInTheWay), or a folder or a link in place of the lock file, which no
    client can claim; empty when there is none. */
[[nodiscard]] juce::String findFileInTheWay (const juce::String& pipePath);

/** True while some client holds the pipe's claim. */
[[nodiscard]] bool isClaimed (const juce::String& pipePath);

/** True while a process reads the worker's end "<pipe path>_in": a worker lives there. */
[[nodiscard]] bool hasWorker (const juce::String& pipePath);

/** Removes the FIFOs and lock file of `pipePath` (what is not a FIFO or a file is left alone). */
void removePipeFiles (const juce::String& pipePath);

/** Removes the files of pipes in the pipe folder that no worker reads and no client claims
    and that have not been touched for a while (a worker that was killed, a program that
    crashed). Returns how many pipes were removed. */
int removeAbandonedPipes();
} // namespace pipe_ownership
