#pragma once

#include "Client.h"

#include <memory>

namespace qv_instrumentation
{
/** Keeps the process's analytics client alive. Components that send events hold a
    std::shared_ptr<MixpanelTracker> for their lifetime; when the last one lets go, the
    client stops and writes what it has not sent to its spool file. While a tracker lives,
    the logger's error reports reach trackEvent too. */
class MixpanelTracker
{
public:
    /** The living tracker, or a new one whose client is the living client or a new one. */
    static std::shared_ptr<MixpanelTracker> acquire();

    explicit MixpanelTracker (std::shared_ptr<Client> client);
    ~MixpanelTracker();

    Client& getClient() noexcept { return *client; }

private:
    std::shared_ptr<Client> client;

    JUCE_DECLARE_NON_COPYABLE (MixpanelTracker)
};

/** Records one analytics event with string properties. Any thread; does nothing while no
    tracker lives or collection is off. */
void trackEvent (const juce::String& eventName, const juce::StringPairArray& properties);
} // namespace qv_instrumentation
