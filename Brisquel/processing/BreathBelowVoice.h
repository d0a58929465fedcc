#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Display, parsing and migration of the breath depth "BreathBelowVoice": how far, in dB,
// each breath is set below the voice around it (6 .. 49, 49 = breaths removed). A tree of
// the current scheme carries "BreathBelowVoiceMax" = 48.

/** Above 48 "Removed"; otherwise the nearest whole number (ties to even) and " dB". */
juce::String breathBelowVoiceValueToText (float value);

/** "r..." or a text containing "inf" (any case) gives 49; otherwise |leading number| held
    within 6 .. 49, so a text without a number gives 6. */
float breathBelowVoiceTextToValue (const juce::String& text);

/** Brings the breath settings of a tree written by an older version to the current scale and
    marks it converted. Idempotent; true when it changed the tree. */
bool migrateBreathBelowVoiceMax (juce::ValueTree& parameterTree);

/** Marks a tree as one of the current scheme ("BreathBelowVoiceMax" = 48). */
void markBreathBelowVoiceMigrated (juce::ValueTree& parameterTree);
