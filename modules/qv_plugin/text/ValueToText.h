#pragma once

#include <juce_core/juce_core.h>

namespace qv_plugin
{
// Value-to-text functions in the shape JUCE expects of a parameter (value, maximum length);
// the length is ignored. Unit spellings are part of what users see and must stay as they are.

/** A fraction as a whole percentage: 0.5 gives "50%". */
juce::String percentToText (float value, int maximumLength);

/** "-inf" at -60 and below, else one decimal and " db". */
juce::String decibelsToText (float value, int maximumLength);

/** Above 999 in kilohertz with one decimal (" Khz"), else whole hertz (" Hz"). */
juce::String hertzToText (float value, int maximumLength);

/** As hertzToText with two decimals in both branches. */
juce::String hertzToTextPrecise (float value, int maximumLength);

/** Keeps a normalised value inside 0 .. 0.9999, so that it never reaches 1. */
float clampNormalisedValue (float value);
} // namespace qv_plugin
