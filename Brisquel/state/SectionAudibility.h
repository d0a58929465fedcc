#pragma once

#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/processing/ListenMode.h>

#include <functional>

// Whether a processing step is to be heard: its switch is on and the listen mode ("Hear
// only") has not singled out something else. The getter returns a parameter's current value,
// so these work on a chunk's parameter snapshot as well as on an analysable's live tree.
// Each reads the switch first and parses the listen mode only when it is on.

using ParameterGetter = std::function<juce::var (const AnalysableParameter&)>;

/** Reads "ListenModeActiveSection" through the getter and parses its text. */
ListenMode parseListenMode (const ParameterGetter& getter);

/** "EnablePops" is on and the listen mode is inactive or singles out the pops. */
bool isPopsAudible (const ParameterGetter& getter);

/** "EnableLowend" is on and the listen mode is inactive or singles out the tone. */
bool isLowendAudible (const ParameterGetter& getter);

/** The section's switch is on and the listen mode is inactive or hears it (Lowend: the tone;
    any other section: listed by the listen mode). */
bool isSectionAudible (const ParameterSection& section, const ParameterGetter& getter);
