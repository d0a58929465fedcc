#pragma once

#include <Brisquel/ui/editor/intents/CurveIntents.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class Analysable;

namespace bq2::editor
{
/** Curve strokes on the model: finds the clip's analysable and writes a finished brush stroke
    into its user edit curve as one undoable edit. [message thread] */
class ModelCurveIntents : public bq_ui::CurveIntents
{
public:
    using FindAnalysable = std::function<std::shared_ptr<Analysable> (const juce::String& clipId)>;

    explicit ModelCurveIntents (FindAnalysable findAnalysable);
    ~ModelCurveIntents() override = default;

    /** The stroke's change (its value function over its span) on its curve. */
    void drawStroke (const juce::String& clipId, const bq_ui::timeline::CurveStroke& stroke) override;
    /** Nothing for a clip without an analysable or an empty stroke; a curve number other
        than 1, 2 or 3 edits the ride. */
    void drawStroke (const juce::String& clipId, int curveNumber, bool strokeIsEmpty, juce::Range<double> span,
                     const std::function<float (double)>& valueAt);

private:
    FindAnalysable findAnalysable;
};
} // namespace bq2::editor
