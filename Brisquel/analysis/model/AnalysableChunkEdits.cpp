// The user's per-slice edits of a chunk's curves, directly or through the undo manager.
#include "AnalysableChunk.h"

#include "Analysable.h"
#include "SetCurveEditsAction.h"
#include "SetRideUserEditsAction.h"
#include "SetStrengthUserEditsAction.h"

#include <cmath>

namespace
{
constexpr float editThreshold = 0.0001f;

bool hasEdits (const juce::Array<float>& values)
{
    for (auto v : values)
        if (std::isnan (v) || std::abs (v) >= editThreshold)
            return true;
    return false;
}

// Makes the action under `lock`, so the edits it starts from are the ones it replaces, and
// hands it to the owner's undo manager once the lock is released: performing it reaches the
// neighbouring chunks and the analysis manager, whose locks must never be taken under a
// chunk's (the manager takes a chunk's lock under its own). Edits are made on the message
// thread only, so nothing changes them in between. Nothing is done when the chunk has no owner
// or the owner keeps no undo history.
template <typename MakeAction>
void performOnOwnersUndoManager (const std::weak_ptr<Analysable>& analysable, juce::CriticalSection& lock,
                                 MakeAction&& makeAction)
{
    auto owner = analysable.lock();
    auto undoManager = owner != nullptr ? owner->getUndoManager() : nullptr;
    if (undoManager == nullptr)
        return;

    std::unique_ptr<juce::UndoableAction> action;
    {
        const juce::ScopedLock sl (lock);
        action.reset (makeAction());
    }
    undoManager->perform (action.release());
}
} // namespace

void AnalysableChunk::setRideUserEdits (juce::Array<float> values, bool undoable)
{
    if (undoable)
    {
        performOnOwnersUndoManager (analysable, lock, [&]
                                    { return new SetRideUserEditsAction (weak_from_this(), cache.rideUserEditsDb, std::move (values)); });
        return;
    }

    {
        const juce::ScopedLock sl (lock);
        cache.rideUserEditsDb = std::move (values);
    }

    auto owner = analysable.lock();
    if (owner == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    invalidateRideDisplayCurve();
    const auto [previous, next] = owner->getAdjacentChunks (shared_from_this());
    for (const auto& neighbour : { previous, next })
        if (neighbour != nullptr)
            neighbour->invalidateRideDisplayCurve();
}

void AnalysableChunk::applyUserEditsNow()
{
    queueForAnalysis();
    if (auto owner = analysable.lock())
        owner->notifyChunkAudioContentChanged (shared_from_this());
}

void AnalysableChunk::clearRideUserEdits()
{
    setRideUserEdits ({}, true);
}

void AnalysableChunk::setStrengthUserEdits (juce::Array<float> values, bool undoable)
{
    if (undoable)
    {
        performOnOwnersUndoManager (analysable, lock, [&]
                                    { return new SetStrengthUserEditsAction (weak_from_this(), cache.mouthNoiseStrengthEdits, std::move (values)); });
        return;
    }

    {
        const juce::ScopedLock sl (lock);
        const auto n = cache.mouthNoiseChangeDb.size();
        if (n > 0 && values.size() != n)
        {
            if (values.size() > n)
                values.removeLast (values.size() - n);
            else
                values.insertMultiple (-1, 0.0f, n - values.size());
        }
        cache.mouthNoiseStrengthEdits = std::move (values);
        strengthDisplayCurve.clear();
    }

    if (auto owner = analysable.lock())
        owner->queueChunksInRange (getTimeRange (false));
}

void AnalysableChunk::setCurveEdits (int curve, juce::Array<float> values, bool undoable)
{
    if (undoable)
    {
        auto owner = analysable.lock();
        auto undoManager = owner != nullptr ? owner->getUndoManager() : nullptr;
        if (undoManager == nullptr)
            return;

        auto current = getCurveEdits (curve);
        undoManager->perform (new SetCurveEditsAction (weak_from_this(), curve == 0 ? 0 : 1, std::move (current), std::move (values)));
        return;
    }

    {
        const juce::ScopedLock sl (lock);
        (curve == 0 ? cache.noiseGainEditsDb : cache.strengthEdits) = std::move (values);
    }
    queueForAnalysis();
}

juce::Array<float> AnalysableChunk::getCurveEdits (int curve) const
{
    const juce::ScopedLock sl (lock);
    return curve == 0 ? cache.noiseGainEditsDb : cache.strengthEdits;
}

bool AnalysableChunk::hasRideUserEdits() const
{
    const juce::ScopedLock sl (lock);
    return hasEdits (cache.rideUserEditsDb);
}

bool AnalysableChunk::hasStrengthUserEdits() const
{
    const juce::ScopedLock sl (lock);
    return hasEdits (cache.mouthNoiseStrengthEdits);
}

bool AnalysableChunk::hasCurveEdits (int curve) const
{
    const juce::ScopedLock sl (lock);
    return hasEdits (curve == 0 ? cache.noiseGainEditsDb : cache.strengthEdits);
}

void AnalysableChunk::invalidateRideDisplayCurve()
{
    // The ride display is built from the ride curve and its edits of this chunk and its
    // neighbours; dropping it makes the display code build it again from the new edits.
    const juce::ScopedLock sl (lock);
    rideDisplayCurve.clear();
    std::fill (std::begin (rideDisplayInputs), std::end (rideDisplayInputs), 0.0f);
}
