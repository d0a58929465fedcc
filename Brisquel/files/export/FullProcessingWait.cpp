/*
 * Holds an export back by polling its analysables. start() fills the list, stillWaiting() thins it
 * on each 100 ms tick, and once it is empty finish() hands over the names of those given up on.
 * With nothing to wait for, the callback runs inside start(), before it returns.
 */
#include "FullProcessingWait.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisPending.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_util/qv_util.h>

#include <utility>

FullProcessingWait::~FullProcessingWait()
{
    stopTimer();
}

void FullProcessingWait::start (std::vector<std::shared_ptr<Analysable>> analysables, Ready ready)
{
    stopTimer();
    waitingFor.clear();
    // A replaced wait may have left names here, which the new callback would otherwise receive.
    notProcessedAgain.clear();
    onReady = std::move (ready);

    for (const auto& analysable : analysables)
    {
        if (analysable == nullptr)
            continue;
        if (analysable->getParameterValue (bq_params::listenModeActiveSection).toString().isNotEmpty())
        {
            if (auto undo = analysable->getUndoManager())
                undo->beginNewTransaction ("Hear Only");
            // A user's change: the chunks are queued again at once, so the wait below sees them.
            analysable->setParameterValue (bq_params::listenModeActiveSection, juce::String(), ParameterChangeSource::user);
        }
        waitingFor.push_back (analysable);
    }

    if (stillWaiting())
        startTimer (100);
    else
        finish();
}

bool FullProcessingWait::stillWaiting()
{
    const auto done = [this] (const std::weak_ptr<Analysable>& weak)
    {
        const auto analysable = weak.lock();
        // Only weak references are held, so an analysable deleted during the wait counts as done
        // and is not named.
        if (analysable == nullptr || ! isBeingAnalysedAgain (*analysable))
            return true;
        if (canBeAnalysedFurther (*analysable))
            return false;
        qv_util::logWarning ("FullProcessingWait::stillWaiting - " + analysable->getId()
                             + " cannot be processed again; it is exported as its files hold it");
        notProcessedAgain.addIfNotAlreadyThere (analysable->getId());
        return true;
    };
    // The predicate also logs and collects names; erasing the entry keeps the next tick from
    // logging it again.
    waitingFor.erase (std::remove_if (waitingFor.begin(), waitingFor.end(), done), waitingFor.end());
    return ! waitingFor.empty();
}

void FullProcessingWait::timerCallback()
{
    if (! stillWaiting())
        finish();
}

void FullProcessingWait::finish()
{
    stopTimer();
    waitingFor.clear();
    // The callback may start another export, which replaces this wait's state.
    const auto ready = std::exchange (onReady, nullptr);
    const auto names = std::exchange (notProcessedAgain, {});
    // By now isWaiting() is false, and no member is touched after the call.
    if (ready)
        ready (names);
}
