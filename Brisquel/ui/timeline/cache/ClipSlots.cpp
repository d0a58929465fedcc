/*
 * Cuts the model's clips down to what a view shows and gives each part in source times and pixel
 * columns. gatherClipSlots does the geometry; gatherClipSlotsWithSource runs it and adds the
 * same-source flag. Slots point into the model's clip list, so they must not outlive it.
 */
#include "ClipSlots.h"

namespace bq_ui::timeline
{
std::vector<ClipSlot> gatherClipSlots (const TimelineModel& model, const TimeMapping& view)
{
    std::vector<ClipSlot> slots;
    if (view.width <= 0.0 || view.end - view.start <= 0.0)
        return slots;

    const auto current = currentIndexOf (model);
    for (size_t i = 0; i < model.clips.size(); ++i)
    {
        const auto& clip = model.clips[i];
        if (clip.viewModel == nullptr)
            continue;
        const auto a = std::max (view.start, clip.start);
        // Never below a, so a clip outside the view collapses to a == b: view 0 to 10 and clip 12
        // to 15 give 12 and 12.
        const auto b = std::max (std::min (view.end, clip.end), a);
        if (a == b)
            continue;
        // Added to a timeline time it gives the source time: with start 5 and sourceOffset 2, time
        // 6 becomes 3.
        const auto offset = clip.sourceOffset - clip.start;
        ClipSlot slot;
        slot.clip = &clip;
        slot.clipIndex = i;
        slot.sourceMapping = view.shiftedBy (offset);
        slot.sourceStart = a + offset;
        slot.sourceEnd = std::max (b + offset, slot.sourceStart);
        std::tie (slot.pixelStart, slot.pixelEnd) = view.pixelSpan (a, b);
        slot.isCurrent = i == current;
        slots.push_back (slot);
    }
    return slots;
}

std::vector<ClipSlot> gatherClipSlotsWithSource (const TimelineModel& model, const TimeMapping& view, const ViewState& state)
{
    auto slots = gatherClipSlots (model, view);
    for (auto& slot : slots)
        slot.showsSameSource = model.isClipShowingSameSource ((int) slot.clipIndex, state);
    return slots;
}
} // namespace bq_ui::timeline
