#pragma once

#include <juce_core/juce_core.h>

/** The worker's entry point: checks its folder (the installation folder, which also holds the
    shutdown signal file) and libraries, serves the named pipe and runs the message loop in
    100 ms slices until an exit request, a failed reply, the client going away, an idle
    time-out or the shutdown signal file ends it.

    Exit codes: 0 after the loop, 3 no worker folder, 4 a library missing, 5 no pipe name
    (or one that cannot name a pipe), 6 the pipe could not be created, CLI11's own for
    command-line errors and help. */
int runInferenceUtility (int argc, char** argv, const juce::File& workerFolder);

/** The worker's start-up checks of its folder: 3 (with its error line) when nothing exists
    at the folder's path, 4 when a required library is not a file in it, 0 when both hold. */
int checkWorkerFolder (const juce::File& workerFolder);
