/*
 * Moves the visible range to a newly made spot selection that is not comfortably in view. The
 * update step compares the selection with the last one seen, finds its place on the timeline and
 * has a range of unchanged width computed around it. That range goes to the glide callback, or
 * straight to the view state without one.
 */
#include "SelectionReveal.h"

#include "SelectedSpans.h"

#include <cmath>
#include <limits>

namespace bq2::editor
{
namespace
{
    bool approximatelyEqual (double a, double b)
    {
        if (! std::isfinite (a) || ! std::isfinite (b))
            return a == b;
        const auto diff = std::abs (a - b);
        return diff <= std::numeric_limits<double>::min()
               || diff <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<double>::epsilon();
    }
} // namespace

std::optional<juce::Range<double>> computeRevealRange (juce::Range<double> span, std::optional<juce::Range<double>> view,
                                                       juce::Range<double> full, double marginCap)
{
    if (! view.has_value())
        return std::nullopt;
    const auto w = view->getLength();
    // Written as a negation so that a NaN width is turned down too.
    if (! (w > 0.0))
        return std::nullopt;
    const auto margin = std::min (w * 0.25, marginCap);
    if (span.getStart() >= view->getStart() + margin && span.getEnd() <= view->getEnd() - margin)
        return std::nullopt;

    auto start = span.getStart() + span.getLength() * 0.5 - w * 0.5;
    // A view 10 s wide on a full range of 0 to 60 with a span of 58 to 59 would start at 53.5 and
    // is held at 50.
    if (full.getLength() > w)
        start = full.getStart() > start ? full.getStart() : std::min (start, full.getEnd() - w);
    if (approximatelyEqual (start, view->getStart()))
        return std::nullopt;
    return juce::Range<double> (start, std::max (start + w, start));
}

void SelectionReveal::update (bq_ui::ViewState& viewState, const bq_ui::TimelineModel& model, bool suppress, double secondsPerPixel,
                              std::optional<juce::Range<double>> glideTarget, const GlideTo& glideTo)
{
    const auto& spots = viewState.getSelectedSpots();
    const auto key = spots.empty() ? juce::String() : viewState.getClipId();
    if (spots == lastSpots && key == lastKey) // SpotRef equality allows 1e-6 s
        return;
    // Stored before the suppress check, so a selection made while suppressed does not move the
    // view at a later update.
    lastSpots = spots;
    lastKey = key;
    if (spots.empty() || suppress)
        return;

    const auto span = selectedSpotsSpan (model, viewState);
    if (! span.has_value())
        return;
    const auto view = glideTarget.has_value() ? glideTarget : viewState.getZoom();
    const auto range = computeRevealRange ({ span->first, span->second }, view, model.timeRange(), secondsPerPixel * 40.0);
    if (! range.has_value())
        return;
    if (glideTo != nullptr)
        glideTo (*range);
    else
        viewState.setZoom (*range);
}
} // namespace bq2::editor
