#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class Analysable;

namespace bq2::editor
{
/** Curve strokes on the model: finds the clip's analysable and writes a finished brush stroke
    into its user edit curve as one undoable edit. The timeline's stroke type hands over its
    curve number, whether it is empty, its span and its value function. [message thread] */
class ModelCurveIntents
{
public:
    using FindAnalysable = std::function<std::shared_ptr<Analysable> (const juce::String& clipId)>;

    explicit ModelCurveIntents (FindAnalysable findAnalysable);
    virtual ~ModelCurveIntents() = default;

    /** Nothing for a clip without an analysable or an empty stroke; a curve number other
        than 1, 2 or 3 edits the ride. */
    void drawStroke (const juce::String& clipId, int curveNumber, bool strokeIsEmpty, juce::Range<double> span,
                     const std::function<float (double)>& valueAt);

private:
    FindAnalysable findAnalysable;
};
} // namespace bq2::editor
