/*
 * Formats a node's index and its bounds, rounded to two decimals, for the list's toString().
 */
#include "SortedTimeRangeList.h"

namespace qv_data_structures::detail
{
juce::String formatNodePrefix (int index, juce::Range<double> range)
{
    return "  [" + juce::String (index) + "] " + " (" + juce::String (range.getStart(), 2) + " - "
           + juce::String (range.getEnd(), 2) + ") ";
}
} // namespace qv_data_structures::detail
