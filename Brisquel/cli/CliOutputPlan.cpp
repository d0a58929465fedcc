#include "CliOutputPlan.h"

#include "CliConsole.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace
{
const juce::StringArray& basicFormatExtensions()
{
    static const juce::StringArray extensions = []
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::StringArray result;

        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            result.addArray (formats.getKnownFormat (i)->getFileExtensions());

        return result;
    }();

    return extensions;
}

CliPlanEntry makeEntry (const juce::File& input, const juce::File& output, bool exportNoise, bool exportRegions)
{
    CliPlanEntry entry { input, output, {}, {} };
    const auto stem = output.getFileNameWithoutExtension();

    if (exportNoise)
        entry.noise = output.getSiblingFile (stem + "_noise.wav");

    if (exportRegions)
        entry.regions = output.getSiblingFile (stem + "_regions.json");

    return entry;
}

/** The path with links and ".." resolved, as far as it exists. */
std::string resolvedPath (const juce::File& file)
{
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), error);
    return error ? file.getFullPathName().toStdString() : resolved.string();
}
} // namespace

bool CliOutputPlan::isSupportedInputFile (const juce::File& file)
{
    for (const auto& extension : basicFormatExtensions())
        if (file.hasFileExtension (extension))
            return true;

    return false;
}

std::vector<CliPlanEntry> CliOutputPlan::makeOutputPlan (const juce::File& input, const juce::File& output,
                                                         bool exportNoise, bool exportRegions)
{
    if (! input.isDirectory())
        return { makeEntry (input, output, exportNoise, exportRegions) };

    // Links are followed, but a link back up the tree would otherwise be walked for ever.
    auto files = input.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles);

    // Linux lists a folder in no particular order; by path, every run goes the same way.
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFullPathName().compareNatural (b.getFullPathName(), false) < 0; });

    std::vector<CliPlanEntry> plan;

    for (const auto& file : files)
    {
        if (! isSupportedInputFile (file))
            continue;

        const auto mirrored = output.getChildFile (file.getRelativePathFrom (input)).withFileExtension ("wav");
        plan.push_back (makeEntry (file, mirrored, exportNoise, exportRegions));
    }

    return plan;
}

juce::String CliOutputPlan::folderListingError (const juce::File& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator listing (folder.getFullPathName().toStdString(), error);
    return error ? juce::String (error.message()) : juce::String();
}

juce::String CliOutputPlan::findOutputCollision (const std::vector<CliPlanEntry>& plan)
{
    std::set<std::string> inputs, outputs;

    for (const auto& entry : plan)
        inputs.insert (resolvedPath (entry.input));

    for (const auto& entry : plan)
    {
        for (const auto* file : { &entry.output, &entry.noise, &entry.regions })
        {
            if (*file == juce::File())
                continue;

            const auto path = resolvedPath (*file);

            if (inputs.count (path) != 0)
                return "Error: Output would overwrite an input file: " + file->getFullPathName();

            if (! outputs.insert (path).second)
                return "Error: Two inputs would write the same output file: " + file->getFullPathName();
        }
    }

    return {};
}

bool CliOutputPlan::checkOutputDirectory (const std::vector<CliPlanEntry>& plan, CliConsole& console)
{
    std::set<juce::String> checked;

    for (const auto& entry : plan)
    {
        for (const auto* file : { &entry.output, &entry.noise, &entry.regions })
        {
            if (*file == juce::File())
                continue;

            const auto folder = file->getParentDirectory();

            if (! checked.insert (folder.getFullPathName()).second)
                continue;

            if (folder.createDirectory().failed() || ! folder.isDirectory())
            {
                console.printError ("Error: Output directory does not exist and could not be created: "
                                    + folder.getFullPathName());
                return false;
            }

            if (! folder.hasWriteAccess())
            {
                console.printError ("Error: Output directory is not writable: " + folder.getFullPathName());
                return false;
            }
        }
    }

    return true;
}
