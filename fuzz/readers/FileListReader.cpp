#include "FuzzReaders.h"

#include <Brisquel/files/batch/BatchInputFiles.h>
#include <Brisquel/files/import/StandaloneFileImporter.h>

#include <qv_util/text/Utf8Text.h>

namespace qv_fuzz
{
namespace
{
/** A small tree of files and folders, with a link that leads back up, for the paths to name. */
juce::File prepareTree()
{
    const auto tree = juce::File::getCurrentWorkingDirectory().getChildFile ("tree");
    if (! tree.isDirectory())
    {
        for (const auto* name : { "a/take 1.wav", "a/take 10.wav", "a/take 2.WAV", "a/b/c/deep.flac", "a/.hidden.wav", "notes.txt" })
        {
            const auto file = tree.getChildFile (name);
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("x");
        }
        tree.getChildFile ("a/b/c/up").createSymbolicLink (tree.getChildFile ("a"), true);
    }
    return tree;
}
} // namespace

// The paths a user drops on or chooses in the batch dialog, one a line: each names something
// inside the fixture's tree (paths that climb out of it are left out), and the walk expands
// them as the dialog does.
void readFileList (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    const auto tree = prepareTree();
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    juce::StringArray paths;
    for (std::size_t start = 0; start <= text.size();)
    {
        const auto end = std::min (text.find ('\n', start), text.size());
        const auto line = text.substr (start, end - start);
        start = end + 1;
        if (line.find ("..") != std::string_view::npos)
            continue;
        if (const auto path = qv_util::stringFromUtf8 (line))
            paths.add (tree.getFullPathName() + "/" + *path);
    }

    batch::CollectLimits limits;
    limits.maxFiles = 100;
    juce::ignoreUnused (batch::collectInputFiles (
        paths, [] (const juce::File& file) { return StandaloneFileImporter::isSupportedAudioFile (file.getFullPathName()); }, {},
        limits));
}
} // namespace qv_fuzz
