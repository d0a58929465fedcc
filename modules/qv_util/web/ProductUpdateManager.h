#pragma once

#include "ProductApiManager.h"
#include "SettingsWriteBeside.h"

#include <map>
#include <mutex>

namespace qv_util
{
struct LatestVersionInfo
{
    juce::String latestVersion { "0.0.0" };   // "0.0.0" when nothing could be fetched
    juce::URL downloadUrl;                    // empty when absent, not https, or nothing was fetched
    std::map<juce::String, juce::URL> variants;
};

/** Asks the web API, at most once a week and once per process, whether a newer version of
    the product exists. Works on the user settings file, which it writes beside the caller. */
class ProductUpdateManager : public ProductApiManager
{
public:
    ProductUpdateManager (juce::PropertiesFile* settings, const juce::String& currentVersion, const juce::String& productId);
    ~ProductUpdateManager() override;

    /** GETs base + "/latest-version/" + productId + "?source=" + source. Blocking. */
    static LatestVersionInfo fetchLatestVersion (const juce::String& productId, const juce::String& source,
                                                 RequestCanceller* canceller = nullptr);

    juce::URL getDownloadUrl() const;
    std::map<juce::String, juce::URL> getVariantDownloadUrls() const;

    bool shouldShowPopup() override;
    void setDontShowAgain() override;
    void storeLatestUpdateTimestamp() override;
    void fetchLatest() override;
    bool shouldLatestUpdateBeChecked() override;

    /** Lets the next manager of the process decide on a check again (self-tests). */
    static void resetProcessStateForTesting();
    /** Waits until the settings this manager changed are on the disk. */
    void waitUntilSettingsWritten() { settingsWrites.waitUntilWritten(); }

    static constexpr const char* dontShowKey = "dont_show_updates";
    static constexpr const char* timestampKey = "latest_version_timestamp";
    static constexpr juce::int64 checkIntervalMs = 604800000; // one week

private:
    const juce::String currentVersion, productId;
    mutable std::mutex latestLock;   // written by the check thread, read by the editor
    LatestVersionInfo latest;
    SettingsWriteBeside settingsWrites;
};
} // namespace qv_util
