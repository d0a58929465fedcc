/*
 * Names the entries of the settings file and the values that readers fall back on when an entry is
 * missing. A default shares its name with its key, and a key without one leaves the fallback to
 * the caller. The key strings are what is written to disk and are matched by case, so changing one
 * makes values stored under the old spelling unreachable.
 */
#pragma once

/** The keys of the user settings file and the defaults their readers pass. */
namespace SettingsKeys
{
inline constexpr const char* windowWidth = "windowWidth";
inline constexpr const char* windowHeight = "windowHeight";
inline constexpr const char* inspectorWidth = "inspectorWidth";
inline constexpr const char* laneHeight = "laneHeight";
inline constexpr const char* helpBarVisible = "helpBarVisible";
inline constexpr const char* waveformViewBottomDb = "waveformViewBottomDb";
inline constexpr const char* waveformViewTopDb = "waveformViewTopDb";
inline constexpr const char* fixDescriptionPinned = "fixDescriptionPinned";
inline constexpr const char* lastTimelineFormatSelected = "lastTimelineFormatSelected";
inline constexpr const char* reduceMotion = "reduceMotion";
inline constexpr const char* tipsSeen = "tipsSeen";
inline constexpr const char* lastFollowPlayheadChoiceSelected = "lastFollowPlayheadChoiceSelected";
inline constexpr const char* cookieChoiceSelected = "cookieChoiceSelected";
inline constexpr const char* analysisCacheRetentionDays = "analysisCacheRetentionDays";
inline constexpr const char* cacheRetentionDays = "cacheRetentionDays";
inline constexpr const char* lastSelectedExportFolder = "lastSelectedExportFolder";
inline constexpr const char* lastSelectedImportFolder = "lastSelectedImportFolder";
// Also becomes the tag of the stored list element, so it has to be a valid XML name.
inline constexpr const char* recentFiles = "RECENT_FILES";
// Not a key of its own but the attribute that holds the path in each VALUE child of the recent
// files list.
inline constexpr const char* recentFilesAttribute = "filename";
inline constexpr const char* settingsPage = "settingsPage";
inline constexpr const char* batchOutputFolder = "batchOutputFolder";
inline constexpr const char* defaultPresetUpdateAnsweredRevision = "defaultPresetUpdateAnsweredRevision";
} // namespace SettingsKeys

namespace SettingsDefaults
{
inline constexpr int windowWidth = 1280;
inline constexpr int windowHeight = 780;
inline constexpr int inspectorWidth = 312;
inline constexpr int laneHeight = 44;
inline constexpr bool helpBarVisible = true;
// The default view spans 60 dB, from -60 at the bottom to 0 at the top.
inline constexpr double waveformViewBottomDb = -60.0;
inline constexpr double waveformViewTopDb = 0.0;
inline constexpr bool fixDescriptionPinned = false;
inline constexpr int lastTimelineFormatSelected = 1; // 1 seconds, 2 bars
inline constexpr bool reduceMotion = false;
inline constexpr bool lastFollowPlayheadChoiceSelected = false;
inline constexpr bool cookieChoiceSelected = false;
// A reader using getNonNegativeInt() sees 0 at the lowest, even when a negative number is stored.
inline constexpr int analysisCacheRetentionDays = 7;
inline constexpr int cacheRetentionDays = 60;
inline constexpr int defaultPresetUpdateAnsweredRevision = 0;
} // namespace SettingsDefaults
