/*
 * Builds a new map of mode numbers to texts on each call.
 */
#include "EditingMode.h"

std::map<int, juce::String> getEditingModeNames()
{
    return { { TrackBased, "Track-Based" }, { ClipBased, "Clip-Based" } };
}
