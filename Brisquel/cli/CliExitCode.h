#pragma once

/** The command line's exit codes, an external interface: scripts test them. */
enum CliExitCode : int
{
    cliSuccess = 0,          ///< help or parameter list printed, preset created, every file succeeded
    cliUsageError = 1,       ///< usage or validation error, or preset creation failed
    cliNoSupportedInput = 2, ///< the input folder holds no supported audio file
    cliAllFailed = 4,        ///< every file of the run failed
    cliOutputFolderError = 5,///< an output folder could not be created or is not writable
    cliSomeFailed = 6        ///< some files failed and some succeeded
};
