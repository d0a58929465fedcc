#include "MixpanelTracker.h"

#include "../events/Redaction.h"
#include "../transport/MixpanelTransport.h"

#include <mutex>
#include <qv_util/qv_util.h>

namespace qv_instrumentation
{
namespace
{
    // Plain mutexes: every event takes this one, and the framework's lock always enters
    // the kernel when contended.
    std::mutex& trackerLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::weak_ptr<MixpanelTracker>& currentTracker()
    {
        static std::weak_ptr<MixpanelTracker> tracker;
        return tracker;
    }

    std::shared_ptr<Client> acquireClient()
    {
        static juce::CriticalSection lock;
        static std::weak_ptr<Client> current;

        const juce::ScopedLock sl (lock);
        if (auto living = current.lock())
            return living;

        auto client = std::make_shared<Client> (std::make_unique<MixpanelTransport>(), ClientConfig {});
        current = client;
        return client;
    }

    // Error reports of the logger arrive here. Their text may name the user's files:
    // the service gets it without the paths.
    void forwardLoggedEvent (const juce::String& eventName, const juce::StringPairArray& properties)
    {
        juce::StringPairArray redacted (false);
        for (const auto& key : properties.getAllKeys())
            redacted.set (key, redactFilePaths (properties[key]));

        trackEvent (eventName, redacted);
    }

    // Counted under its own lock, so that a tracker dying while the next is made never
    // leaves the sink removed while a tracker lives.
    std::mutex sinkLock;
    int livingTrackers = 0;
} // namespace

std::shared_ptr<MixpanelTracker> MixpanelTracker::acquire()
{
    const std::lock_guard<std::mutex> sl (trackerLock());

    if (auto living = currentTracker().lock())
        return living;

    auto tracker = std::make_shared<MixpanelTracker> (acquireClient());
    currentTracker() = tracker;
    return tracker;
}

MixpanelTracker::MixpanelTracker (std::shared_ptr<Client> clientIn)
    : client (std::move (clientIn))
{
    const std::lock_guard<std::mutex> guard (sinkLock);
    if (livingTrackers++ == 0)
        qv_util::setAnalyticsEventSink (&forwardLoggedEvent);
}

MixpanelTracker::~MixpanelTracker()
{
    {
        const std::lock_guard<std::mutex> guard (sinkLock);
        if (--livingTrackers == 0)
            qv_util::setAnalyticsEventSink (nullptr);
    }

    // The client may stop its worker here; that happens outside every lock above.
    client.reset();
}

void trackEvent (const juce::String& eventName, const juce::StringPairArray& properties)
{
    std::shared_ptr<MixpanelTracker> tracker;
    {
        const std::lock_guard<std::mutex> sl (trackerLock());
        tracker = currentTracker().lock();
    }

    if (tracker == nullptr)
        return;

    Properties converted;
    const auto& keys = properties.getAllKeys();
    const auto& values = properties.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
        converted[keys[i]] = values[i];

    tracker->getClient().track (eventName, std::move (converted));
}
} // namespace qv_instrumentation
