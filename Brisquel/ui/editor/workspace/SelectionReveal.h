#pragma once

#include <Brisquel/ui/editor/model/TimelineModel.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace bq2::editor
{
/** The visible range that brings a span of selected spots into view: none when the span
    already lies inside the view's inner margins (a quarter of the view, at most `marginCap`
    seconds), otherwise the view's width centred on the span and held inside the full range. */
std::optional<juce::Range<double>> computeRevealRange (juce::Range<double> span, std::optional<juce::Range<double>> view,
                                                       juce::Range<double> full, double marginCap);

/** Remembers the last selection, and when a new one is made by the user outside the
    timeline (the keyboard, the inspector) moves the view to show it. [message thread] */
class SelectionReveal
{
public:
    using GlideTo = std::function<void (juce::Range<double>)>;

    void update (bq_ui::ViewState& viewState, const bq_ui::TimelineModel& model, bool suppress, double secondsPerPixel,
                 std::optional<juce::Range<double>> glideTarget, const GlideTo& glideTo);

private:
    std::vector<bq_ui::SpotRef> lastSpots;
    juce::String lastKey;
};
} // namespace bq2::editor
