#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** One input file and what the run writes for it. The noise and regions files are empty
    (the default juce::File) when that output is not wanted.

    An entry with a folder error stands for a folder below the input folder that could not
    be listed: `input` is that folder, nothing is written for it, and the run counts it as
    a failed input. */
struct CliPlanEntry
{
    juce::File input, output, noise, regions;
    /** The system's reason why the folder `input` could not be listed; empty for a file. */
    juce::String folderError = {};
    /** Set for a file whose path below the input folder is not valid UTF-8: `input` then shows
        that path with U+FFFD for each broken byte (for the message only), nothing is read or
        written for it, and the run counts it as a failed input. */
    bool brokenName = false;
};

/** The command line after a successful validation: everything the run needs. */
struct CliOptions
{
    juce::File input, output;
    /** Empty when --preset was not given. */
    juce::File preset;
    /** (key, value) pairs from --param, in command-line order, duplicates kept. */
    std::vector<std::pair<juce::String, juce::String>> parameterOverrides;
    /** -1.0 when not given; only a value above 0 has an effect. */
    double sampleRate = -1.0;
    bool exportNoise = false, exportRegions = false, regionsOnly = false, waitForDebugger = false;
    /** In processing order. */
    std::vector<CliPlanEntry> plan;
};
