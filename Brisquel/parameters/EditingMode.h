#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** How the user edits in a host: on the whole track or per clip. Stored by its text. */
enum EditingMode
{
    TrackBased = 1,
    ClipBased = 2
};

/** {1: "Track-Based", 2: "Clip-Based"}; the "EditingMode" parameter stores these texts. */
std::map<int, juce::String> getEditingModeNames();
