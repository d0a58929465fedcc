/*
 * Writes the inspector's edits to the active analyses and reads parameter values back from the
 * first of them. Writes run over analysables(), so the loop in clearEdits needs no null check of
 * its own. setListenTarget and clearEdits open a named transaction themselves, while setValue
 * opens none and leaves that to a beginTransaction call by its user. Pinning the description
 * touches no analysis and only goes out through a callback.
 */
#include "ModelIntents.h"
#include "AnalysableLists.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>

namespace bq_ui::inspector
{
ModelIntents::ModelIntents (PluginModelObject* parentNode) : PluginModelObject (parentNode)
{
}

juce::Array<std::shared_ptr<Analysable>> ModelIntents::analysables()
{
    auto list = getActiveAnalysables();
    list.removeIf ([] (const auto& a) { return a == nullptr; });
    return list;
}

juce::var ModelIntents::getValue (const AnalysableParameter& parameter)
{
    // Without an active analysis, or with a null first entry, the parameter's default is the
    // answer, so a caller gets a value in every case.
    const auto active = getActiveAnalysables();
    if (! active.isEmpty() && active.getFirst() != nullptr)
        return active.getFirst()->getParameterValue (parameter);
    return parameter.getDefaultValue();
}

void ModelIntents::beginTransaction (const juce::String& name)
{
    beginTransactionOnAnalysables (analysables(), name);
}

void ModelIntents::setValue (const AnalysableParameter& parameter, const juce::var& value, bool final)
{
    setParameterOnAnalysables (analysables(), parameter, value, final ? ParameterChangeSource::user : ParameterChangeSource::intermediate);
}

void ModelIntents::setListenTarget (const juce::String& target)
{
    // One list serves both calls, so the transaction and the change cover the same analyses.
    const auto list = analysables();
    beginTransactionOnAnalysables (list, "Hear Only");
    setParameterOnAnalysables (list, bq_params::listenModeActiveSection, target, ParameterChangeSource::user);
}

void ModelIntents::clearEdits (int laneId, const std::vector<FixKind>& fixKinds)
{
    // The spot kinds among the fixes come back as detected; the other fixes are ignored.
    juce::Array<const ParameterSection*> spotSections;
    // The range check comes before getFixKindInfo, so a number outside 0 to fixKindCount - 1 is
    // skipped and not looked up.
    for (auto kind : fixKinds)
        if ((int) kind >= 0 && (int) kind < fixKindCount && getFixKindInfo (kind).spotKind.has_value())
            spotSections.addIfNotAlreadyThere (&getFixKindSection (kind));

    const auto list = analysables();
    beginTransactionOnAnalysables (list, "Clear Edits");
    for (const auto& a : list)
    {
        // A single spot kind is enough to take this path, and laneId is then not consulted.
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
