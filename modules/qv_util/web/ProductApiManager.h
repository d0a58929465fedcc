#pragma once

#include "HttpRequest.h"

#include <juce_data_structures/juce_data_structures.h>
#include <thread>

namespace qv_util
{
/** Base of the managers that ask the maker's web API whether there is something to show.

    The decision whether to check reads and changes the properties on the constructing
    thread (in memory); the file itself is written, and the request runs, on background
    threads, so that creating a manager waits neither for the disk nor for the network. The result is there once waitForCheck()
    returns true; until then the manager offers nothing. A null properties file disables
    everything.
*/
class ProductApiManager
{
public:
    explicit ProductApiManager (juce::PropertiesFile* properties);
    virtual ~ProductApiManager();

    virtual bool shouldShowPopup() = 0;
    virtual void setDontShowAgain() = 0;
    virtual void storeLatestUpdateTimestamp() = 0;
    virtual void fetchLatest() = 0;
    virtual bool shouldLatestUpdateBeChecked() = 0;

    /** When the file is set and a check is due, starts fetchLatest() in the background.
        Nothing is fetched while the web API address is empty. */
    void checkForUpdate();

    /** True when no check is running (any more) after at most timeoutMs. */
    bool waitForCheck (int timeoutMs);

    /** True when this manager started a request. */
    bool hasStartedCheck() const noexcept { return checkStarted; }

protected:
    /** Aborts a running request and waits for its thread. Every derived destructor calls
        it first, because the thread calls the derived fetchLatest(). */
    void stopCheck();

    [[nodiscard]] static juce::int64 nowMs();

    juce::PropertiesFile* properties = nullptr;
    RequestCanceller canceller;

private:
    std::thread fetchThread;
    juce::WaitableEvent checkDone { true };
    bool checkStarted = false;

    JUCE_DECLARE_NON_COPYABLE (ProductApiManager)
};

/** An address from the network, kept only when it is a secure web link (else empty). */
[[nodiscard]] juce::URL secureLinkOrEmpty (const juce::String& text);
} // namespace qv_util
