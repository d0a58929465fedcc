#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace bq_ui
{
struct ViewSettings;
}

namespace bq2::dialogs
{
/** The Local Cache page's view of the cache. An empty callback is a feature not offered. */
struct CacheSettingsModel
{
    std::function<long long()> getCacheSizeBytes;
    /** Starts clearing; `whenDone` runs on the message thread once the caches are gone. */
    std::function<void (std::function<void()> whenDone)> clearCache;
    std::function<int()> getAiResultsDays;
    std::function<void (int)> setAiResultsDays;
    std::function<int()> getProcessedAudioDays;
    std::function<void (int)> setProcessedAudioDays;
};

struct HelpState
{
    bool helpBarShown = true;
    /** Tips marked as seen, plus one for a hidden help bar. */
    int hiddenCount = 0;
    bool reduceMotion = false;
};

struct HelpSettingsModel
{
    std::function<HelpState()> getState;
    std::function<void (bool)> setHelpBarShown;
    std::function<void()> showAllTips;
    std::function<void (bool)> setReduceMotion;
};

/** What the open audio device offers and uses. */
struct AudioSettingsState
{
    juce::StringArray outputDevices;
    int outputIndex = -1;
    std::vector<int> sampleRates;
    int sampleRate = 0;
    std::vector<int> bufferSizes;
    int bufferSize = 0;
};

/** The setters answer the device's refusal text, empty when the setting was taken. */
struct AudioSettingsModel
{
    std::function<AudioSettingsState()> getState;
    std::function<juce::String (const juce::String&)> setOutputDevice;
    std::function<juce::String (int)> setSampleRate;
    std::function<juce::String (int)> setBufferSize;
};

/** Everything the settings dialog shows or changes. Without `audio` there is no Audio page. */
struct SettingsModel
{
    CacheSettingsModel cache;
    HelpSettingsModel help;
    std::optional<AudioSettingsModel> audio;
    std::function<juce::String()> getLastPage;
    std::function<void (const juce::String&)> setLastPage;
};

/** The last page, kept in the user setting "settingsPage". */
void bindLastPageToUserSettings (SettingsModel& model);

/** The user settings behind the Local Cache page, and clearing through the analysis model. */
CacheSettingsModel makeCacheSettingsModel();

/** The Help page over the editor's view settings; both functions must be set. */
HelpSettingsModel makeHelpSettingsModel (std::function<bq_ui::ViewSettings()> getViewSettings,
                                         std::function<void (const bq_ui::ViewSettings&)> setViewSettings);
HelpState helpStateFromViewSettings (const bq_ui::ViewSettings& settings);

/** Bytes of the files under the folder at any depth. Entries whose names begin with "." are
    left out, and symbolic links are neither counted nor followed, so a link cannot lead the
    walk in circles or outside the folder. A missing folder gives 0. */
long long folderSize (const juce::File& folder);
} // namespace bq2::dialogs
