#include "FuzzReaders.h"

#include <Brisquel/cli/CliOutputPlan.h>
#include <Brisquel/files/batch/BatchInputFiles.h>
#include <Brisquel/files/batch/BatchOutputFile.h>
#include <Brisquel/files/import/StandaloneFileImporter.h>

#include <qv_util/files/NativePath.h>
#include <qv_util/text/CheckedParsing.h>
#include <qv_util/text/Utf8Text.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv_fuzz
{
namespace
{
    constexpr std::size_t maxEntries = 32;
    constexpr std::size_t maxNameBytes = 255; // NAME_MAX

    void fail (const char* what, const juce::File& file)
    {
        std::fprintf (stderr, "folder walk: %s: %s\n", what, file.getFullPathName().toRawUTF8());
        std::abort();
    }

    bool existsOnDisk (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    /** Every name a walk hands on either names the very file on disk, or is a shown name of
        one that is not UTF-8; and no output is ever named after a shown one. */
    void checkListedFile (const juce::File& file)
    {
        if (! qv_util::isValidUtf8 (qv_util::utf8Bytes (file.getFullPathName())))
            fail ("a listed path is not valid UTF-8", file);
        if (! existsOnDisk (file) && ! qv_util::isShownForBrokenName (file))
            fail ("a listed path names no file", file);
    }

    /** One entry a line, a path below the tree's root with '/' between folders (bytes, which
        need not be UTF-8); a line ending in '/' makes a folder, any other a small file. */
    void makeTree (const std::string& root, std::string_view text)
    {
        std::size_t made = 0;
        for (std::size_t start = 0; start <= text.size() && made < maxEntries;)
        {
            const auto end = std::min (text.find ('\n', start), text.size());
            const auto line = text.substr (start, end - start);
            start = end + 1;
            if (line.empty() || line.find ('\0') != std::string_view::npos)
                continue;

            std::string path = root;
            bool isFolder = line.back() == '/';
            for (std::size_t at = 0; at < line.size();)
            {
                const auto slash = std::min (line.find ('/', at), line.size());
                auto name = line.substr (at, slash - at).substr (0, maxNameBytes);
                const bool last = slash >= line.size() - (isFolder ? 1 : 0);
                at = slash + 1;
                if (name.empty() || name == "." || name == "..")
                    continue;
                path += "/";
                path += name;
                if (! last || isFolder)
                    ::mkdir (path.c_str(), 0700);
            }
            if (path != root && ! isFolder)
                if (const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); fd >= 0)
                    ::close (fd);
            ++made;
        }
    }
} // namespace

// A folder whose names are any bytes, walked as a folder run of the command line and the
// batch's added folders walk it, with the names each gives its outputs.
void readFolderWalk (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile ("walk");
    // By bytes: JUCE's own removal lists names it cannot give back.
    std::error_code error;
    std::filesystem::remove_all (root.getFullPathName().toStdString(), error);
    root.getChildFile ("in").createDirectory();
    const auto input = root.getChildFile ("in");
    const auto output = root.getChildFile ("out");
    makeTree (input.getFullPathName().toStdString(), std::string_view (reinterpret_cast<const char*> (data), size));

    for (const auto& entry : CliOutputPlan::listInputs (input, output, true, true).plan)
    {
        checkListedFile (entry.input);
        if (entry.brokenName || entry.folderError.isNotEmpty())
        {
            if (entry.output != juce::File() || entry.noise != juce::File() || entry.regions != juce::File())
                fail ("an output is named for a refused input", entry.input);
            continue;
        }
        for (const auto* file : { &entry.output, &entry.noise, &entry.regions })
            if (! file->isAChildOf (output) || ! qv_util::isValidUtf8 (qv_util::utf8Bytes (file->getFullPathName())))
                fail ("an output lies outside the output folder", *file);
    }

    batch::CollectLimits limits;
    limits.maxFiles = 100;
    const auto found = batch::collectInputFiles (
        { input.getFullPathName() },
        [] (const juce::File& file) { return StandaloneFileImporter::isSupportedAudioFile (file.getFullPathName()); }, {}, limits);
    for (const auto& file : found)
    {
        checkListedFile (file);
        if (qv_util::isShownForBrokenName (file))
            continue; // the runner refuses it before naming an output
        const auto named = batch::makeOutputFile (file, 0, {}, " Brisquel", {});
        if (named.getParentDirectory() != file.getParentDirectory())
            fail ("a batch output lies outside its input's folder", named);
    }
}
} // namespace qv_fuzz
