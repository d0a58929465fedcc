/*
 * Turns an input and an output path into a plan of entries, and checks such a plan against the
 * disk. listInputs makes one entry for a plain file, or walks a folder and merges its files,
 * broken names and unreadable subfolders into one sorted plan. findOutputCollision and
 * checkOutputDirectory then go through the output, noise and regions file of each entry and skip
 * the empty ones. The first only looks at paths while the second creates folders, so calling them
 * in that order leaves the disk untouched when a plan is refused. Apart from the extension list,
 * built on first use, no state is kept between calls.
 */
#include "CliOutputPlan.h"

#include "CliConsole.h"
#include "CliFolderWalk.h"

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
// JUCE's isDirectory tests one bit of the mode, which a socket has set too.
bool isFolder (const juce::File& file)
{
    // The error_code overload makes a missing or unreachable path count as no folder instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_directory (file.getFullPathName().toStdString(), error);
}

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
    // The extra files take the output's name without its extension: /out/take.wav gives
    // /out/take_noise.wav and /out/take_regions.json.
    const auto stem = output.getFileNameWithoutExtension();

    if (exportNoise)
        entry.noise = qv_util::literalSiblingFile (output, stem + "_noise.wav");

    if (exportRegions)
        entry.regions = qv_util::literalSiblingFile (output, stem + "_regions.json");

    return entry;
}

bool naturalOrder (const juce::File& a, const juce::File& b)
{
    // Digits compare as numbers, so take2 sorts before take10, and letter case is ignored.
    return a.getFullPathName().compareNatural (b.getFullPathName(), false) < 0;
}

/** The path with links and ".." resolved, as far as it exists. */
std::string resolvedPath (const juce::File& file)
{
    std::error_code error;
    // weakly_canonical also accepts a path whose end does not exist yet, as is usual for an
    // output. With /out linking to /data, /out/a.wav becomes /data/a.wav before that file is made.
    // On an error the path is compared as written.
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
    // The notRegular list is dropped here; a caller that has to report the files passed over needs
    // listInputs.
    return listInputs (input, output, exportNoise, exportRegions).plan;
}

CliOutputPlan::Listing CliOutputPlan::listInputs (const juce::File& input, const juce::File& output, bool exportNoise,
                                                  bool exportRegions, const std::function<bool()>& shouldStop)
{
    Listing listing;

    if (! isFolder (input))
    {
        // Whatever is not a folder lands here, a missing path included. Neither existence nor
        // extension is checked, and the output path is used exactly as given.
        listing.plan.push_back (makeEntry (input, output, exportNoise, exportRegions));
        return listing;
    }

    auto found = CliFolderWalk::walk (input, isSupportedInputFile, shouldStop);

    if (found.stopped)
    {
        // What was found so far is dropped, so the flag is what tells a stopped walk from a folder
        // without any matching files.
        listing.interrupted = true;
        return listing;
    }

    std::vector<CliPlanEntry> entries;

    for (const auto& file : found.files)
    {
        // Joined literally: a listed name that starts with '~' stays below the output folder.
        auto relative = file.getRelativePathFrom (input);
        // The dot counts only after the last slash, so a dot in a folder name is never cut:
        // sub.d/take.flac becomes sub.d/take and then sub.d/take.wav.
        if (const auto dot = relative.lastIndexOfChar ('.'); dot > relative.lastIndexOfChar ('/'))
            relative = relative.substring (0, dot);
        const auto mirrored = qv_util::literalChildFile (output, relative + ".wav");
        entries.push_back (makeEntry (file, mirrored, exportNoise, exportRegions));
    }

    // Refused one by one, so that the run says which and goes on with the others.
    for (const auto& shown : found.brokenNames)
        entries.push_back ({ shown, {}, {}, {}, {}, true });

    // These entries, like the broken names, have no output, noise or regions file, so both plan
    // checks pass over their outputs.
    for (const auto& [folder, reason] : found.unreadableFolders)
        entries.push_back ({ folder, {}, {}, {}, reason });

    // Linux lists a folder in no particular order; by path, every run goes the same way.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const CliPlanEntry& a, const CliPlanEntry& b) { return naturalOrder (a.input, b.input); });
    listing.plan = std::move (entries);

    listing.notRegular = std::move (found.notRegular);
    std::stable_sort (listing.notRegular.begin(), listing.notRegular.end(), naturalOrder);
    return listing;
}

bool CliOutputPlan::canWriteInto (const juce::File& folder)
{
    const auto probe = folder.getChildFile (".brisquel_write_check_" + qv_util::randomLetters (16));
    // O_EXCL makes the call fail when the name is already taken, so the probe never opens or
    // empties a file that was there before.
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
    // Opening the folder is enough to get the error; without the skip_permission_denied option a
    // refused permission is reported too.
    std::filesystem::directory_iterator listing (folder.getFullPathName().toStdString(), error);
    return error ? juce::String (error.message()) : juce::String();
}

juce::String CliOutputPlan::findOutputCollision (const std::vector<CliPlanEntry>& plan)
{
    std::set<std::string> inputs, outputs;

    // All inputs are gathered before any output is looked at, because the output of an early entry
    // may be the input of a later one.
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

            // This happens when the output folder is the input folder: x.wav would be mirrored
            // onto itself.
            if (inputs.count (path) != 0)
                return "Error: Output would overwrite an input file: " + file->getFullPathName();

            // insert reports false for a path already present. a.wav and a.flac in one folder both
            // map to a.wav; with noise wanted, song.wav also clashes with an input named
            // song_noise.wav.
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

            // An entry's files share a folder, and so do many entries; each folder is created and
            // probed once.
            if (! checked.insert (folder.getFullPathName()).second)
                continue;

            // createDirectory also makes missing parents and succeeds for a folder that exists.
            // Folders made before a later one fails are left in place.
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
