/*
 * Checks text lookup by dotted key, choice of the plural form by count, placeholder filling and
 * the English-only lookup. The second test installs a provider that changes the normal text, to
 * show that the English path goes round it.
 */
#include <Brisquel/ui/editor/texts/KeyedText.h>

#include <gtest/gtest.h>

using namespace bq2::text;

TEST (KeyedText, pluralsPlaceholdersAndWholeKeys)
{
    // The count picks the form: 1 gives "block", 3 gives "blocks".
    EXPECT_EQ (resolve (KeyedText ("analysis.running", 1, {})), "1 block left");
    EXPECT_EQ (resolve (KeyedText ("analysis.running", 3, {})), "3 blocks left");
    EXPECT_EQ (resolve (KeyedText ("fix.tone.name")), get (TextId::fixTone));

    // Two keys may share a row; keys match only whole and case-sensitively.
    EXPECT_EQ (getForKey ("control.sibilants.sensitivity"), getForKey ("control.mouthClicks.sensitivity"));
    // Without this, two failed lookups would also compare equal above.
    EXPECT_FALSE (getForKey ("control.sibilants.sensitivity").isEmpty());
    EXPECT_EQ (getForKey ("fix.tone.nam"), "");
    EXPECT_EQ (getForKey ("Fix.tone.name"), "");
    EXPECT_EQ (resolve (KeyedText ("no.such.key", 2, {})), "");
    EXPECT_EQ (getEnglishForKey ("fix.noiseRoom.name"), "Noise & Room");

    // After the first pair the text is "x and {b}, x"; the second then inserts "{a}", which stays
    // because its pair has already run.
    EXPECT_EQ (applyPlaceholders ("{a} and {b}, {a}", { { "a", "x" }, { "b", "{a}" } }), "x and {a}, x") << "pairs apply in list order";
    EXPECT_EQ (applyPlaceholders ("{missing} stays", { { "a", "x" } }), "{missing} stays");
}

TEST (KeyedText, englishStaysEnglishUnderAnotherLanguage)
{
    struct Shouting : OverrideProvider
    {
        juce::String textFor (TextId id) override { return getEnglish (id).toUpperCase(); }
        bool usesOneForm (int count) override { return count == 1; }
    } shouting;

    setOverrideProvider (&shouting);
    EXPECT_EQ (getForKey ("fix.noiseRoom.name"), "NOISE & ROOM");
    EXPECT_EQ (getEnglishForKey ("fix.noiseRoom.name"), "Noise & Room");
    // shouting is local, so it must be uninstalled before it goes out of scope.
    setOverrideProvider (nullptr);
}
