/*
 * Moves tracked events from a spool to the transport, one batch per step. Callers only enqueue and
 * wake the worker, which repeats tick() and waits in between; without a worker, tick() is called
 * from outside. Each step checks consent before it sends, and its outcome decides whether the
 * batch is dropped or requeued and how long the next wait may be.
 */
#include "Client.h"

#include "../consent/Consent.h"
#include "../consent/Identity.h"
#include "../events/SuperProperties.h"

#include <qv_util/qv_util.h>

namespace qv_instrumentation
{
class Client::Worker : public juce::Thread
{
public:
    explicit Worker (Client& c) : juce::Thread ("qv_instrumentation"), client (c) {}

    void run() override
    {
        // Must precede the first tick: a completed batch rewrites or deletes the spool file, which
        // would lose events not yet read from it.
        if (const auto n = client.spool.restore(); n > 0)
            qv_util::logInfo ("Instrumentation: restored " + juce::String (n) + " unsent event(s)");

        while (! threadShouldExit())
        {
            client.tick();

            if (threadShouldExit())
                break;

            // With 100 events pending and batches of 20, this wait falls between the sends. A wake
            // signal ends either wait early.
            const auto idle = client.spool.getPendingCount() == 0;
            client.wake.wait (idle ? client.config.idleWaitMs : client.retryDelayMs.load());
        }

        client.spool.persist();
    }

private:
    Client& client;
};

Client::Client (std::unique_ptr<ITransport> transportIn, ClientConfig configIn)
    : transport (std::move (transportIn)),
      config (std::move (configIn)),
      spool (config.spoolFile == juce::File() ? getDefaultSpoolFile() : config.spoolFile, config.capacity),
      retryDelayMs (config.initialRetryDelayMs),
      lastConsent (isEnabled())
{
    jassert (transport != nullptr);

    // Started last, when the members the worker uses are initialised.
    if (config.startWorker)
    {
        worker = std::make_unique<Worker> (*this);
        worker->startThread (juce::Thread::Priority::background);
    }
}

Client::~Client()
{
    if (worker != nullptr)
    {
        worker->signalThreadShouldExit();
        // A request on a dead network could outlast the shutdown wait; the worker would be
        // killed mid-request and the events tracked since its last write lost.
        transport->cancelRunningRequest();
        wake.signal();
        worker->stopThread (2000);
        worker.reset();
    }
    else
    {
        spool.persist();
    }
}

void Client::track (const juce::String& name, Properties properties)
{
    if (! isEnabled())
        return;

    auto all = buildSuperProperties();
    for (auto& [key, value] : properties)
        all[key] = std::move (value);

    // Set after the merge, so it overrides a caller's key of that name. The count is a running
    // total, not reset here.
    if (const auto dropped = spool.getDroppedCount(); dropped > 0)
        all["events_dropped"] = static_cast<double> (dropped);

    spool.enqueue (Event::create (name, std::move (all)));
    wake.signal();
}

void Client::tick()
{
    bool enabled;
    {
        const juce::ScopedLock sl (getConsentLock());
        refreshConsent();
        enabled = isEnabled();
    }

    // The exchange exposes the change from on to off, so the spool is discarded once per
    // withdrawal.
    const auto wasEnabled = lastConsent.exchange (enabled);

    if (wasEnabled && ! enabled)
    {
        spool.discardAll();
        qv_util::logInfo ("Instrumentation: consent was withdrawn, discarded all pending events");
        finishStep();
        return;
    }

    if (! enabled)
    {
        finishStep();
        return;
    }

    if (! profileSent.exchange (true))
        transport->engage (getDistinctId(), buildDeviceProperties());

    const auto batch = spool.takeBatch (config.batchSize);
    if (! batch.empty())
    {
        const auto result = transport->track (batch, getDistinctId());

        if (result == SendResult::retryLater)
        {
            spool.requeueBatch();
            spool.persist();
            doubleRetryDelay();
        }
        else
        {
            spool.completeBatch();
            resetRetryDelay();
        }
    }

    finishStep();
}

void Client::finishStep()
{
    ++stepCount;
    stepDone.signal();
}

bool Client::waitForTicks (int steps, int timeoutMs)
{
    // A step already running at the call counts towards the target.
    const auto target = stepCount.load() + steps;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (stepCount.load() < target)
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        stepDone.reset();
        wake.signal();
        stepDone.wait (20);
    }

    return true;
}

void Client::resetRetryDelay() noexcept
{
    retryDelayMs.store (config.initialRetryDelayMs);
}

void Client::doubleRetryDelay() noexcept
{
    // Doubled in 64 bits so that it cannot overflow before the cap. From 1000 with a cap of
    // 300000, the ninth doubling in a row reaches the cap.
    const auto doubled = (juce::int64) retryDelayMs.load() * 2;
    retryDelayMs.store ((int) juce::jmin ((juce::int64) config.maxRetryDelayMs, doubled));
}
} // namespace qv_instrumentation
