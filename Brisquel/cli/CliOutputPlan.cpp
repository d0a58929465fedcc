#include "CliOutputPlan.h"

#include "CliConsole.h"

#include <qv_util/qv_util.h>
#include <qv_util/files/NativePath.h>
#include <qv_util/audio/ProductAudioFormats.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace
{
const juce::StringArray& basicFormatExtensions()
{
    static const juce::StringArray extensions = []
    {
        juce::AudioFormatManager formats;
        qv_util::registerProductAudioFormats (formats);
        juce::StringArray result;

        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            result.addArray (formats.getKnownFormat (i)->getFileExtensions());

        // MP3, which the command line has always taken, is decoded through FFmpeg.
        result.addIfNotAlreadyThere (".mp3", true);

        return result;
    }();

    return extensions;
}

CliPlanEntry makeEntry (const juce::File& input, const juce::File& output, bool exportNoise, bool exportRegions)
{
    CliPlanEntry entry { input, output, {}, {} };
    const auto stem = output.getFileNameWithoutExtension();

    if (exportNoise)
        entry.noise = qv_util::literalSiblingFile (output, stem + "_noise.wav");

    if (exportRegions)
        entry.regions = qv_util::literalSiblingFile (output, stem + "_regions.json");

    return entry;
}

namespace fs = std::filesystem;

/** What a walk below the input folder found, in the order of the walk. Paths that are not
    valid UTF-8 are kept apart, in their shown form: no output name may be built from them. */
struct Found
{
    std::vector<juce::File> files, notRegular, brokenNames;
    std::vector<std::pair<juce::File, juce::String>> unreadableFolders;
};

juce::File toFile (const fs::path& path)
{
    return qv_util::shownFileForNativePath (path.native());
}

// Every file below `folder`, following links to folders but never into one of its own
// ancestors (`ancestors` holds their real paths). A sub-folder that cannot be listed is
// recorded, not silently left out; the input folder itself is the caller's to report.
void walk (const fs::path& folder, bool isInput, std::set<fs::path>& ancestors, Found& found)
{
    std::error_code error;
    fs::directory_iterator listing (folder, error);

    if (error)
    {
        if (! isInput)
            found.unreadableFolders.emplace_back (toFile (folder), juce::String (error.message()));
        return;
    }

    for (; listing != fs::directory_iterator(); listing.increment (error))
    {
        const auto path = listing->path();
        std::error_code statusError;
        const auto type = fs::status (path, statusError).type();

        if (type == fs::file_type::directory)
        {
            std::error_code canonicalError;
            const auto real = fs::canonical (path, canonicalError);

            // Without its real path a loop could not be told; such a folder is not walked.
            if (canonicalError)
            {
                found.unreadableFolders.emplace_back (toFile (path), juce::String (canonicalError.message()));
            }
            else if (ancestors.insert (real).second)
            {
                walk (path, false, ancestors, found);
                ancestors.erase (real);
            }
        }
        else if (type == fs::file_type::regular)
        {
            if (const auto file = qv_util::fileFromNativePath (path.native()))
                found.files.push_back (*file);
            else
                found.brokenNames.push_back (toFile (path));
        }
        else
        {
            found.notRegular.push_back (toFile (path));
        }
    }

    if (error)
        found.unreadableFolders.emplace_back (toFile (folder), juce::String (error.message()));
}

bool naturalOrder (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().compareNatural (b.getFullPathName(), false) < 0;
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
    return listInputs (input, output, exportNoise, exportRegions).plan;
}

CliOutputPlan::Listing CliOutputPlan::listInputs (const juce::File& input, const juce::File& output, bool exportNoise,
                                                  bool exportRegions)
{
    Listing listing;

    if (! input.isDirectory())
    {
        listing.plan.push_back (makeEntry (input, output, exportNoise, exportRegions));
        return listing;
    }

    const fs::path root (input.getFullPathName().toStdString());
    std::set<fs::path> ancestors;
    std::error_code error;
    ancestors.insert (fs::canonical (root, error));

    Found found;
    walk (root, true, ancestors, found);

    std::vector<CliPlanEntry> entries;

    for (const auto& file : found.files)
    {
        if (! isSupportedInputFile (file))
            continue;

        // Joined literally: a listed name that starts with '~' stays below the output folder.
        auto relative = file.getRelativePathFrom (input);
        if (const auto dot = relative.lastIndexOfChar ('.'); dot > relative.lastIndexOfChar ('/'))
            relative = relative.substring (0, dot);
        const auto mirrored = qv_util::literalChildFile (output, relative + ".wav");
        entries.push_back (makeEntry (file, mirrored, exportNoise, exportRegions));
    }

    // Refused one by one, so that the run says which and goes on with the others.
    for (const auto& shown : found.brokenNames)
        if (isSupportedInputFile (shown))
            entries.push_back ({ shown, {}, {}, {}, {}, true });

    for (const auto& [folder, reason] : found.unreadableFolders)
        entries.push_back ({ folder, {}, {}, {}, reason });

    // Linux lists a folder in no particular order; by path, every run goes the same way.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const CliPlanEntry& a, const CliPlanEntry& b) { return naturalOrder (a.input, b.input); });
    listing.plan = std::move (entries);

    for (const auto& file : found.notRegular)
        if (isSupportedInputFile (file))
            listing.notRegular.push_back (file);

    std::stable_sort (listing.notRegular.begin(), listing.notRegular.end(), naturalOrder);
    return listing;
}

bool CliOutputPlan::canWriteInto (const juce::File& folder)
{
    const auto probe = folder.getChildFile (".brisquel_write_check_" + qv_util::randomLetters (16));
    const int descriptor = ::open (probe.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (descriptor < 0)
        return false;

    ::close (descriptor);
    ::unlink (probe.getFullPathName().toRawUTF8());
    return true;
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

            // The writer's rename cannot replace a folder, and JUCE then removes an empty one.
            if (file->isDirectory())
                return "Error: Output would replace a folder: " + file->getFullPathName();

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

            if (! canWriteInto (folder))
            {
                console.printError ("Error: Output directory is not writable: " + folder.getFullPathName());
                return false;
            }
        }
    }

    return true;
}
