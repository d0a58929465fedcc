#include "TestFiles.h"

namespace qv_test
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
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
} // namespace qv_test
