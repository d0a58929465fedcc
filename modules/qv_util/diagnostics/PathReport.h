#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace qv_util
{
/** A recursive description of a file or folder, logged when writing a file fails:
    existence, access rights, size, SHA-256 and first bytes of files, and for the top
    entry the free disk space, the last existing parent and a parent that is a file.
    Building one never fails; it runs on the thread that needs it.
*/
struct PathReport
{
    juce::String path;
    juce::int64 size = -1;      // a folder's size is the sum of its children's
    juce::String sha256;        // lower-case hexadecimal; empty for folders
    juce::String firstBytes;    // up to 32 bytes as hexadecimal pairs separated by blanks
    bool exists = false;
    bool isDirectory = false;
    bool readable = false;
    bool writable = false;
    std::unique_ptr<std::vector<PathReport>> children;

    PathReport() = default;
    PathReport (const PathReport& other);
    PathReport& operator= (const PathReport& other);
    PathReport (PathReport&&) noexcept = default;
    PathReport& operator= (PathReport&&) noexcept = default;

    static PathReport build (const juce::File& file);

    /** One line per item, each indented by depth times two blanks. depth 0 is the top. */
    juce::String toString (int depth = 0) const;
};
} // namespace qv_util
