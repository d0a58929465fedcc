#pragma once

#include <juce_core/juce_core.h>

// The value texts of the product's parameters, in the shape of a qv_vt definition's
// valueToText (juce::String (juce::var)) and textToValue (juce::var (juce::String)).
// The unit spellings are what users see and are stored nowhere; keep them as they are.
// The text-to-value functions neither clamp nor snap.

juce::String percentValueToText (juce::var value);            ///< 0.5 -> "50%"
juce::var percentTextToValue (juce::String text);             ///< "75%" or "75" -> 0.75
juce::String hertzValueToText (juce::var value);              ///< 500 -> "500 Hz"
juce::String kilohertzOrHertzValueToText (juce::var value);   ///< 4000 -> "4.0kHz", 750 -> "750Hz"
juce::String decibelValueToText (juce::var value);            ///< 44 -> "44.0 dB"
juce::String decibelOrMinusInfValueToText (juce::var value);  ///< -60 -> "-inf dB", -40 -> "-40.0 dB"
juce::String millisecondsValueToText (juce::var value);       ///< 25 -> "25.0 ms"
juce::String millisecondsOrSecondsValueToText (juce::var value); ///< 750 -> "750 mS", 2500 -> "2.5 S"
juce::String lufsIValueToText (juce::var value);              ///< -24 -> "-24.0 LUFS-I"
juce::String maxLufsSValueToText (juce::var value);           ///< -22 -> "-22.0 Max LUFS-S"
juce::String timesValueToText (juce::var value);              ///< 2 -> "2.00 x"
juce::var timesTextToValue (juce::String text);               ///< "1.5 x" -> 1.5
juce::String decibelPerOctaveValueToText (juce::var value);   ///< 0 -> "0.00 dB/oct"
juce::String decibelPerOctaveSquaredValueToText (juce::var value); ///< 9 -> "9.00 dB/oct²"
juce::String oneDecimalValueToText (juce::var value);         ///< 3 -> "3.0"
