#include "DefaultPresetUpdate.h"

#include "PresetFileText.h"

#include <Brisquel/settings/SettingsKeys.h>

#include <qv_util/qv_util.h>

namespace
{
const juce::Identifier factoryDefaultsRevisionId ("FactoryDefaultsRevision");

/** The preset's tree; invalid when the file cannot be read, is no regular file or too
    large, or its text is not a tree. */
juce::ValueTree readPresetTree (const juce::File& presetFile)
{
    juce::String fault;
    return preset_file_text::readPresetTree (presetFile, fault);
}
} // namespace

void setFactoryDefaultsRevision (juce::ValueTree& tree)
{
    if (tree.isValid())
        tree.setProperty (factoryDefaultsRevisionId, currentFactoryDefaultsRevision, nullptr);
}

int readFactoryDefaultsRevision (const juce::File& presetFile)
{
    if (! presetFile.existsAsFile())
        return 0;
    const auto tree = readPresetTree (presetFile);
    return tree.isValid() ? static_cast<int> (tree.getProperty (factoryDefaultsRevisionId, 0)) : 0;
}

bool shouldOfferDefaultPresetUpdate (const juce::File& defaultPresetFile, juce::PropertiesFile& settings)
{
    // A named pipe in its place is no preset to update (and copying it would never end).
    if (! qv_util::checkRegularFile (defaultPresetFile).isRegular())
        return false;

    if (settings.getIntValue (SettingsKeys::defaultPresetUpdateAnsweredRevision,
                              SettingsDefaults::defaultPresetUpdateAnsweredRevision)
        >= currentFactoryDefaultsRevision)
        return false;

    const auto tree = readPresetTree (defaultPresetFile);
    if (! tree.isValid())
        return true;

    return static_cast<int> (tree.getProperty (factoryDefaultsRevisionId, 0)) < currentFactoryDefaultsRevision;
}

bool markDefaultPresetUpdateAnswered (juce::PropertiesFile& settings)
{
    settings.setValue (SettingsKeys::defaultPresetUpdateAnsweredRevision, currentFactoryDefaultsRevision);
    return settings.saveIfNeeded();
}

juce::File default_preset_update (const juce::File& defaultPresetFile, juce::ValueTree factoryDefaults)
{
    if (! qv_util::checkRegularFile (defaultPresetFile).isRegular() || ! factoryDefaults.isValid())
        return {};

    const auto keepFile = defaultPresetFile
                              .getSiblingFile ("Default (old)" + defaultPresetFile.getFileExtension())
                              .getNonexistentSibling (true);
    if (! defaultPresetFile.copyFileTo (keepFile))
    {
        qv_util::logWarning ("default_preset_update - could not keep the default preset as "
                             + keepFile.getFullPathName());
        keepFile.deleteFile(); // a partial copy is no keep file
        return {};
    }

    setFactoryDefaultsRevision (factoryDefaults);
    const auto text = factoryDefaults.toXmlString();

    const auto result = qv_util::replaceFileWithTemporary (defaultPresetFile, [&text] (juce::OutputStream& stream) {
        return stream.writeString (text);
    });

    if (result == qv_util::FileReplaceResult::openFailed || result == qv_util::FileReplaceResult::writeFailed)
    {
        keepFile.deleteFile();
        return {};
    }

    if (result == qv_util::FileReplaceResult::renameFailed)
    {
        qv_util::logWarning ("default_preset_update - could not write the factory defaults to "
                             + defaultPresetFile.getFullPathName());

        // The rename leaves the default preset as it was; should it be gone all the same, the
        // keep file goes back in its place, and stays where it is if even that fails.
        if (defaultPresetFile.existsAsFile())
            keepFile.deleteFile();
        else
            keepFile.moveFileTo (defaultPresetFile);
        return {};
    }

    qv_util::logInfo ("default_preset_update - replaced the default preset, the old one is kept as "
                      + keepFile.getFileName());
    return keepFile;
}
