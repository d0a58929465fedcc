#pragma once

#include <CLI/CLI.hpp>

/** A CLI11 check that a path given on the command line exists and can be looked at:
    "Path does not exist: ...", "Permission denied: ... (reason). Check the permissions of
    the file or folder." or, when a file is required, "Path is a directory, expected a
    file: ...". A required file must also be a regular file ("Path is not a regular file:
    ...") that opens for reading (the permission message with the reason). A path that
    CliPath cannot resolve is refused with its reason. Its description is "FILE" or "PATH".

    Given to an option with transform(): a path that passes is replaced by the full path of
    the file it checked, so that the run uses that file and never resolves the text again. */
CLI::Validator accessiblePathValidator (bool mustBeFile);
