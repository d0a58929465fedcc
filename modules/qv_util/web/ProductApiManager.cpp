/*
 * Runs a derived manager's check on a background thread that can be cancelled. checkForUpdate()
 * lets the derived class decide on the calling thread, then starts fetchLatest(); stopCheck()
 * cancels and joins it. The event stays signalled while no check runs, so waitForCheck() then
 * returns at once.
 */
#include "ProductApiManager.h"

#include "../logging/Logger.h"
#include "WebApiSettings.h"
#include "WebLink.h"

namespace qv_util
{
ProductApiManager::ProductApiManager (juce::PropertiesFile* propertiesIn)
    : properties (propertiesIn)
{
    checkDone.signal();
}

ProductApiManager::~ProductApiManager()
{
    // A derived destructor has already stopped the thread; this is the safety net.
    jassert (! fetchThread.joinable());
    stopCheck();
}

void ProductApiManager::checkForUpdate()
{
    if (properties == nullptr || ! shouldLatestUpdateBeChecked())
        return;

    if (! isWebApiEnabled())
        return;

    // The old thread must be joined first, since assigning over a joinable std::thread terminates
    // the program. reset() then lifts the cancellation that stopCheck() leaves behind.
    stopCheck();
    canceller.reset();
    checkDone.reset();
    checkStarted = true;

    fetchThread = std::thread ([this]
    {
        fetchLatest();
        checkDone.signal();
    });
}

bool ProductApiManager::waitForCheck (int timeoutMs)
{
    return checkDone.wait (timeoutMs);
}

void ProductApiManager::stopCheck()
{
    canceller.cancel();

    if (fetchThread.joinable())
        fetchThread.join();

    checkDone.signal();
}

juce::int64 ProductApiManager::nowMs()
{
    return juce::Time::currentTimeMillis();
}

juce::URL secureLinkOrEmpty (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    const juce::URL link (text);
    if (isSecureWebLink (link))
        return link;

    logDebug ("ProductApiManager - ignored a link that is not an https address");
    return {};
}
} // namespace qv_util
