#pragma once

#include "CliOptions.h"
#include "CliPresetFile.h"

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
    };

    /** `parameters` are the arguments without the program path; `presetDefaults` is the tree
        create-preset starts from (see CliPresetFile). */
    [[nodiscard]] static Outcome parseArguments (const juce::StringArray& parameters, CliConsole& console,
                                                 const PresetEnableCoupling& coupling,
                                                 const juce::ValueTree& presetDefaults = {});
};
