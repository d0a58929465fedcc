#pragma once

#include "CliOptions.h"
#include "CliPresetFile.h"

#include <functional>
#include <optional>

class CliConsole;

/** Parsing, validation and dispatch of the command line: every usage message and the exit
    codes 0, 1, 2 and 5 are settled here, before any file is processed.
    [message thread, inside the application's start-up] */
class CliCommandLine
{
public:
    struct Outcome
    {
        /** Set when the command line has been answered (help, list, preset, or an error):
            the program ends with this code and no run starts. */
        std::optional<int> exitCode;
        /** Valid when there is no exit code: the run may start. */
        CliOptions options;
        /** `shouldStop` said so before the output folders were made: neither an exit code nor
            a run; the caller ends the program as for the signal that stopped it. */
        bool interrupted = false;
    };

    /** `parameters` are the arguments without the program path; `presetDefaults` is the tree
        create-preset starts from (see CliPresetFile). `shouldStop` (may be empty) is asked
        all through the walk of an input folder, which can take long. */
    [[nodiscard]] static Outcome parseArguments (const juce::StringArray& parameters, CliConsole& console,
                                                 const PresetEnableCoupling& coupling,
                                                 const juce::ValueTree& presetDefaults = {},
                                                 const std::function<bool()>& shouldStop = {});
};
