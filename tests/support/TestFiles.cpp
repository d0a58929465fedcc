#include "TestFiles.h"

#include <sys/fsuid.h>
#include <unistd.h>

namespace qv_test
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes, size_t count)
{
    // Zero bytes would delete the file rather than empty it.
    const auto size = juce::jmin (count, bytes.getSize());
    const bool written = size == 0 ? file.deleteFile() && file.create().wasOk() : file.replaceWithData (bytes.getData(), size);
    return written ? file : juce::File();
}

juce::String namesBelow (const juce::File& folder, bool recursive)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, recursive, "*",
                                                juce::File::FollowSymlinks::no))
        names.add (f.getRelativePathFrom (folder));
    names.sort (true);
    return names.joinIntoString ("|");
}

namespace
{
constexpr unsigned int nobody = 65534;
}

ScopedUnprivilegedFileAccess::ScopedUnprivilegedFileAccess()
{
    if (::geteuid() != 0)
        return;

    // The group first: a thread that is no longer root may not change it any more.
    ::setfsgid (nobody);
    ::setfsuid (nobody);
    changed = true;
}

ScopedUnprivilegedFileAccess::~ScopedUnprivilegedFileAccess()
{
    if (! changed)
        return;

    ::setfsuid (0);
    ::setfsgid (0);
}
} // namespace qv_test
