#include "ProductFolders.h"

#include "../text/Utf8Text.h"

#include <climits>
#include <cstring>
#include <cstdlib>

#ifndef QV_PROGRAM_DATA_DIR
 #error "QV_PROGRAM_DATA_DIR must be defined by the build"
#endif

namespace qv_util::folders
{
juce::File getUserApplicationData() { return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory); }
juce::File getMakerFolder() { return getUserApplicationData().getChildFile ("Quorvane"); }
juce::File getGlobalPropertiesFile() { return getMakerFolder().getChildFile ("global.settings"); }
juce::File getApplicationDataFolder() { return getMakerFolder().getChildFile ("Brisquel"); }
juce::File getUserSettingsFile() { return getApplicationDataFolder().getChildFile ("Brisquel.settings"); }
juce::File getConsentFlagFile() { return getApplicationDataFolder().getChildFile ("cookie_enabled.flag"); }
juce::File getLogFolder() { return getApplicationDataFolder().getChildFile ("logs"); }
juce::File getDeviceIdentityFolder() { return getApplicationDataFolder().getChildFile ("sentry"); }
juce::File getTemporaryFolder() { return getApplicationDataFolder().getChildFile ("temp"); }
juce::File getHandOffFolder() { return getTemporaryFolder().getChildFile ("ipc_cache"); }
juce::File getAnalysableCacheFolder() { return getApplicationDataFolder().getChildFile ("analysable_cache"); }
juce::File getTransferCacheFolder() { return getApplicationDataFolder().getChildFile ("transfer_mode_cache"); }
juce::File getProjectsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Brisquel Projects"); }
juce::File getPresetsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quorvane").getChildFile ("Brisquel Presets"); }
juce::File getDefaultPresetFile() { return getPresetsFolder().getChildFile ("Default.QV"); }

juce::File getDialogStartFolder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File getProgramDataFolder() { return juce::File (QV_PROGRAM_DATA_DIR); }
juce::File getInferenceWorkerProgram() { return getProgramDataFolder().getChildFile ("qv_inference_util"); }
juce::File getModelsFolder() { return getProgramDataFolder().getChildFile ("models"); }
juce::File getVoiceIsolationModel() { return getModelsFolder().getChildFile ("593.ort"); }
juce::File getBandwidthExtensionModelFolder() { return getModelsFolder().getChildFile ("605"); }
juce::File getSoundEventModel() { return getModelsFolder().getChildFile ("482.onnx"); }
juce::File getPitchModel() { return getModelsFolder().getChildFile ("826.onnx"); }

bool isLongerThanAnyRealPath (const juce::File& file)
{
    return file.getFullPathName().getNumBytesAsUTF8() >= PATH_MAX;
}

bool isFullPathFromOutside (const juce::String& path)
{
    return path.startsWithChar ('/');
}

bool isInside (const juce::File& file, const juce::File& folder)
{
    if (file == juce::File() || folder == juce::File())
        return false;

    // A "~name" path is kept unexpanded by juce::File: it has no root to walk up to.
    if (! isFullPathFromOutside (file.getFullPathName()) || ! isFullPathFromOutside (folder.getFullPathName()))
        return false;

    if (isLongerThanAnyRealPath (file))
        return false;

    // Every link on the way is resolved, not only the last component: a linked folder in
    // the middle of a path must not lead out of the folder. A path that does not exist yet
    // is judged by its deepest existing ancestor plus the rest of the path (juce::File has
    // already removed "..").
    const auto resolve = [] (const juce::File& f)
    {
        auto existing = juce::File (f.getFullPathName());
        juce::StringArray rest;
        while (! existing.exists() && existing.getParentDirectory() != existing)
        {
            rest.insert (0, existing.getFileName());
            existing = existing.getParentDirectory();
        }

        char resolved[PATH_MAX];
        auto result = ::realpath (existing.getFullPathName().toRawUTF8(), resolved) != nullptr
                          ? juce::File (stringFromUtf8Replacing (resolved, std::strlen (resolved)))
                          : existing;
        for (const auto& part : rest)
            result = result.getChildFile (part);
        return result;
    };

    const auto candidate = resolve (file);
    const auto root = resolve (folder);

    for (auto f = candidate; ; f = f.getParentDirectory())
    {
        if (f == root)
            return true;
        if (f.getParentDirectory() == f)
            return false;
    }
}
} // namespace qv_util::folders

namespace qv_util::names
{
const juce::StringArray& getAcceptedAudioExtensions()
{
    static const juce::StringArray extensions { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".m4a", ".mp3", ".mp4" };
    return extensions;
}
} // namespace qv_util::names
