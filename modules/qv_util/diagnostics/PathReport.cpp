/*
 * Collects facts about a path into a tree of reports, then renders that tree as indented text.
 * Building recurses through folders, carrying a set of the real paths now open above the current
 * one, which keeps linked folders from looping. Rendering uses the stored facts, but for the top
 * entry it also asks the file system again about free space and parent folders, so those lines
 * reflect the moment of printing.
 */
#include "PathReport.h"

#include <juce_cryptography/juce_cryptography.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>

namespace qv_util
{
namespace
{
    // Resolves links so that one folder reached by two routes gives one key; if that fails, the
    // unresolved path serves as the key.
    std::string canonicalPath (const juce::File& f)
    {
        const auto path = f.getFullPathName().toStdString();
        char resolved[PATH_MAX];
        return ::realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : path;
    }

    juce::String readFirstBytes (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return {};

        // Unsigned, so that a byte of 0xff prints as "ff" and not as a sign-extended "ffffffff". A
        // byte of 10 is padded to "0a".
        unsigned char bytes[32];
        const auto numRead = in.read (bytes, (int) sizeof (bytes));
        juce::StringArray pairs;
        for (int i = 0; i < numRead; ++i)
            pairs.add (juce::String::toHexString ((int) bytes[i]).paddedLeft ('0', 2));
        return pairs.joinIntoString (" ");
    }

    // `chain` holds the real folders being described above this one: a link that leads
    // back into one of them is reported without contents instead of recursing forever.
    PathReport buildReport (const juce::File& file, std::set<std::string>& chain)
    {
        PathReport report;
        report.path = file.getFullPathName();
        report.exists = file.exists();
        report.isDirectory = file.isDirectory();
        report.readable = file.hasReadAccess();
        report.writable = file.hasWriteAccess();

        if (report.exists && report.isDirectory)
        {
            // Replaces the default of -1, which would otherwise put the sum of the children off by
            // one.
            report.size = 0;
            const auto key = canonicalPath (file);
            // A folder already in the chain keeps null children and size 0, whereas an empty
            // folder gets an empty list.
            if (chain.insert (key).second)
            {
                report.children = std::make_unique<std::vector<PathReport>>();
                for (const auto& child : file.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                              juce::File::FollowSymlinks::yes))
                {
                    report.children->push_back (buildReport (child, chain));
                    // An entry without a size counts as 0: children of 100, -1 and 50 give 150.
                    report.size += juce::jmax ((juce::int64) 0, report.children->back().size);
                }
                // Removed on the way out, so only ancestors block a folder: two sibling links to
                // the same place are both described in full.
                chain.erase (key);
            }
        }
        else if (report.exists)
        {
            report.size = file.getSize();
            // Hashing reads the whole file, so a report on a large folder can take long.
            report.sha256 = juce::SHA256 (file).toHexString();
            report.firstBytes = readFirstBytes (file);
        }

        return report;
    }

    juce::String yesNo (bool b) { return b ? "yes" : "no"; }
} // namespace

// The children are held by a unique_ptr, so a copy must clone them; copying the vector comes back
// here for each child and so clones the whole subtree.
PathReport::PathReport (const PathReport& other)
    : path (other.path), size (other.size), sha256 (other.sha256), firstBytes (other.firstBytes),
      exists (other.exists), isDirectory (other.isDirectory), readable (other.readable), writable (other.writable),
      children (other.children != nullptr ? std::make_unique<std::vector<PathReport>> (*other.children) : nullptr)
{
}

PathReport& PathReport::operator= (const PathReport& other)
{
    // The full copy is made before the old children are released, so assigning a report from one
    // of its own children works.
    if (this != &other)
        *this = PathReport (other);
    return *this;
}

PathReport PathReport::build (const juce::File& file)
{
    std::set<std::string> chain;
    return buildReport (file, chain);
}

juce::String PathReport::toString (int depth) const
{
    const auto indent = juce::String::repeatedString ("  ", depth);
    juce::String text;
    const auto line = [&] (const juce::String& s) { text << indent << s << "\n"; };

    const juce::File file (path);
    line ("Absolute path: " + path);
    line ("Exists: " + yesNo (exists));
    line ("Read access: " + yesNo (readable));
    line ("Write access: " + yesNo (writable));

    if (depth == 0)
    {
        // Integer division by 1024 * 1024 * 1024 rounds down, so less than one such unit shows as
        // 0.
        line ("Disk space: " + juce::String (file.getBytesFreeOnVolume() / 1073741824) + " GB free");

        if (! exists)
        {
            auto parent = file.getParentDirectory();
            // Climbs to the nearest folder that exists: for /a/b/c.txt with only /a present, it
            // stops at /a. The root is its own parent in JUCE, which ends the loop.
            while (! parent.isDirectory() && parent.getParentDirectory() != parent)
                parent = parent.getParentDirectory();

            if (parent.isDirectory())
            {
                line ("Last existing parent: " + parent.getFullPathName());
                line ("Parent write access: " + yesNo (parent.hasWriteAccess()));
            }
        }

        // Looks for a plain file standing where a folder is needed, from the nearest parent up to
        // the root, and reports the first one found.
        for (auto f = file.getParentDirectory();; f = f.getParentDirectory())
        {
            if (f.existsAsFile())
            {
                line ("Path issue: Path component is a file, not a directory: " + f.getFullPathName());
                break;
            }
            if (f.getParentDirectory() == f)
                break;
        }
    }

    if (exists)
    {
        line (juce::String ("Type: ") + (isDirectory ? "directory" : "file"));
        line ("Size: " + juce::String (size) + " bytes");
    }

    if (isDirectory && children != nullptr && ! children->empty())
    {
        line ("Contents (" + juce::String ((int) children->size()) + " items):");
        // Each child indents its own lines, so its text is appended directly and not through
        // `line`.
        for (const auto& child : *children)
            text << child.toString (depth + 1);
    }
    else if (exists && ! isDirectory)
    {
        line ("SHA-256: " + sha256);
        line ("First 32 bytes (hex): " + firstBytes);
    }

    return text;
}
} // namespace qv_util
