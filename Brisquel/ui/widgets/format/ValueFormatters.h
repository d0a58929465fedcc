#pragma once

#include <juce_core/juce_core.h>

// The short number texts of the product's widgets, rulers, inspector rows and dialogs.
// Negative decimals carry the typographic minus sign U+2212; unit texts carry their
// leading blank. Three rounding rules appear below:
//   round         nearest integer, halves away from zero
//   nearest-even  nearest integer, halves to the even neighbour
//   fixed(n)      exactly n decimals of the magnitude, halves up
// A value that is not a number (or an infinity where no rule covers it) reads as the
// placeholder "–" in place of the number, so a broken value never shows as "nan" or "inf".
// Pure functions of their arguments and the decimal separator; callable from any thread.

namespace bq2::widgets
{
/** The text that stands in for a number that is not finite. */
juce::String placeholderText();
/** "−" (U+2212) */
juce::String minusSign();

/** fixed(n) of |x|, with the decimal separator. */
juce::String formatMagnitude (double x, int decimals);
/** fixed(n) of |x| without trailing zeros or a trailing point, with the decimal separator. */
juce::String formatTrimmed (double x, int decimals);
/** formatMagnitude with "−" in front when x is negative and does not round to zero. */
juce::String formatFixed (double x, int decimals);
/** round (x) as a plain integer, "−" in front when it is negative. */
juce::String formatRoundedSigned (double x);
/** "−∞" at or below the floor; otherwise "+", "−" or (below 0.05 in size) no sign, then
    one decimal. */
juce::String formatSignedDbValue (double x, double floor);

juce::String formatDb (double x);                       ///< −3 dB
juce::String formatDbRange (double x, double floor);    ///< +3.0 dB, −∞ dB at or below the floor
juce::String formatPlusMinusDb (double x);              ///< ±6 dB
juce::String formatDecibelsOrInfinity();                ///< −∞
juce::String formatPercent (double x);                  ///< 50 %
juce::String formatPercentOf (double fraction);         ///< 0.125 -> 13 %
juce::String formatHz (double hz);                      ///< 999 Hz, 1.3 kHz
juce::String formatHzCompact (double hz);               ///< 999, 1.3k
juce::String formatSeconds (double milliseconds);       ///< 999 ms, 1.50 s
juce::String formatLufsI (double x);                    ///< −23.0 LUFS-I
juce::String formatLufsS (double x);                    ///< −14.3 LUFS-S
juce::String formatMaxLufsS (double x);                 ///< −14.3 max LUFS-S
juce::String formatRatio (double x);                    ///< 1.50× (never a sign)
juce::String formatTenths (double factor);              ///< 1.0×, 12×, 120×, 2k×
juce::String formatBytes (juce::int64 bytes);           ///< 999 B, 1 kB, 12 MB, 1.50 GB
juce::String formatMinutesSeconds (double seconds);     ///< 62:05
juce::String formatTimecode (double seconds);           ///< 1:05.43

/** The process-wide decimal separator, initially ".". */
juce::juce_wchar getDecimalSeparator();
void setDecimalSeparator (juce::juce_wchar separator);
} // namespace bq2::widgets
