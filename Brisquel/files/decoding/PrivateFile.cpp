#include "PrivateFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace private_file
{
bool createExclusive (const juce::File& file)
{
    // O_EXCL also refuses a symbolic link planted at the name, so nothing is written through it.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    ::close (fd);
    return true;
}

juce::File createTemporary (const juce::File& folder, const juce::String& prefix, const juce::String& extension)
{
    if (! folder.isDirectory() && ! folder.createDirectory())
        return {};

    auto& random = juce::Random::getSystemRandom();

    // A name is drawn again while it is taken; a handful of tries is plenty with 64 random bits.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = prefix + juce::String::toHexString (random.nextInt64()) + extension;
        const auto file = folder.getChildFile (name);

        if (createExclusive (file))
            return file;

        if (! file.exists())
            return {}; // not a name clash: the folder refuses new files
    }

    return {};
}
} // namespace private_file
