/*
 * Table-driven tests pin a breath level scale in decibels that runs from 6 to 48, with 49 standing
 * for removal. They cover value to text, text to value, and the migration of stored trees to that
 * scale. The migration test builds a fresh tree for each case, migrates it and then migrates it
 * again, so the function has to recognise its own result.
 */
#include <Brisquel/processing/BreathBelowVoice.h>

#include <gtest/gtest.h>

TEST (BreathBelowVoiceText, showsWholeDecibelsUpTo48AndRemovedAbove)
{
    struct Case { float value; const char* expected; };
    // 48.5 is a tie that would round to the even 48, so the comparison with 48 has to come before
    // the rounding, or removal would read as "48 dB".
    const Case cases[] = {
        { 32.0f, "32 dB" }, { 48.0f, "48 dB" }, { 48.5f, "Removed" }, { 49.0f, "Removed" },
        { 6.0f, "6 dB" }, { 32.5f, "32 dB" }, { 33.5f, "34 dB" }, // ties go to the even number
        { 32.4f, "32 dB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (breathBelowVoiceValueToText (c.value), c.expected);
    }
}

TEST (BreathBelowVoiceText, readsRemovalWordsAndHoldsNumbersWithinTheRange)
{
    struct Case { const char* text; float expected; };
    // The sign of a number is dropped, so "-12 dB" gives 12. Numbers are held between 6 and 49:
    // "3" rises to 6 and "120" falls to 49, the removal value. Text without a number gives the
    // lower end, 6.
    const Case cases[] = {
        { "Removed", 49.0f }, { "  removed", 49.0f }, { "REMOVE", 49.0f }, { "-inf dB", 49.0f }, { "INF", 49.0f },
        { "-12 dB", 12.0f }, { "30", 30.0f }, { "3", 6.0f }, { "120", 49.0f }, { "48 dB", 48.0f },
        { "no number", 6.0f }, { "", 6.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_FLOAT_EQ (breathBelowVoiceTextToValue (c.text), c.expected);
    }
}

TEST (BreathBelowVoiceMigration, bringsOlderTreesToTheCurrentScaleOnce)
{
    struct Property { const char* name; juce::var value; };
    struct Case
    {
        const char* name;
        std::vector<Property> before;
        bool changed;
        juce::var breathBelowVoice; // expected afterwards, void when absent
    };
    // The reduction cases fit 21 minus the reduction, held between 6 and 48: -9 gives 30, -59
    // gives 80 and so 48, and 20 gives 1 and so 6. At -60 or below the result is 49 instead.
    const Case cases[] = {
        { "fixed reduction", { { "BreathFixedReduction", -9.0 } }, true, 30.0 },
        { "reduction beyond the floor removes", { { "BreathFixedReduction", -70.0 } }, true, 49.0 },
        { "reduction at the floor removes", { { "BreathFixedReduction", -60.0 } }, true, 49.0 },
        { "positive reduction is held at 6", { { "BreathFixedReduction", 20.0 } }, true, 6.0 },
        { "small reduction is held at 48", { { "BreathFixedReduction", -59.0 } }, true, 48.0 },
        { "threshold mode only reads -3", { { "BreathThresholdMode", 1 } }, true, 24.0 },
        { "threshold only reads -3", { { "BreathThreshold", -30.0 } }, true, 24.0 },
        { "depth beyond the older maximum is removal", { { "BreathBelowVoice", 45.0 } }, true, 49.0 },
        { "depth within the older maximum is kept", { { "BreathBelowVoice", 30.0 } }, true, 30.0 },
        { "depth beyond a stored older maximum",
          { { "BreathBelowVoice", 35.0 }, { "BreathBelowVoiceMax", 30.0 } }, true, 49.0 },
        { "current scale is left alone",
          { { "BreathBelowVoice", 45.0 }, { "BreathBelowVoiceMax", 48.0 } }, false, 45.0 },
        { "depth wins over older settings",
          { { "BreathBelowVoice", 20.0 }, { "BreathFixedReduction", -70.0 } }, true, 20.0 },
        { "no breath setting", { { "Other", 1 } }, false, juce::var() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree tree ("Analysable");
        for (const auto& p : c.before)
            tree.setProperty (p.name, p.value, nullptr);

        EXPECT_EQ (migrateBreathBelowVoiceMax (tree), c.changed);
        EXPECT_EQ (tree["BreathBelowVoice"], c.breathBelowVoice);
        // The stored 48 tells a migrated tree from an older one: a depth of 45 beside it is kept,
        // while 45 without it becomes 49.
        if (c.changed)
            EXPECT_EQ (static_cast<double> (tree["BreathBelowVoiceMax"]), 48.0);
        else if (! tree.hasProperty ("BreathBelowVoice"))
            EXPECT_FALSE (tree.hasProperty ("BreathBelowVoiceMax"));

        // Assigning a ValueTree shares its data, so only a deep copy gives a snapshot that the
        // second run cannot alter.
        const auto afterFirst = tree.createCopy();
        EXPECT_FALSE (migrateBreathBelowVoiceMax (tree)); // idempotent
        EXPECT_TRUE (tree.isEquivalentTo (afterFirst));
    }

    juce::ValueTree invalid;
    EXPECT_FALSE (migrateBreathBelowVoiceMax (invalid));
}
