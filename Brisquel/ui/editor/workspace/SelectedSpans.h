#pragma once

#include <Brisquel/ui/editor/model/TimelineModel.h>

#include <optional>
#include <utility>
#include <vector>

namespace bq2::editor
{
using TimeSpan = std::pair<double, double>;

/** The span of the selected spots of the open lane in timeline seconds, placed in the
    first clip that shows the selection's source and overlaps it; nothing without one. */
std::optional<TimeSpan> selectedSpotsSpan (const bq_ui::TimelineModel& model, const bq_ui::ViewState& state);

/** Each selected spot of the open lane in timeline seconds, sorted by start then end. */
std::vector<TimeSpan> selectedSpotSpans (const bq_ui::TimelineModel& model, const bq_ui::ViewState& state);

/** The free room (before, after) in seconds between the selected spots and the ends of the
    clip holding them; the largest double both ways when there is no such clip. */
std::pair<double, double> spotRoom (const bq_ui::TimelineModel& model, const bq_ui::ViewState& state);
} // namespace bq2::editor
