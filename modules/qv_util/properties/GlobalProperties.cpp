#include "GlobalProperties.h"

#include "../files/ProductFolders.h"
#include "../logging/Logger.h"
#include "SettingsFileCheck.h"

namespace qv_util
{
juce::PropertiesFile::Options GlobalProperties::getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "global";
    options.filenameSuffix = ".settings";
    options.folderName = "Quorvane";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

// The path is given explicitly: the framework's default location on Linux is not the
// maker folder the other deliverables use. The framework trusts the file's XML, so a damaged
// one is set aside first.
GlobalProperties::GlobalProperties()
    : juce::PropertiesFile (setAsideUnreadableSettingsFile (folders::getGlobalPropertiesFile(),
                                                            "GlobalProperties::GlobalProperties"),
                            getOptions())
{
    if (! isValidFile())
        logError ("GlobalProperties::GlobalProperties - Could not read " + getFile().getFullPathName()
                  + ", starting with no values");
}

GlobalProperties::~GlobalProperties() = default;
} // namespace qv_util
