#include "FuzzReaders.h"

#include <Brisquel/settings/ApplicationSettings.h>

namespace qv_fuzz
{
// The user settings file as it is read at start: the bytes are the whole file.
void readSettingsFile (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("settings");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile ("Brisquel.settings");
    file.replaceWithData (data, size);

    {
        ApplicationSettings settings (file);
        juce::ignoreUnused (settings.getValue ("lastFolder"), settings.getIntValue ("number", 0),
                            settings.getStringList ("path", "recentFiles"));
        settings.getPropertiesFile().setNeedsToBeSaved (false);
    }
    folder.deleteRecursively();
}
} // namespace qv_fuzz
