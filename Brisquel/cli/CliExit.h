#pragma once

/** Ends the program with `exitCode`: posts to the message thread a call that sets the
    application's return value and asks it to quit (when an application object exists).
    Every path of the command line posts exactly one such call. */
void finishWithExitCode (int exitCode);
