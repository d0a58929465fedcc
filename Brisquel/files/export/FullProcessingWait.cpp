#include "FullProcessingWait.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisPending.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <utility>

FullProcessingWait::~FullProcessingWait()
{
    stopTimer();
}

void FullProcessingWait::start (std::vector<std::shared_ptr<Analysable>> analysables, std::function<void()> ready)
{
    stopTimer();
    waitingFor.clear();
    onReady = nullptr;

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
        if (isBeingAnalysedAgain (*analysable))
            waitingFor.push_back (analysable);
    }

    if (waitingFor.empty())
    {
        if (ready)
            ready();
        return;
    }

    onReady = std::move (ready);
    startTimer (100);
}

void FullProcessingWait::timerCallback()
{
    for (const auto& weak : waitingFor)
        if (auto analysable = weak.lock(); analysable != nullptr && ! analysable->inferenceFailed.load()
                                           && isBeingAnalysedAgain (*analysable))
            return;

    stopTimer();
    waitingFor.clear();
    // The callback may start another export, which replaces this wait's state.
    const auto ready = std::exchange (onReady, nullptr);
    if (ready)
        ready();
}
