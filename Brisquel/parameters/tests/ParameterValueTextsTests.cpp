/*
 * Pins the conversions between parameter values and the texts shown for them, in both directions.
 * Units, blanks and decimals are compared exactly, so a changed spelling fails here. Neither
 * direction clamps to a parameter's range.
 */
#include <Brisquel/parameters/ParameterValueTexts.h>

#include <gtest/gtest.h>

TEST (ParameterValueTexts, matchTheProductsSpellingsCharacterForCharacter)
{
    struct Case { const char* name; juce::String (*function) (juce::var); juce::var value; juce::String expected; };
    // Limits are inclusive: 1000 is already "1.0kHz" and 1000 ms is "1.0 S", while -60 and below
    // give "-inf dB". The value -6.25 lies exactly between two one-decimal texts and has to give
    // "-6.2". Note that the two millisecond functions spell the unit differently, "ms" and "mS".
    const Case cases[] = {
        { "percent", percentValueToText, 0.5, "50%" },
        { "percent above one", percentValueToText, 1.5, "150%" },
        { "hertz", hertzValueToText, 500.0, "500 Hz" },
        { "kilohertz", kilohertzOrHertzValueToText, 4000.0, "4.0kHz" },
        { "kilohertz at the threshold", kilohertzOrHertzValueToText, 1000.0, "1.0kHz" },
        { "hertz below the threshold", kilohertzOrHertzValueToText, 999.0, "999Hz" },
        { "hertz without blank", kilohertzOrHertzValueToText, 750.0, "750Hz" },
        { "decibel", decibelValueToText, 44.0, "44.0 dB" },
        { "decibel negative", decibelValueToText, -6.25, "-6.2 dB" },
        { "minus infinity at the range start", decibelOrMinusInfValueToText, -60.0, "-inf dB" },
        { "minus infinity below the range", decibelOrMinusInfValueToText, -80.0, "-inf dB" },
        { "just above the range start", decibelOrMinusInfValueToText, -59.9, "-59.9 dB" },
        { "decibel level", decibelOrMinusInfValueToText, -40.0, "-40.0 dB" },
        { "milliseconds", millisecondsValueToText, 25.0, "25.0 ms" },
        { "milliseconds below a second", millisecondsOrSecondsValueToText, 999.0, "999 mS" },
        { "seconds at a second", millisecondsOrSecondsValueToText, 1000.0, "1.0 S" },
        { "milliseconds", millisecondsOrSecondsValueToText, 750.0, "750 mS" },
        { "seconds", millisecondsOrSecondsValueToText, 2500.0, "2.5 S" },
        { "integrated loudness", lufsIValueToText, -24.0, "-24.0 LUFS-I" },
        { "short-term loudness", maxLufsSValueToText, -22.0, "-22.0 Max LUFS-S" },
        { "times", timesValueToText, 2.0, "2.00 x" },
        { "decibel per octave", decibelPerOctaveValueToText, 0.0, "0.00 dB/oct" },
        { "decibel per octave squared", decibelPerOctaveSquaredValueToText, 9.0,
          juce::String (juce::CharPointer_UTF8 ("9.00 dB/oct\xc2\xb2")) },
        { "one decimal", oneDecimalValueToText, 3.0, "3.0" },
        { "stored as int", oneDecimalValueToText, 3, "3.0" },
        { "out of range is shown as is", percentValueToText, -2.0, "-200%" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.function (c.value), c.expected);
    }
}

TEST (ParameterValueTexts, textsGiveUnclampedValuesAndZeroWithoutANumber)
{
    struct Case { const char* name; juce::var (*function) (juce::String); const char* text; double expected; };
    // Percent texts are divided by 100, so "250 %" gives 2.5. A lower-case x is dropped on either
    // side of the number; "X2" keeps its letter, does not start with a number and so gives 0.
    const Case cases[] = {
        { "percent with sign", percentTextToValue, "75%", 0.75 },
        { "percent bare", percentTextToValue, "50", 0.5 },
        { "percent with sign, half", percentTextToValue, "50%", 0.5 },
        { "percent not clamped", percentTextToValue, "250 %", 2.5 },
        { "percent without number", percentTextToValue, "abc", 0.0 },
        { "times with unit", timesTextToValue, "1.5 x", 1.5 },
        { "times with leading unit", timesTextToValue, "x 1.25", 1.25 },
        { "times without number", timesTextToValue, "x", 0.0 },
        { "upper-case unit is not removed", timesTextToValue, "X2", 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto value = c.function (c.text);
        // Needed next to the value check: an empty var converts to 0.0 as well, but the functions
        // have to return a real double when the text holds no number.
        EXPECT_TRUE (value.isDouble());
        EXPECT_DOUBLE_EQ (static_cast<double> (value), c.expected);
    }
}
