#pragma once

#include <juce_core/juce_core.h>

class Analysable;

/** Settings for a render that no one listens to (the command line, the batch job): loads
    `preset` into the analysable when it is a file, then ends listening to one fix alone. A
    preset saved while a fix was heard alone, the default preset that every new analysable
    starts from included, carries that solo; a render must hold the whole processing. */
void applyRenderPreset (Analysable& analysable, const juce::File& preset);
