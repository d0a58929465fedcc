/*
 * Carries out undoable edits of parameters, region lanes and a chunk's edit lists. The actions
 * keep both the old and the new state, lock a weak pointer to their target before each change, and
 * give up with false when it is gone. The new state is stored first and the model told or re-run
 * afterwards. Parameter and region actions can also fold a following action into themselves,
 * keeping the earliest old state and the latest new one.
 */
#include "Analysable.h"
#include "ParameterChangeAction.h"
#include "SectionRegionChangeAction.h"
#include "SetCurveEditsAction.h"
#include "SetRideUserEditsAction.h"
#include "SetStrengthUserEditsAction.h"

#include <functional>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_util/qv_util.h>

//==============================================================================
ParameterChangeAction::ParameterChangeAction (std::weak_ptr<Analysable> owner, const AnalysableParameter& p,
                                              juce::ValueTree tree, const juce::var& value, ParameterChangeSource s)
    : oldValue (tree.getProperty (p.getId(), p.getDefaultValue())),
      newValue (value),
      state (std::move (tree)),
      analysable (std::move (owner)),
      source (s),
      parameter (&p)
{
}

// The value to go back to is read from the tree at construction, so the action has to be created
// before anything else writes the new value.
bool ParameterChangeAction::perform()
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return false;

    // No undo manager is passed: this action is itself the undo step, and passing one would record
    // the change twice.
    state.setProperty (parameter->getId(), newValue, nullptr);

    if (source == ParameterChangeSource::user && ! analyticsSent && *parameter != bq_params::lastLoadedPresetName
        && *parameter != bq_params::presetWasEdited)
    {
        // Static, so one throttle serves the actions of every analysable, and it counts by
        // parameter id. Dragging one control therefore doesn't send an event per move.
        static qv_util::Throttle throttle (50, 2000.0);
        const auto key = parameter->getId().toString();
        if (throttle.shouldSend (key))
        {
            juce::StringPairArray properties;
            properties.set ("id", key);
            qv_util::forwardAnalyticsEvent ("parameter_changed", properties);
        }
    }
    // Set even when nothing was sent, so performing this same object again after an undo reports
    // nothing.
    analyticsSent = true;

    // Comes after the write, so an owner that reads the tree here finds the new value.
    owner->parameterChangePerformed (*parameter, source);
    return true;
}

bool ParameterChangeAction::undo()
{
    // A false from here makes JUCE's undo manager clear its history, while a false from perform()
    // only keeps the action from being recorded.
    auto owner = analysable.lock();
    if (owner == nullptr)
        return false;

    // If the property was absent at construction, this writes the parameter's default instead of
    // removing the property.
    state.setProperty (parameter->getId(), oldValue, nullptr);
    owner->parameterChangePerformed (*parameter, source);
    return true;
}

juce::UndoableAction* ParameterChangeAction::createCoalescedAction (juce::UndoableAction* nextAction)
{
    auto* next = dynamic_cast<ParameterChangeAction*> (nextAction);
    // Changes from different sources stay separate steps, because the source is handed to the
    // owner again on undo and redo.
    if (next == nullptr || next->parameter != parameter || next->source != source)
        return nullptr;

    // Two expired pointers would compare equal as null, hence the separate test for null.
    auto mine = analysable.lock();
    auto theirs = next->analysable.lock();
    if (mine == nullptr || mine != theirs)
        return nullptr;

    // The constructor reads the old value from the tree, which already holds the later change by
    // now, so it is overwritten with this action's own. Changes 0.2 to 0.5 and 0.5 to 0.8 become
    // 0.2 to 0.8.
    auto* combined = new ParameterChangeAction (analysable, *parameter, state, next->newValue, source);
    combined->oldValue = oldValue;
    return combined;
}

//==============================================================================
SectionRegionChangeAction::SectionRegionChangeAction (std::weak_ptr<Analysable> owner, SectionRegionList b, SectionRegionList a,
                                                      juce::Range<double> r, SectionRegionLane l)
    : analysable (std::move (owner))
{
    // Only this lane's slot is filled; the other stays empty unless coalescing brings in a change
    // for it.
    changes[static_cast<int> (l)] = LaneChange { std::move (b), std::move (a), r };
}

SectionRegionChangeAction::SectionRegionChangeAction (std::weak_ptr<Analysable> owner, SectionRegionList a,
                                                      juce::Range<double> r, SectionRegionLane l)
    : analysable (std::move (owner))
{
    // The snapshot is taken here, so the action has to be built before the lane is edited. With
    // the analysable gone the list stays empty, which has no effect, as apply() then stops before
    // using it.
    SectionRegionList b;
    if (auto locked = analysable.lock())
        b = locked->getEditedRegions (l);
    changes[static_cast<int> (l)] = LaneChange { std::move (b), std::move (a), r };
}

juce::Range<double> SectionRegionChangeAction::getRange() const noexcept
{
    // Starts without a value, since a union with a default range would always include 0.
    std::optional<juce::Range<double>> result;
    for (const auto& change : changes)
        if (change.has_value())
            result = result.has_value() ? result->getUnionWith (change->range) : change->range;
    return result.value_or (juce::Range<double>());
}

bool SectionRegionChangeAction::apply (bool forward)
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return false;

    // Undo runs the lanes in the opposite order, so each lane sees what it saw when performed.
    for (int i = 0; i < 2; ++i)
    {
        const auto index = forward ? i : 1 - i;
        if (const auto& change = changes[index])
        {
            // The whole list is replaced; the range only limits which chunks are queued and what
            // listeners are told. Both calls come after the assignment so that they work with the
            // new list.
            owner->editedList (static_cast<SectionRegionLane> (index)) = forward ? change->after : change->before;
            owner->queueChunksInRange (change->range);
            owner->notifySectionRegionsChanged (change->range);
        }
    }
    return true;
}

bool SectionRegionChangeAction::perform() { return apply (true); }
bool SectionRegionChangeAction::undo() { return apply (false); }

juce::UndoableAction* SectionRegionChangeAction::createCoalescedAction (juce::UndoableAction* nextAction)
{
    auto mine = analysable.lock();
    auto* next = dynamic_cast<SectionRegionChangeAction*> (nextAction);
    if (mine == nullptr || next == nullptr || next->analysable.lock() != mine)
        return nullptr;

    // The undo manager deletes both actions once it has the combined one, so their lanes are
    // moved, not copied: a drag coalesces one action per mouse move.
    auto* combined = new SectionRegionChangeAction (std::move (*this));
    for (int i = 0; i < 2; ++i)
    {
        auto& theirs = next->changes[i];
        if (! theirs.has_value())
            continue;

        auto& ours = combined->changes[i];
        // A lane this action did not touch is taken over complete, with its own before list.
        if (! ours.has_value())
        {
            ours = std::move (theirs);
            continue;
        }

        // An empty range is a change that touched nothing: the other one's range stands.
        if (std::equal_to<double>() (ours->range.getStart(), ours->range.getEnd()))
            ours->range = theirs->range;
        else if (! std::equal_to<double>() (theirs->range.getStart(), theirs->range.getEnd()))
            ours->range = ours->range.getUnionWith (theirs->range);
        // `before` stays that of the earlier action, so one undo goes back past both. A to B over
        // 1-3 and B to C over 2-5 become A to C over 1-5.
        ours->after = std::move (theirs->after);
    }
    return combined;
}

//==============================================================================
SetCurveEditsAction::SetCurveEditsAction (std::weak_ptr<AnalysableChunk> target, int curveNumber, juce::Array<float> before,
                                          juce::Array<float> after)
    : chunk (std::move (target)),
      curve (curveNumber),
      oldEdits (std::move (before)),
      newEdits (std::move (after))
{
}

bool SetCurveEditsAction::apply (const juce::Array<float>& values)
{
    auto target = chunk.lock();
    if (target == nullptr)
        return false;

    target->setCurveEdits (curve, values, false);
    // A chunk without an analysable still gets its edits; there is just nobody to notify, and the
    // action counts as done.
    if (auto owner = target->getAnalysable())
    {
        owner->notifyChunkAudioContentChanged (target);
        owner->notifyChunkGuiContentChanged (target);
    }
    return true;
}

// Both directions set a complete list, so the result does not depend on what the chunk holds at
// the time.
bool SetCurveEditsAction::perform() { return apply (newEdits); }
bool SetCurveEditsAction::undo() { return apply (oldEdits); }

//==============================================================================
SetRideUserEditsAction::SetRideUserEditsAction (std::weak_ptr<AnalysableChunk> target, juce::Array<float> before,
                                                juce::Array<float> after)
    : oldEdits (std::move (before)),
      newEdits (std::move (after)),
      chunk (std::move (target))
{
}

bool SetRideUserEditsAction::apply (const juce::Array<float>& values)
{
    auto target = chunk.lock();
    if (target == nullptr)
        return false;

    target->setRideUserEdits (values, false);
    // Has to follow the line above, otherwise the previous edits would be the ones applied.
    // Nothing is notified from here, unlike in the other two chunk actions.
    target->applyUserEditsNow();
    return true;
}

bool SetRideUserEditsAction::perform() { return apply (newEdits); }
bool SetRideUserEditsAction::undo() { return apply (oldEdits); }

//==============================================================================
SetStrengthUserEditsAction::SetStrengthUserEditsAction (std::weak_ptr<AnalysableChunk> target, juce::Array<float> before,
                                                        juce::Array<float> after)
    : oldEdits (std::move (before)),
      newEdits (std::move (after)),
      chunk (std::move (target))
{
}

bool SetStrengthUserEditsAction::apply (const juce::Array<float>& values)
{
    auto target = chunk.lock();
    if (target == nullptr)
        return false;

    target->setStrengthUserEdits (values, false);
    // Only the audio change is announced, whereas a curve edit also announces a GUI change.
    if (auto owner = target->getAnalysable())
        owner->notifyChunkAudioContentChanged (target);
    return true;
}

bool SetStrengthUserEditsAction::perform() { return apply (newEdits); }
bool SetStrengthUserEditsAction::undo() { return apply (oldEdits); }
