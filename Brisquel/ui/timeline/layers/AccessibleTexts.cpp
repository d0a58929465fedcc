/*
 * Builds the texts that describe lanes and spots to a screen reader, and passes on announcements
 * and value changes. The selection texts share selectedItems, which turns the spot references in
 * the view state into spots of the given lane. The view state's selection is taken to belong to
 * its selected lane, so for other lanes these texts are empty.
 */
#include "AccessibleTexts.h"

#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>
#include <qv_gui/accessibility/ScreenReader.h>

namespace bq_ui::timeline
{
using bq2::text::TextId;

namespace
{
    bool isOpen (const LaneModel& lane, const ViewState& state)
    {
        const auto open = state.getSelectedLane();
        return open.has_value() && (int) *open == lane.id;
    }

    std::vector<const SpotModel*> selectedItems (const LaneModel& lane, const ViewState& state)
    {
        std::vector<const SpotModel*> items;
        if (! isOpen (lane, state))
            return items;
        // References the lane no longer holds are skipped, so the count can be lower than the view
        // state's. The pointers come from the lane and should be used before it changes.
        for (const auto& ref : state.getSelectedSpots())
            if (const auto* item = lane.findSpot (ref))
                items.push_back (item);
        return items;
    }
} // namespace

juce::String laneAccessibleText (const LaneModel& lane)
{
    return laneAccessibleDescription (lane.valueText, lane.edited);
}

juce::String laneAccessibleDescription (const juce::String& valueText, bool edited)
{
    // Joining the parts afterwards avoids a stray comma when one is absent.
    juce::StringArray parts;
    if (valueText.isNotEmpty())
        parts.add (valueText);
    if (edited)
        parts.add (bq2::text::get (TextId::laneEditedByHand));
    return parts.joinIntoString (", ");
}

juce::String spotAccessibleName (const SpotModel& item)
{
    const bq2::text::Args args { { "start", bq2::widgets::formatTimecode (item.start) },
                                 { "end", bq2::widgets::formatTimecode (item.end) },
                                 { "value",
                                   bq2::widgets::formatDb (item.ref.kind == SpotKind::Pause ? item.valueDb : std::abs (item.valueDb)) } };
    switch (item.ref.kind)
    {
        case SpotKind::Pause: return bq2::text::format (TextId::spotNamePause, args);
        case SpotKind::Breath: return bq2::text::format (TextId::spotNameBreath, args);
        case SpotKind::Sibilant: return bq2::text::format (TextId::spotNameSibilant, args);
        case SpotKind::Pop: return bq2::text::format (TextId::spotNamePop, args);
        default: return {};
    }
}

juce::String selectedSpotsText (const LaneModel& lane, const ViewState& state)
{
    juce::StringArray names;
    for (const auto* item : selectedItems (lane, state))
        names.add (spotAccessibleName (*item));
    // Separated by semicolons, because the names themselves contain commas.
    return names.joinIntoString ("; ");
}

juce::String selectionSummaryText (const LaneModel& lane, const ViewState& state)
{
    const auto items = selectedItems (lane, state);
    if (items.empty())
        return {};
    if (items.size() == 1)
        return spotAccessibleName (*items.front());
    // One spot was handled above, so the count here is 2 or more.
    return bq2::text::formatCount ({ TextId::spotsSelected_one, TextId::spotsSelected_other }, (int) items.size());
}

bool isItemSelected (const LaneModel& lane, const SpotModel& item, const ViewState& state)
{
    // Both tests are needed: the reference alone does not show that the selection belongs to this
    // lane.
    return isOpen (lane, state) && state.isSpotSelected (item.ref);
}

void announce (const juce::String& text)
{
    if (text.isNotEmpty())
        qv_gui::announceForScreenReader (text, 0);
}

void notifyValueChanged (juce::Component& component)
{
    // JUCE returns null for a component that is not accessible, and then there is nobody to
    // notify.
    if (auto* handler = component.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}
} // namespace bq_ui::timeline
