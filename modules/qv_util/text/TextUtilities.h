#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** value rounded to `decimals` places (halfway cases to even) and written with exactly
    that many digits after the point; no point when decimals is 0. Values too large for
    six significant digits keep the exponent form of juce::String (double).
    (3.14159, 2) -> "3.14", (2.5, 0) -> "2", (1, 3) -> "1.000". */
juce::String formatDecimals (double value, int decimals);

/** The number formatDecimals writes. */
double roundToDecimals (double value, int decimals);

juce::String boolToString (bool value);

/** `count` random letters, each in A-Z or a-z; for unique file and folder names. */
juce::String randomLetters (int count);

juce::int64 millisecondsToDays (juce::int64 milliseconds);

/** The operating system's id of the calling thread, in decimal. */
juce::String getCurrentThreadIdText();

/** The text before the first "."; the whole text when there is none. */
juce::String upToFirstDot (const juce::String& text);

/** "ABCDEFGHIJKLMNOPQRSTUVWXYZ" */
const juce::String& getAlphabet();
/** The alphabet's letter at index; 0 outside 0..25. */
juce::juce_wchar getAlphabetLetter (int index);

/** A case-insensitive copy holding each value under prefix + key + suffix. */
juce::StringPairArray withPrefixedKeys (const juce::StringPairArray& pairs, const juce::String& prefix,
                                        const juce::String& suffix);
} // namespace qv_util
