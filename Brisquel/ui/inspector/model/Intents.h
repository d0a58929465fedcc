#pragma once

#include <Brisquel/ui/editor/view/FixKinds.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class AnalysableParameter;

namespace bq_ui::inspector
{
/** Everything the inspector and the workspace change in the model: parameters, undo names,
    what is heard alone, the clearing of a lane's edits and the pinned description.
    [message thread] */
class Intents
{
public:
    virtual ~Intents() = default;

    /** The parameter's value in the first active analysis, or its default. */
    virtual juce::var getValue (const AnalysableParameter& parameter) = 0;
    /** Starts a new undo step with that name on every active analysis. */
    virtual void beginTransaction (const juce::String& name) = 0;
    /** final false: a step inside a gesture; true: the change is complete. */
    virtual void setValue (const AnalysableParameter& parameter, const juce::var& value, bool final) = 0;
    /** Plays only the fix or lane named by the listen key; empty plays every fix. */
    virtual void setListenTarget (const juce::String& target) = 0;
    virtual void clearEdits (int laneId, const std::vector<FixKind>& fixKinds) = 0;
    virtual void setFixDescriptionPinned (bool pinned) = 0;

    std::function<void (bool)> onFixDescriptionPinned;
};
} // namespace bq_ui::inspector
