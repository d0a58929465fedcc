#include "ModelIntents.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>

namespace bq_ui::inspector
{
namespace
{
/** Begins the step once on each undo manager: clips of one controller share theirs, and a
    second begin after the first clip's edits would split the step in two. */
void beginOn (const std::vector<std::shared_ptr<Analysable>>& list, const juce::String& name)
{
    std::vector<std::shared_ptr<juce::UndoManager>> begun;
    for (const auto& a : list)
        if (auto undo = a->getUndoManager(); undo != nullptr && std::find (begun.begin(), begun.end(), undo) == begun.end())
        {
            undo->beginNewTransaction (name);
            begun.push_back (undo);
        }
}

void setOn (const std::vector<std::shared_ptr<Analysable>>& list, const AnalysableParameter& parameter, const juce::var& value,
            ParameterChangeSource source)
{
    for (const auto& a : list)
        a->setParameterValue (parameter, value, source);
}
} // namespace

ModelIntents::ModelIntents (PluginModelObject* parentNode) : PluginModelObject (parentNode)
{
}

std::vector<std::shared_ptr<Analysable>> ModelIntents::analysables()
{
    std::vector<std::shared_ptr<Analysable>> list;
    for (auto& a : getActiveAnalysables())
        if (a != nullptr)
            list.push_back (a);
    return list;
}

juce::var ModelIntents::getValue (const AnalysableParameter& parameter)
{
    const auto active = getActiveAnalysables();
    if (! active.isEmpty() && active.getFirst() != nullptr)
        return active.getFirst()->getParameterValue (parameter);
    return parameter.getDefaultValue();
}

void ModelIntents::beginTransaction (const juce::String& name)
{
    beginOn (analysables(), name);
}

void ModelIntents::setValue (const AnalysableParameter& parameter, const juce::var& value, bool final)
{
    setOn (analysables(), parameter, value, final ? ParameterChangeSource::user : ParameterChangeSource::intermediate);
}

void ModelIntents::setListenTarget (const juce::String& target)
{
    const auto list = analysables();
    beginOn (list, "Hear Only");
    setOn (list, bq_params::listenModeActiveSection, target, ParameterChangeSource::user);
}

void ModelIntents::clearEdits (int laneId, const std::vector<FixKind>& fixKinds)
{
    // The spot kinds among the fixes come back as detected; the other fixes are ignored.
    juce::Array<const ParameterSection*> spotSections;
    for (auto kind : fixKinds)
        if ((int) kind >= 0 && (int) kind < fixKindCount && getFixKindInfo (kind).spotKind.has_value())
            spotSections.addIfNotAlreadyThere (&getFixKindSection (kind));

    const auto list = analysables();
    beginOn (list, "Clear Edits");
    for (const auto& a : list)
    {
        if (! spotSections.isEmpty())
        {
            a->restoreDetectedSections (spotSections);
            continue;
        }
        switch (laneId)
        {
            case (int) LaneId::noiseRoom: a->clearAllCurveEdits (0); break;
            case (int) LaneId::tone: a->clearAllCurveEdits (1); break;
            case (int) LaneId::level: a->clearAllRideUserEdits(); break;
            case (int) LaneId::mouthClicks: a->clearAllStrengthUserEdits(); break;
            default: break;
        }
    }
}

void ModelIntents::setFixDescriptionPinned (bool pinned)
{
    if (onFixDescriptionPinned)
        onFixDescriptionPinned (pinned);
}
} // namespace bq_ui::inspector
