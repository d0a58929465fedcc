/*
 * Copies one recording's view model into the form the inspector's panes read, lane by lane in the
 * model's order.
 */
#include "ClipViewOf.h"

#include <Brisquel/ui/editor/model/LevelGainText.h>

namespace bq_ui::inspector
{
ClipView clipViewOf (const ViewModel& model)
{
    ClipView view;
    for (const auto& lane : model.lanes)
    {
        LaneView l;
        l.lane = (LaneId) lane.id;
        l.edited = lane.edited;
        // The Level pane's footer reads the overall gain, not the target the lane header shows.
        l.valueText = lane.id == (int) LaneId::level ? levelGainText (lane.enabled, model.overallGainDb) : lane.valueText;
        // The offered fixes of all lanes end up in one flat list; the panes sort them back to
        // lanes by their kind.
        for (const auto& kind : lane.kinds)
            view.availableFixes.push_back (kind.kind);
        for (const auto& spot : lane.spots)
        {
            SpotItem item;
            item.ref = spot.ref;
            item.start = spot.start;
            item.end = spot.end;
            item.gainDb = spot.valueDb;
            item.suggestedGainDb = spot.suggestedDb;
            item.addedByUser = spot.userAdded;
            // A spot counts as having a suggestion exactly when the user did not add it;
            // suggestedGainDb is copied in both cases.
            item.hasSuggestion = ! spot.userAdded;
            item.moved = spot.rangeEdited;
            item.edited = spot.edited;
            item.state = spot.state;
            l.items.push_back (item);
        }
        view.lanes.push_back (std::move (l));
    }
    view.sibilanceDetectionMethod = model.sibilanceSpectral ? 2 : 1;
    return view;
}
} // namespace bq_ui::inspector
