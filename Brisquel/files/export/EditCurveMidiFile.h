#pragma once

#include "EditCurve.h"

#include <juce_core/juce_core.h>

/** The edit curve as a Standard MIDI File: format 1, one track, 480 ticks per quarter note,
    control change 7 on channel 1 (running status from the second event on), then the
    end-of-track event. Nothing else is written: no tempo, no time signature, no names. */
namespace edit_curve_midi_file
{
/** The file's bytes. Events are ordered by time, equal times keeping their order; times are
    rounded to whole ticks, and an event before tick 0 is placed at tick 0. */
[[nodiscard]] juce::MemoryBlock toBytes (const std::vector<edit_curve::Event>& events);

/** Writes the file into `folder` (created when missing) under the time-stamped name
    ending "_edit_curve.mid", never into an existing file. Returns the file, or an empty
    file when nothing was written (logged). [message thread] */
[[nodiscard]] juce::File write (const std::vector<edit_curve::Event>& events, const juce::File& folder,
                                juce::Time time);
} // namespace edit_curve_midi_file
