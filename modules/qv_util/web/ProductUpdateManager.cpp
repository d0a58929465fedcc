/*
 * Finds out whether the server offers a newer version with a usable download link and keeps the
 * answer for the popup. The constructor triggers the decision; when a check is due, the base
 * class's thread runs fetchLatest(), which stores the result under latestLock for the getters and
 * shouldShowPopup(). The check flag is shared by the process, but the answer belongs to the
 * manager that fetched it.
 */
#include "ProductUpdateManager.h"

#include "../logging/Logger.h"
#include "UpdateManager.h"
#include "WebApiSettings.h"

#include <atomic>

namespace qv_util
{
namespace
{
    std::atomic<bool>& versionCheckFlag()
    {
        static std::atomic<bool> flag { false };
        return flag;
    }
} // namespace

ProductUpdateManager::ProductUpdateManager (juce::PropertiesFile* settings, const juce::String& currentVersionIn,
                                            const juce::String& productIdIn)
    : ProductApiManager (settings), currentVersion (currentVersionIn), productId (productIdIn), settingsWrites (settings)
{
    checkForUpdate();
}

ProductUpdateManager::~ProductUpdateManager()
{
    // The thread writes to latest, so it must have ended before the members are destroyed.
    stopCheck();
}

LatestVersionInfo ProductUpdateManager::fetchLatestVersion (const juce::String& productIdIn, const juce::String& source,
                                                            RequestCanceller* canceller)
{
    LatestVersionInfo info;
    const auto base = getWebApiBaseUrl();

    if (base.isEmpty())
        return info;

    const auto json = UpdateManager::fetchJsonObjectFromUrl (juce::URL (base + "/latest-version/" + productIdIn + "?source=" + source),
                                                             canceller);
    if (! json.has_value())
        return info;

    info.latestVersion = json->getProperty ("latest_version").toString();
    info.downloadUrl = secureLinkOrEmpty (json->getProperty ("win_download_url").toString());

    // Variants are optional. One without a link, or with a link that is not https, is left out, so
    // the map never holds an empty address.
    if (auto* variants = json->getProperty ("variants").getDynamicObject())
    {
        for (const auto& entry : variants->getProperties())
        {
            if (auto* variant = entry.value.getDynamicObject())
            {
                const auto link = variant->getProperty ("win_download_url").toString();
                if (link.isNotEmpty())
                {
                    // Constructed in the map: copy-assigning a juce::URL copies its empty POST
                    // data with a null pointer, which is undefined behaviour.
                    const auto url = secureLinkOrEmpty (link);
                    if (! url.isEmpty())
                        info.variants.emplace (entry.name.toString(), url);
                }
            }
        }
    }

    return info;
}

juce::URL ProductUpdateManager::getDownloadUrl() const
{
    const std::lock_guard<std::mutex> guard (latestLock);
    return latest.downloadUrl;
}

std::map<juce::String, juce::URL> ProductUpdateManager::getVariantDownloadUrls() const
{
    const std::lock_guard<std::mutex> guard (latestLock);
    return latest.variants;
}

bool ProductUpdateManager::shouldShowPopup()
{
    const std::lock_guard<std::mutex> guard (latestLock);
    // A newer version without a usable link gives no popup, nor does a check still running,
    // because the address is empty until then. Asking takes nothing, so the answer can be
    // repeated.
    return ! latest.downloadUrl.isEmpty() && isVersionLower (currentVersion, latest.latestVersion);
}

void ProductUpdateManager::setDontShowAgain()
{
    if (properties == nullptr)
        return;

    settingsWrites.setValue (dontShowKey, true);
}

void ProductUpdateManager::storeLatestUpdateTimestamp()
{
    if (properties == nullptr)
        return;

    const auto now = nowMs();
    settingsWrites.setValue (timestampKey, juce::var (now));
    logDebug ("ProductUpdateManager::storeLatestUpdateTimestamp - Saved " + juce::String (timestampKey) + ": " + juce::String (now));
}

void ProductUpdateManager::fetchLatest()
{
    // Fetched before locking, so the getters do not wait for the network.
    auto fetched = fetchLatestVersion (productId, "product-popup", &canceller);
    const std::lock_guard<std::mutex> guard (latestLock);
    latest = std::move (fetched);
}

bool ProductUpdateManager::shouldLatestUpdateBeChecked()
{
    if (properties == nullptr || properties->containsKey (dontShowKey))
        return false;

    // Claims the one check of the process; the flag stays set even when the timestamp below
    // refuses it.
    bool expected = false;
    if (! versionCheckFlag().compare_exchange_strong (expected, true))
        return false;

    const auto now = nowMs();

    if (properties->containsKey (timestampKey))
    {
        // With a timestamp of 1000000000000, the check is due from 1000604800000 on.
        if (now < properties->getValue (timestampKey).getLargeIntValue() + checkIntervalMs)
        {
            logDebug ("ProductUpdateManager::shouldLatestUpdateBeChecked - No check: it's not at least one week after the last check.");
            return false;
        }

        // The timestamp is not renewed here: until storeLatestUpdateTimestamp() is called, each
        // new process finds the check due again.
        logDebug ("ProductUpdateManager::shouldLatestUpdateBeChecked - The product version should be checked");
        return true;
    }

    // The first run only starts the week and sends no request. The new value is in memory at once,
    // so the log line below can read it back before the file is written.
    storeLatestUpdateTimestamp();
    logDebug ("ProductUpdateManager::shouldLatestUpdateBeChecked - The version has never been checked before. New timestamp: "
              + properties->getValue (timestampKey));
    return false;
}

void ProductUpdateManager::resetProcessStateForTesting()
{
    versionCheckFlag().store (false);
}
} // namespace qv_util
