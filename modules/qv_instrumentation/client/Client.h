#pragma once

#include "ClientConfig.h"
#include "Spool.h"
#include "../transport/ITransport.h"

#include <atomic>
#include <memory>

namespace qv_instrumentation
{
/** The analytics client: spools tracked events and sends them in batches from its worker
    thread "qv_instrumentation", with retries. One per process, shared through
    MixpanelTracker. track() may be called from any thread and only appends under a short
    lock; JSON and HTTP happen on the worker. */
class Client
{
public:
    Client (std::unique_ptr<ITransport> transport, ClientConfig config);
    ~Client();

    /** Records an event when collection is on: super properties, then the caller's. */
    void track (const juce::String& name, Properties properties);

    /** One worker step: consent, profile, one batch. */
    void tick();

    /** Self-tests: wakes the worker until `steps` more steps ran (true) or the time is up. */
    bool waitForTicks (int steps, int timeoutMs);

    int getRetryDelayMs() const noexcept { return retryDelayMs.load(); }
    int getStepCount() const noexcept { return stepCount.load(); }
    bool hasSentProfile() const noexcept { return profileSent.load(); }
    void resetRetryDelay() noexcept;
    void doubleRetryDelay() noexcept;

    Spool& getSpool() noexcept { return spool; }
    ITransport& getTransport() noexcept { return *transport; }
    const ClientConfig& getConfig() const noexcept { return config; }

    class Worker;

private:
    void finishStep();

    std::unique_ptr<ITransport> transport;
    const ClientConfig config;
    Spool spool;
    std::unique_ptr<Worker> worker;
    std::atomic<int> retryDelayMs;
    std::atomic<int> stepCount { 0 };
    std::atomic<bool> profileSent { false };
    std::atomic<bool> lastConsent;
    juce::WaitableEvent stepDone { true };
    juce::WaitableEvent wake;

    JUCE_DECLARE_NON_COPYABLE (Client)
};
} // namespace qv_instrumentation
