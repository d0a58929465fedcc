/*
 * Applies one transaction name or one parameter value to a whole list of analyses, in list order.
 */
#include "AnalysableLists.h"

#include <juce_data_structures/juce_data_structures.h>

void beginTransactionOnAnalysables (const juce::Array<std::shared_ptr<Analysable>>& analysables, const juce::String& name)
{
    // An analysis without an undo manager is passed over here but still receives the value from
    // setParameterOnAnalysables.
    for (const auto& a : analysables)
        if (a != nullptr)
            if (auto undo = a->getUndoManager())
                undo->beginNewTransaction (name);
}

void setParameterOnAnalysables (const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                const AnalysableParameter& parameter, const juce::var& value, ParameterChangeSource source)
{
    for (const auto& a : analysables)
        if (a != nullptr)
            a->setParameterValue (parameter, value, source);
}
