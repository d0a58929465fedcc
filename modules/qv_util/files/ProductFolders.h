#pragma once

#include <juce_core/juce_core.h>

/** Where the product keeps its files. Every deliverable (standalone program, plug-in,
    inference worker) uses the same locations, so that the processes of one machine find
    each other's files. Nothing here creates a folder. */
namespace qv_util::folders
{
juce::File getUserApplicationData();      // ~/.config on Linux
juce::File getMakerFolder();              // user application data / "Quorvane"
juce::File getGlobalPropertiesFile();     // maker folder / "global.settings"
juce::File getApplicationDataFolder();    // maker folder / "Brisquel"
juce::File getUserSettingsFile();         // application data / "Brisquel.settings"
juce::File getConsentFlagFile();          // application data / "cookie_enabled.flag"
juce::File getLogFolder();                // application data / "logs"
juce::File getDeviceIdentityFolder();     // application data / "sentry"
juce::File getTemporaryFolder();          // application data / "temp"
juce::File getHandOffFolder();            // temporary folder / "ipc_cache"
juce::File getAnalysableCacheFolder();    // application data / "analysable_cache"
juce::File getTransferCacheFolder();      // application data / "transfer_mode_cache"
juce::File getProjectsFolder();           // user documents / "Brisquel Projects"
juce::File getPresetsFolder();            // user documents / "Quorvane" / "Brisquel Presets"
juce::File getDefaultPresetFile();        // presets folder / "Default.QV"
/** Where file dialogs start without a remembered folder: the desktop, or the home folder on
    systems that have no desktop folder (a dialog started on a missing folder shows its name
    as the file to open). */
juce::File getDialogStartFolder();

/** The program-data folder: a build setting (default: the build tree's artefacts folder). */
juce::File getProgramDataFolder();
juce::File getInferenceWorkerProgram();   // program data / "qv_inference_util"
juce::File getModelsFolder();             // program data / "models"
juce::File getVoiceIsolationModel();      // models / "593.ort"
juce::File getBandwidthExtensionModelFolder(); // models / "605"
juce::File getSoundEventModel();          // models / "482.onnx"
juce::File getPitchModel();               // models / "826.onnx"

/** True for a path from outside (a stored file, a host, the pipe, a drop) that may become a
    juce::File: a full path from the root. JUCE would take "~" and "~name" forms as absolute
    and expand them (or, for a name that is no user, keep them unexpanded, which its folder
    walks then never finish); such a path is refused, never expanded. */
[[nodiscard]] bool isFullPathFromOutside (const juce::String& path);

/** True when `file` is `folder` itself or lies below it, after resolving ".." and
    symbolic links. The one check for paths that arrive from outside. */
[[nodiscard]] bool isInside (const juce::File& file, const juce::File& folder);
/** True for a path longer than the system allows (PATH_MAX): no real file has it, and a
    stored one would only cost time, component by component, in any walk up its folders. */
[[nodiscard]] bool isLongerThanAnyRealPath (const juce::File& file);
} // namespace qv_util::folders

namespace qv_util::names
{
inline constexpr const char* analysisSubfolder = "analysis";
inline constexpr const char* overlapFilePrefix = "overlap_";
inline constexpr const char* exportedNameSuffix = "Brisquel Processed";
inline constexpr const char* sessionExtension = ".bqp";

/** The audio file extensions the product accepts, in this order. */
const juce::StringArray& getAcceptedAudioExtensions();
} // namespace qv_util::names
