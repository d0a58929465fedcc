#pragma once

#include "Intents.h"

#include <Brisquel/processor/PluginModelObject.h>

namespace bq_ui::inspector
{
/** The inspector's intents applied to the model: every change goes to all active analyses
    of the current mode (every selected clip in a host), reads come from the first one.
    The set of analyses is asked for afresh on every call. [message thread] */
class ModelIntents : public PluginModelObject, public Intents
{
public:
    explicit ModelIntents (PluginModelObject* parentNode);

    juce::var getValue (const AnalysableParameter& parameter) override;
    void beginTransaction (const juce::String& name) override;
    void setValue (const AnalysableParameter& parameter, const juce::var& value, bool final) override;
    void setListenTarget (const juce::String& target) override;
    void clearEdits (int laneId, const std::vector<FixKind>& fixKinds) override;
    void setFixDescriptionPinned (bool pinned) override;

private:
    /** The active analyses without the null entries. */
    juce::Array<std::shared_ptr<Analysable>> analysables();
};
} // namespace bq_ui::inspector
