#pragma once

#include "CliOptions.h"

#include <functional>

class CliConsole;

/** Which inputs the command line processes and where each one's outputs go. */
class CliOutputPlan
{
public:
    /** Whether the extension is one the command line reads (".wav", ".bwf", ".aiff",
        ".aif", ".flac", ".ogg", ".mp3" on this platform), in any case. */
    [[nodiscard]] static bool isSupportedInputFile (const juce::File& file);

    /** A folder: every supported regular file below it (following links, each folder walked
        once, hidden files included), ordered by path, each mirrored below `output` as a
        .wav, an entry with a folder error for each folder below it that could not be
        listed, and a refused entry (`brokenName`) for each supported file whose path is not
        valid UTF-8. A file: the one entry (input, output). Noise ("_noise.wav") and regions
        ("_regions.json") files go beside each output when asked for. */
    [[nodiscard]] static std::vector<CliPlanEntry> makeOutputPlan (const juce::File& input, const juce::File& output,
                                                                   bool exportNoise, bool exportRegions);

    /** The plan, and the files of a folder input that have a supported name but are no
        regular file (named pipes, devices, dangling links): reading them would block or
        fail, so they are passed over. */
    struct Listing
    {
        std::vector<CliPlanEntry> plan;
        std::vector<juce::File> notRegular;
        /** `shouldStop` ended the walk of a folder input: the plan is empty. */
        bool interrupted = false;
    };

    /** makeOutputPlan's plan, with a walk that asks `shouldStop` (may be empty) before each
        entry: a tree of any size, or one that links back to "/", can be stopped. */
    [[nodiscard]] static Listing listInputs (const juce::File& input, const juce::File& output, bool exportNoise,
                                             bool exportRegions, const std::function<bool()>& shouldStop = {});

    /** Whether a file can be created in `folder`, found by creating (and removing) one:
        permission bits do not tell for root or for a read-only file system. */
    [[nodiscard]] static bool canWriteInto (const juce::File& folder);

    /** The system's message when `folder` cannot be listed; empty when it can. */
    [[nodiscard]] static juce::String folderListingError (const juce::File& folder);

    /** An "Error: ..." line when an output of the plan would replace one of its inputs,
        another output of the same run, or a folder; empty when every output is distinct. */
    [[nodiscard]] static juce::String findOutputCollision (const std::vector<CliPlanEntry>& plan);

    /** Creates every output folder of the plan; prints the error and fails when one cannot be
        made or written into. */
    [[nodiscard]] static bool checkOutputDirectory (const std::vector<CliPlanEntry>& plan, CliConsole& console);
};
