#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

TEST (FormatDecimals, roundsHalfToEvenAndPadsToTheAskedDigits)
{
    struct Case
    {
        double value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        { 3.14159, 2, "3.14" },
        { 2.5, 0, "2" },
        { 3.5, 0, "4" },
        { 1.0, 3, "1.000" },
        { 0.1 + 0.2, 2, "0.30" },
        { -0.004, 2, "0.00" },
        { 12.0, 0, "12" },
        { 12.0, 1, "12.0" },
        { 999.95, 1, "1000.0" },
        { -7.25, 1, "-7.2" },
        // Already more digits after the point than asked: nothing added.
        { 1234567.0, 2, "1.23457e+06" },
        // Large whole numbers: no 32-bit wrap-around, and the exponent keeps its point.
        { 3.0e9, 0, "3e+09" },
        { 1234567.0, 0, "1.23457e+06" },
        { 2147483648.0, 2, "2.14748e+09" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value, 10) + " / " + juce::String (c.decimals));
        EXPECT_EQ (qv_util::formatDecimals (c.value, c.decimals), c.expected);
    }

    EXPECT_DOUBLE_EQ (qv_util::roundToDecimals (3.14159, 2), 3.14);
    EXPECT_DOUBLE_EQ (qv_util::roundToDecimals (2.5, 0), 2.0);
}

TEST (RandomLetters, givesTheAskedCountOfAsciiLettersOfBothCases)
{
    EXPECT_TRUE (qv_util::randomLetters (0).isEmpty());

    juce::String all;
    for (int i = 0; i < 20; ++i)
    {
        const auto letters = qv_util::randomLetters (16);
        ASSERT_EQ (letters.length(), 16);
        EXPECT_TRUE (letters.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) << letters;
        all += letters;
    }
    // 320 letters: both cases appear, and two draws are not the same name.
    EXPECT_TRUE (all.containsAnyOf ("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_TRUE (all.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_NE (qv_util::randomLetters (16), qv_util::randomLetters (16));
}

TEST (SmallUtilities, textAndNumberHelpers)
{
    EXPECT_EQ (qv_util::boolToString (true), "true");
    EXPECT_EQ (qv_util::boolToString (false), "false");
    EXPECT_EQ (qv_util::upToFirstDot ("take.1.wav"), "take");
    EXPECT_EQ (qv_util::upToFirstDot ("no dot"), "no dot");
    EXPECT_EQ (qv_util::millisecondsToDays (86400000LL * 3 - 1), 2);
    EXPECT_EQ (qv_util::getAlphabet(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ (qv_util::getAlphabetLetter (2), 'C');
    EXPECT_EQ (qv_util::getAlphabetLetter (26), 0);
    EXPECT_EQ (qv_util::getAlphabetLetter (-1), 0);
    EXPECT_TRUE (qv_util::getCurrentThreadIdText().containsOnly ("0123456789"));

    juce::StringPairArray pairs;
    pairs.set ("level", "error");
    pairs.set ("Message", "m");
    const auto prefixed = qv_util::withPrefixedKeys (pairs, "pre_", "_post");
    EXPECT_EQ (prefixed.size(), 2);
    EXPECT_EQ (prefixed["pre_level_post"], "error");
    EXPECT_EQ (prefixed["PRE_MESSAGE_POST"], "m"); // case-insensitive
}
