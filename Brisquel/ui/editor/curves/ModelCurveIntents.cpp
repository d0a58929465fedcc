/*
 * Passes a finished brush stroke to applyCurveStroke for the analysable found by its clip id; the
 * CurveStroke overload unpacks the stroke and calls the other.
 */
#include "ModelCurveIntents.h"

#include "CurveStrokes.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/ui/timeline/painters/CurveStroke.h>

namespace bq2::editor
{
ModelCurveIntents::ModelCurveIntents (FindAnalysable find) : findAnalysable (std::move (find)) {}

void ModelCurveIntents::drawStroke (const juce::String& clipId, const bq_ui::timeline::CurveStroke& stroke)
{
    const auto [start, end] = stroke.span();
    // A reversed span becomes empty, which applyCurveStroke rejects. Holding stroke by reference
    // is enough, as the function is used only during this call.
    drawStroke (clipId, stroke.curveIndex, stroke.isEmpty(), { start, std::max (start, end) },
                [&stroke] (double t) { return (float) stroke.valueAt (t); });
}

void ModelCurveIntents::drawStroke (const juce::String& clipId, int curveNumber, bool strokeIsEmpty, juce::Range<double> span,
                                    const std::function<float (double)>& valueAt)
{
    // An empty finder counts as no clip found.
    const auto analysable = findAnalysable ? findAnalysable (clipId) : nullptr;
    if (analysable == nullptr || strokeIsEmpty)
        return;

    applyCurveStroke (*analysable, static_cast<int> (curveFromId (curveNumber)), span, valueAt);
}
} // namespace bq2::editor
