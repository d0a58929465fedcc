/*
 * Turns path bytes from a folder listing into juce::File objects, strictly for files to be used
 * and with replacement characters for display, and joins names to folders as plain text, without
 * getChildFile.
 */
#include "NativePath.h"

#include "../text/Utf8Text.h"

#include <sys/stat.h>

namespace qv_util
{
std::optional<juce::File> fileFromNativePath (std::string_view bytes)
{
    if (bytes.empty() || bytes.front() != '/')
        return std::nullopt;
    if (auto text = stringFromUtf8 (bytes))
        return juce::File (*text);
    return std::nullopt;
}

juce::File shownFileForNativePath (std::string_view bytes)
{
    if (bytes.empty() || bytes.front() != '/')
        return {};
    return juce::File (stringFromUtf8Replacing (bytes));
}

juce::File literalChildFile (const juce::File& folder, const juce::String& relative)
{
    if (relative.isEmpty())
        return folder;
    const auto base = folder.getFullPathName();
    // A base that already ends with '/' is the root: "/" and "a.wav" give "/a.wav", not "//a.wav".
    return juce::File (base.endsWithChar ('/') ? base + relative : base + "/" + relative);
}

juce::File literalSiblingFile (const juce::File& file, const juce::String& name)
{
    return literalChildFile (file.getParentDirectory(), name);
}

bool isShownForBrokenName (const juce::File& file)
{
    static const juce::juce_wchar replacement = 0xfffd;
    if (! file.getFullPathName().containsChar (replacement))
        return false;
    struct stat info {};
    // lstat sees a dangling link as an existing entry, where stat would report it missing.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0;
}
} // namespace qv_util
