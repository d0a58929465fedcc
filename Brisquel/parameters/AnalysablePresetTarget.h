#pragma once

#include "AnalysableParameter.h"

#include <Brisquel/processor/ModelTypes.h>

#include <juce_data_structures/juce_data_structures.h>

/** What a preset manager reads and writes of the analysis it belongs to: the parameter tree,
    the one path by which a value changes, and the switch that keeps the start preset out of
    the undo history. The analysable implements it; the preset code needs nothing else of it.
    [message thread]
*/
class AnalysablePresetTarget
{
public:
    virtual ~AnalysablePresetTarget() = default;

    /** The live parameter tree (type "Analysable"); the preset code only reads it. */
    [[nodiscard]] virtual juce::ValueTree getParameterState() const = 0;

    /** Every registered parameter takes the tree's value, or its default when the tree lacks
        it or is invalid, with source `loaded`. */
    virtual void applyParameterValues (const juce::ValueTree& tree) = 0;

    virtual void setParameterValue (const AnalysableParameter& parameter, const juce::var& value,
                                    ParameterChangeSource source) = 0;

    /** Off while the start preset loads, so that it leaves no undo step. */
    virtual void setRecordParameterChangesInUndo (bool shouldRecord) = 0;
};
