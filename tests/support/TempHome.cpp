#include "TempHome.h"

#include <cstdlib>

namespace qv_test
{
static juce::File makeUniqueTempFolder (const juce::String& prefix)
{
    auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = base.getNonexistentChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false);
    folder.createDirectory();
    return folder;
}

ScopedTempHome::ScopedTempHome (AtEnd end)
    : folder (makeUniqueTempFolder ("qv_home_")), atEnd (end)
{
    if (const auto* old = std::getenv ("HOME"))
        previousHome = old;
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);

    // The system's temporary folder is shared with every other program: temporary files the
    // code under test makes go to this home's own, so a test sees only its own.
    if (const auto* old = std::getenv ("TMPDIR"))
        previousTemp = old;
    const auto temp = folder.getChildFile ("tmp");
    temp.createDirectory();
    setenv ("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);
}

ScopedTempHome::~ScopedTempHome()
{
    if (atEnd == AtEnd::restoreEnvironment)
    {
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        if (previousTemp.has_value())
            setenv ("TMPDIR", previousTemp->toRawUTF8(), 1);
        else
            unsetenv ("TMPDIR");
    }
    folder.deleteRecursively();
}

ScopedTempFolder::ScopedTempFolder()
    : folder (makeUniqueTempFolder ("qv_tmp_"))
{
}

ScopedTempFolder::~ScopedTempFolder()
{
    folder.deleteRecursively();
}
} // namespace qv_test
