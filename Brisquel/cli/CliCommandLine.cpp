/*
 * Turns the arguments into an outcome that carries an exit code, reports an interruption, or holds
 * the options and file plan of a run. CLI11 fills the local variables and runs the path checks
 * during its parse. The create-preset command and --list-params are answered next, and what
 * remains is checked from the single options up to the whole plan. The first fault prints its
 * message and returns through finish(). The output folders come last, so a command line refused by
 * an earlier check has not made them.
 */
#include "CliCommandLine.h"

#include "AccessiblePathValidator.h"
#include "CliArguments.h"
#include "CliConsole.h"
#include "CliExitCode.h"
#include "CliOutputPlan.h"
#include "CliPath.h"
#include "CliParameters.h"

#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_util/text/Utf8Text.h>

#include <CLI/CLI.hpp>

#include <cmath>
#include <sstream>

namespace
{
juce::StringArray toStringArray (const std::vector<std::string>& texts)
{
    juce::StringArray result;

    for (const auto& text : texts)
        result.add (qv_util::stringFromUtf8Replacing (text));

    return result;
}

// Code 0 counts as an exit code too: the caller tests whether one is present, not its value, so a
// successful --list-params starts no run.
CliCommandLine::Outcome finish (int code)
{
    CliCommandLine::Outcome outcome;
    outcome.exitCode = code;
    return outcome;
}

/** Each line of a text, split at '\n' alone: a '\r' in a path stays in its line, escaped. */
void printLines (const std::string& text, const std::function<void (const juce::String&)>& print)
{
    // A final '\n' adds no empty line, but an empty line in the middle is kept: "a\n\nb\n" prints
    // "a", "" and "b". Without a further '\n', end becomes the size and start passes it, which
    // ends the loop.
    for (std::string::size_type start = 0; start < text.size();)
    {
        auto end = text.find ('\n', start);
        if (end == std::string::npos)
            end = text.size();
        print (qv_util::stringFromUtf8Replacing (std::string_view (text).substr (start, end - start)));
        start = end + 1;
    }
}

// The exit code stays empty here as it does for a run, so the caller must look at this flag before
// it takes the options.
CliCommandLine::Outcome interrupted()
{
    CliCommandLine::Outcome outcome;
    outcome.interrupted = true;
    return outcome;
}
} // namespace

CliCommandLine::Outcome CliCommandLine::parseArguments (const juce::StringArray& parameters, CliConsole& console,
                                                        const PresetEnableCoupling& coupling,
                                                        const juce::ValueTree& presetDefaults,
                                                        const std::function<bool()>& shouldStop)
{
    CLI::App app ("Brisquel CLI - Headless voice audio processing", "");

    // CLI11 keeps references to these variables and writes to them in parse(). An option that is
    // not given leaves the value set here, which is how the checks below recognise a missing one.
    std::string input, output, preset;
    std::vector<std::string> params;
    // Negative means that the option was not given, and passes the rate check as "keep each file's
    // rate".
    double sampleRate = -1.0;
    bool exportNoise = false, exportRegions = false, regionsOnly = false, listParams = false, waitForDebugger = false;

    app.add_option ("--input", input, "Input audio file or directory")->transform (accessiblePathValidator (false));
    // No path check here, unlike the input and the preset: the output need not exist yet. It is
    // resolved after the parse instead.
    app.add_option ("--output", output, "Output audio file (.wav) or directory");
    app.add_option ("--preset", preset, "Absolute path to a .QV preset file")->transform (accessiblePathValidator (true));
    app.add_option ("--param", params, "Parameter override (Key=Value, repeatable)");
    auto* sampleRateOption = app.add_option ("--sample-rate", sampleRate, "Output sample rate in Hz")->type_name ("FLOAT");
    app.add_flag ("--export-noise", exportNoise, "Also export isolated noise alongside processed audio");
    app.add_flag ("--export-regions", exportRegions,
                  "Also export detected section regions as JSON alongside processed audio");
    app.add_flag ("--regions-only", regionsOnly,
                  "Only detect section regions: export the regions JSON and skip all audio processing and "
                  "rendering. Implies --export-regions");
    app.add_flag ("--list-params", listParams, "List available parameters and exit");
    app.add_flag ("--wait-for-debugger", waitForDebugger, "Pause until a debugger is attached");

    std::string presetPath;
    std::vector<std::string> presetParams;
    auto* createPreset = app.add_subcommand ("create-preset", "Create a .QV preset file with the given parameter values");
    createPreset->add_option ("path", presetPath, "Output path for the .QV preset file")->required()->type_name ("TEXT");
    createPreset->add_option ("--param", presetParams, "Parameter value (Key=Value, repeatable)");

    // CLI11 takes the first entry as the program name. Without this one, the first real argument
    // would be taken for it and lost.
    std::vector<std::string> arguments { "Brisquel" };

    for (const auto& parameter : parameters)
        arguments.push_back (parameter.toStdString());

    // Filled only once the arguments are complete: the pointers lead into those strings, and a
    // later push_back could move them and leave the pointers dangling.
    std::vector<const char*> argv;

    for (const auto& argument : arguments)
        argv.push_back (argument.c_str());

    try
    {
        // A request for help leaves parse() as an exception too, with code 0, so the handler
        // serves both cases and maps every other code to the usage error.
        app.parse ((int) argv.size(), argv.data());
    }
    catch (const CLI::ParseError& error)
    {
        // CLI11 prints help to standard output and errors to standard error, as it always does;
        // line by line through the console, which shows a path's control characters escaped.
        std::ostringstream help, errors;
        const int code = app.exit (error, help, errors);
        printLines (help.str(), [&console] (const juce::String& line) { console.printMessage (line); });
        printLines (errors.str(), [&console] (const juce::String& line) { console.printError (line); });
        return finish (code == 0 ? cliSuccess : cliUsageError);
    }

    // Answered before the checks of --input and --output, which a preset does not need.
    if (*createPreset)
    {
        const auto target = CliPath::resolve (presetPath);

        if (target.failed())
        {
            console.printError ("Error: " + CliPath::describeFailure (presetPath, target));
            return finish (cliUsageError);
        }

        return finish (CliPresetFile::createPresetFile (target.file, toStringArray (presetParams), console, coupling,
                                                       presetDefaults)
                           ? cliSuccess
                           : cliUsageError);
    }

    if (listParams)
    {
        CliParameters::printParameterList (console);
        return finish (cliSuccess);
    }

    // Tested here and not with required(), which would make CLI11 refuse --list-params and
    // create-preset when they are used alone.
    if (input.empty() || output.empty())
    {
        console.printError ("Error: --input and --output are required.");
        return finish (cliUsageError);
    }

    if (regionsOnly)
    {
        if (exportNoise)
        {
            console.printError ("Error: --export-noise cannot be combined with --regions-only.");
            return finish (cliUsageError);
        }

        // Must be set before the inputs are listed, because the plan is built from this flag.
        exportRegions = true;
    }

    // 0 or less keeps each file's own rate; any other value must be one a WAV file is written
    // at, or the run would fail only once the whole analysis is done.
    if (std::isnan (sampleRate) || (sampleRate > 0.0 && ! qv_dsp::isWritableSampleRate (sampleRate)))
    {
        // The text as typed, not the parsed number, goes into the message. NaN needs its own test
        // above, since it compares false with 0 and would otherwise pass as "keep the file's
        // rate".
        const auto given = sampleRateOption->results().empty() ? std::string() : sampleRateOption->results().back();
        console.printError ("Error: Invalid --sample-rate '" + qv_util::stringFromUtf8Replacing (given)
                            + "'. Expected a rate from 1 to 10000000 Hz (0 or less keeps each file's rate).");
        return finish (cliUsageError);
    }

    // The input and the preset were resolved by their checks, into full paths that resolve
    // to themselves.
    const auto resolvedOutput = CliPath::resolve (output);

    if (resolvedOutput.failed())
    {
        console.printError ("Error: " + CliPath::describeFailure (output, resolvedOutput));
        return finish (cliUsageError);
    }

    Outcome outcome;
    auto& options = outcome.options;
    options.input = CliPath::resolve (input).file;
    options.output = resolvedOutput.file;
    options.preset = CliPath::resolve (preset).file;
    options.sampleRate = sampleRate;
    options.exportNoise = exportNoise;
    options.exportRegions = exportRegions;
    options.regionsOnly = regionsOnly;
    options.waitForDebugger = waitForDebugger;

    // Loading a file that is no preset resets every parameter to its default: the run would
    // render other settings than the ones asked for and still report the file done.
    if (options.preset != juce::File())
    {
        if (const auto fault = AnalysablePresetFileManager::findPresetFault (options.preset); fault.isNotEmpty())
        {
            console.printError ("Error: Cannot load preset " + options.preset.getFullPathName() + ": " + fault + ".");
            return finish (cliUsageError);
        }
    }

    // The order given is kept. The overrides are applied one after the other, so when a key is
    // repeated its last value is the one that stays.
    for (const auto& text : params)
    {
        const auto checked = CliArguments::checkOverrideBytes (text);

        if (checked.error.isNotEmpty())
        {
            console.printError (checked.error);
            return finish (cliUsageError);
        }

        options.parameterOverrides.emplace_back (checked.key, checked.value);
    }

    // The extension is compared without regard to case, so "out.WAV" passes. With a folder as
    // input, the output is not held to an extension.
    if (! options.input.isDirectory() && ! options.output.hasFileExtension ("wav"))
    {
        console.printError ("Error: When input is a file, output must have a .wav extension.");
        return finish (cliUsageError);
    }

    auto listing = CliOutputPlan::listInputs (options.input, options.output, exportNoise, exportRegions, shouldStop);

    // Looked at before the plan: a walk that was stopped early may have found nothing yet, and
    // must not be reported as a folder without audio files.
    if (listing.interrupted)
        return interrupted();

    options.plan = std::move (listing.plan);

    // A skipped file does not end the run by itself. Only when nothing else is left does the empty
    // plan below do so.
    for (const auto& file : listing.notRegular)
        console.printError ("Skipping " + file.getFullPathName() + ": not a regular file.");

    if (options.plan.empty())
    {
        if (options.input.isDirectory())
        {
            // An empty plan can also mean that the folder could not be read. That is reported as a
            // permission error with the usage code, apart from a folder that holds no supported
            // file.
            const auto listingError = CliOutputPlan::folderListingError (options.input);

            if (listingError.isNotEmpty())
            {
                console.printError ("Error: Permission denied: " + options.input.getFullPathName() + " (" + listingError
                                    + ")." + " Check the permissions of the file or folder.");
                return finish (cliUsageError);
            }
        }

        console.printError ("Error: No supported audio files found in input.");
        return finish (cliNoSupportedInput);
    }

    // Settled for the whole plan at once, before any folder is made or any file is written.
    if (const auto collision = CliOutputPlan::findOutputCollision (options.plan); collision.isNotEmpty())
    {
        console.printError (collision);
        return finish (cliUsageError);
    }

    // The last moment at which a stop leaves nothing behind.
    if (shouldStop && shouldStop())
        return interrupted();

    if (! CliOutputPlan::checkOutputDirectory (options.plan, console))
        return finish (cliOutputFolderError);

    // Neither the exit code nor the interruption is set at this point, which tells the caller that
    // the options are valid.
    return outcome;
}
