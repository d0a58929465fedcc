#pragma once

#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <juce_gui_basics/juce_gui_basics.h>

// What the timeline tells a screen reader about lanes and spots. [message thread]

namespace bq_ui::timeline
{
/** The lane's value text and "Edited by hand", as they apply. */
juce::String laneAccessibleText (const LaneModel& lane);
/** The same for a header, whose value and edited flag may be summed over several sources. */
juce::String laneAccessibleDescription (const juce::String& valueText, bool edited);
/** "Pause, 0:01.50 to 0:02.25, turned down to −20 dB" and the like. */
juce::String spotAccessibleName (const SpotModel& item);
/** The names of the lane's selected spots, in the selection's order. */
juce::String selectedSpotsText (const LaneModel& lane, const ViewState& state);
/** One selected spot's name, or how many are selected. */
juce::String selectionSummaryText (const LaneModel& lane, const ViewState& state);
bool isItemSelected (const LaneModel& lane, const SpotModel& item, const ViewState& state);

/** Speaks the text through the screen reader (nothing for an empty text). */
void announce (const juce::String& text);
/** Tells the accessibility layer that the component's value changed. */
void notifyValueChanged (juce::Component& component);
} // namespace bq_ui::timeline
