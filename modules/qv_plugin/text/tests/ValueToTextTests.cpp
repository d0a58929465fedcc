/*
 * Pins down the exact text of the formatting functions, including unit spelling, rounding and the
 * switch between units, and then the limits of clampNormalisedValue(). Both tests walk through a
 * table, and SCOPED_TRACE names the row that fails.
 */
#include <qv_plugin/qv_plugin.h>

#include <gtest/gtest.h>

TEST (ValueToText, spellsUnitsAndThresholdsExactly)
{
    // The function pointer lets one loop cover all formatters, as they share a signature.
    struct Case { const char* name; juce::String (*function) (float, int); float value; const char* expected; };
    // Rows come in pairs around each threshold: -60 against -59.99 and 999 against 999.01. The
    // just-above rows show that the branch is chosen before rounding.
    const Case cases[] = {
        { "percent half", qv_plugin::percentToText, 0.5f, "50%" },
        { "percent rounds", qv_plugin::percentToText, 0.123f, "12%" },
        { "percent whole", qv_plugin::percentToText, 1.0f, "100%" },
        { "decibels at the floor", qv_plugin::decibelsToText, -60.0f, "-inf" },
        { "decibels far below", qv_plugin::decibelsToText, -1000.0f, "-inf" },
        { "decibels just above the floor", qv_plugin::decibelsToText, -59.99f, "-60.0 db" },
        { "decibels one decimal", qv_plugin::decibelsToText, -12.34f, "-12.3 db" },
        { "decibels zero", qv_plugin::decibelsToText, 0.0f, "0.0 db" },
        { "hertz at the threshold", qv_plugin::hertzToText, 999.0f, "999 Hz" },
        { "hertz just above", qv_plugin::hertzToText, 999.01f, "1.0 Khz" },
        { "hertz below a kilohertz", qv_plugin::hertzToText, 999.5f, "1.0 Khz" },
        { "kilohertz", qv_plugin::hertzToText, 1500.0f, "1.5 Khz" },
        { "precise hertz", qv_plugin::hertzToTextPrecise, 440.0f, "440.00 Hz" },
        { "precise low", qv_plugin::hertzToTextPrecise, 20.0f, "20.00 Hz" },
        { "precise kilohertz", qv_plugin::hertzToTextPrecise, 12000.0f, "12.00 Khz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.function (c.value, 8), juce::String (c.expected));
        EXPECT_EQ (c.function (c.value, 1), juce::String (c.expected)); // the length is ignored
    }
}

TEST (ValueToText, normalisedValuesNeverReachOne)
{
    struct Case { float value, expected; };
    // 1 and 2 test the upper limit, -0.5 the lower one, and 0.25 a value that passes unchanged.
    for (const auto& c : { Case { 1.0f, 0.9999f }, Case { 2.0f, 0.9999f }, Case { -0.5f, 0.0f }, Case { 0.25f, 0.25f } })
    {
        SCOPED_TRACE (c.value);
        // Exact comparison works because clamping returns either the input or one of the limits,
        // without arithmetic.
        EXPECT_EQ (qv_plugin::clampNormalisedValue (c.value), c.expected);
    }
}
