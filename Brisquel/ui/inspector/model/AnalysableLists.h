#pragma once

#include <Brisquel/analysis/model/Analysable.h>

#include <memory>

/* Edits applied to a list of analyses edited together (every selected clip): the inspector's
   intents and the parameter attachments both go through these. Null entries are skipped.
   Callers begin the transaction on the whole list before the first write, so that analyses
   sharing an undo manager land in one step. [message thread] */

/** Begins a transaction of that name on the undo manager of every analysis that has one, in order. */
void beginTransactionOnAnalysables (const juce::Array<std::shared_ptr<Analysable>>& analysables, const juce::String& name);

/** Writes the value to every analysis, in order. */
void setParameterOnAnalysables (const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                const AnalysableParameter& parameter, const juce::var& value, ParameterChangeSource source);
