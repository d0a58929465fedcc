#pragma once

#include <Brisquel/ui/timeline/geometry/TimeMapping.h>
#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <vector>

namespace bq_ui::timeline
{
/** The visible part of one clip, in its own source times and in pixel columns. Built fresh
    for every paint. */
struct ClipSlot
{
    const Clip* clip = nullptr;
    size_t clipIndex = 0;
    TimeMapping sourceMapping;
    double sourceStart = 0.0;
    double sourceEnd = 0.0;
    int pixelStart = 0;
    int pixelEnd = 0;
    bool isCurrent = false;
    bool showsSameSource = false;
};

/** Clips with a view model that overlap the view by more than an instant. */
std::vector<ClipSlot> gatherClipSlots (const TimelineModel& model, const TimeMapping& view);
/** The same, with `showsSameSource` filled (painters that mark selected spots): the clips
    of the selection's source while spots are selected, else of the current clip's. */
std::vector<ClipSlot> gatherClipSlotsWithSource (const TimelineModel& model, const TimeMapping& view, const ViewState& state);
} // namespace bq_ui::timeline
