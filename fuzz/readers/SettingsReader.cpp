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

#include <qv_util/properties/GlobalProperties.h>
#include <qv_util/files/ProductFolders.h>

#include <juce_audio_devices/juce_audio_devices.h>

namespace qv_fuzz
{
// The maker's file shared by its products, read at start: the bytes are the whole file.
void readGlobalSettings (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    const auto file = qv_util::folders::getGlobalPropertiesFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    {
        qv_util::GlobalProperties properties;
        juce::ignoreUnused (properties.getValue ("product_first_open_timestamp_key"), properties.getIntValue ("dont_show_updates"),
                            properties.getXmlValue ("marketing_list"));
        properties.setNeedsToBeSaved (false);
    }
    file.getParentDirectory().deleteRecursively();
}

// The audio device set-up kept in the user settings file ("audioSetup"), as the standalone
// program hands it to its device manager at start.
void readAudioDeviceSettings (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("devices");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile ("Brisquel.settings");
    file.replaceWithData (data, size);
    {
        ApplicationSettings settings (file);
        const auto saved = settings.getPropertiesFile().getXmlValue ("audioSetup");
        juce::AudioDeviceManager devices;
        juce::ignoreUnused (devices.initialise (1, 2, saved.get(), true));
        devices.closeAudioDevice();
        settings.getPropertiesFile().setNeedsToBeSaved (false);
    }
    folder.deleteRecursively();
}
} // namespace qv_fuzz
