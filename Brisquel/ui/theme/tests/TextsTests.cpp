/*
 * Checks the text lookup from the table upwards: row keys and plural pairs, lookups with ids
 * outside the table, placeholder filling, then the two process-wide hooks. The plain tests expect
 * English wording, so they depend on no provider being installed and pseudo-localisation being
 * off. The tests that switch a hook on use the TextHooks fixture, whose destructor switches both
 * off again.
 */
#include <Brisquel/ui/theme/text/Texts.h>

#include <gmock/gmock.h>

#include <set>

using namespace bq2::text;

namespace
{
juce::String utf8 (const char* text)
{
    // The bytes above 127 in the expected texts need fromUTF8; juce::String's plain char
    // constructor is meant for ASCII.
    return juce::String::fromUTF8 (text);
}

/** Restores the process-wide hooks whatever a test did with them. */
struct TextHooks : ::testing::Test
{
    // Runs even when a fatal assertion ends the test early. The provider is a local of the test
    // body and is already gone by now, so its pointer must not stay installed for the next test.
    ~TextHooks() override
    {
        setOverrideProvider (nullptr);
        setPseudoLocalisation (false);
    }
};

struct FakeProvider : OverrideProvider
{
    // Answers for a single id, so one provider exercises both the replacement and the fallback to
    // English.
    juce::String textFor (TextId id) override { return id == TextId::play ? replacement : juce::String(); }
    // Deliberately the opposite of English for 1 and 2, which shows whether the provider or the
    // built-in rule chose the form.
    bool usesOneForm (int count) override { return count == 2; }
    juce::String replacement = "Abspielen";
};
} // namespace

TEST (TextTable, everyRowHasAUniqueKeyAndATextAndPluralRowsComeInPairs)
{
    std::set<std::string> keys;
    for (int i = 0; i < textIdCount; ++i)
    {
        // Ids are consecutive from 0, so a cast index reaches each row once.
        const auto id = static_cast<TextId> (i);
        const std::string key = keyOf (id);
        SCOPED_TRACE (key);
        EXPECT_FALSE (key.empty());
        EXPECT_TRUE (keys.insert (key).second) << "duplicate key";
        EXPECT_TRUE (getEnglish (id).isNotEmpty());

        if (key.ends_with ("_one"))
        {
            // Fatal, because the next check looks up row i + 1.
            ASSERT_LT (i + 1, textIdCount);
            // Dropping the 4 characters of "_one" leaves the stem: "x_one" must be followed
            // directly by "x_other".
            EXPECT_EQ (std::string (keyOf (static_cast<TextId> (i + 1))), key.substr (0, key.size() - 4) + "_other");
        }
        // Catches an "_other" row without its partner. In row 0 the lookup of id -1 gives "",
        // which fails the check without reading outside the table.
        if (key.ends_with ("_other"))
            EXPECT_TRUE (std::string (keyOf (static_cast<TextId> (i - 1))).ends_with ("_one"));
    }
}

TEST (TextTable, rowsKeepTheirTypographyAndLineBreaks)
{
    EXPECT_EQ (std::string (keyOf (TextId::brandProduct)), "brandProduct");
    EXPECT_EQ (static_cast<int> (TextId::brandProduct), 0);
    EXPECT_EQ (get (TextId::analysing), utf8 ("Analysing\xe2\x80\xa6"));
    EXPECT_EQ (get (TextId::keyUp), utf8 ("\xe2\x86\x91"));
    EXPECT_EQ (get (TextId::presetNameReserved), utf8 ("\xe2\x80\x9c{name}\xe2\x80\x9d is the default preset. Use Save as Default."));
    EXPECT_EQ (get (TextId::audioDeviceChangedMessage),
               "Your audio device configuration has been changed externally.\n\n"
               "Please restart the application to re-enable audio playback.");
    // get leaves {count} in place; only formatCount fills it.
    EXPECT_EQ (get (TextId::dropProcessSeveral_other), "Process {count} files");
}

TEST (TextTable, anIdBeyondTheTableAnswersEmptyTexts)
{
    // One below the table, the first index past it and one far past it. Each lookup also reaches
    // the jassertfalse in rowOf, which stops a debug build that runs under a debugger.
    for (const int index : { -1, textIdCount, textIdCount + 1000 })
    {
        const auto id = static_cast<TextId> (index);
        EXPECT_EQ (get (id), juce::String());
        EXPECT_EQ (getEnglish (id), juce::String());
        EXPECT_EQ (std::string (keyOf (id)), "");
        EXPECT_EQ (format (id, { { "name", "x" } }), juce::String());
    }
}

// Arguments run in list order over the result so far, so order matters: with b = "y" listed before
// a = "{b}", the text "{a}" would end as "{b}".
TEST (TextFormat, fillsEveryPlaceholderNamedAndLeavesTheRest)
{
    EXPECT_EQ (format (TextId::play, { { "name", "x" } }), "Play");
    EXPECT_EQ (format (TextId::spotRange, { { "start", "1.0" } }), utf8 ("1.0 \xe2\x80\x93 {end}  \xc2\xb7  {length}"));
    EXPECT_EQ (substitute ("{a} and {a}", { { "a", "x" } }), "x and x");
    // A value holding a later argument's placeholder is filled by that argument.
    EXPECT_EQ (substitute ("{a}", { { "a", "{b}" }, { "b", "y" } }), "y");
    EXPECT_EQ (substitute ("{b}", { { "a", "x" } }), "{b}");
}

// Without a provider only exactly 1 takes the _one form, so 0 and -1 are plural.
TEST (TextFormat, formatCountChoosesTheFormByTheCountAndFillsCountFirst)
{
    const Plural pauses { TextId::countPauses_one, TextId::countPauses_other };
    const struct
    {
        int count;
        const char* expected;
    } cases[] = { { 1, "1 pause" }, { 0, "0 pauses" }, { 2, "2 pauses" }, { -1, "-1 pauses" } };
    for (const auto& c : cases)
        EXPECT_EQ (formatCount (pauses, c.count), c.expected) << c.count;

    // {count} is gone before the arguments run, so an argument named count finds nothing.
    EXPECT_EQ (formatCount (pauses, 3, { { "count", "many" } }), "3 pauses");
    const Plural selected { TextId::hintSpotsSelected_one, TextId::hintSpotsSelected_other };
    EXPECT_TRUE (formatCount (selected, 4).startsWith ("4 spots selected."));
}

TEST_F (TextHooks, aProviderReplacesTextsAndChoosesPluralFormsButNotTheEnglishTexts)
{
    FakeProvider provider;
    // Only the pointer is stored, so the change to the provider further down takes effect without
    // installing it again.
    setOverrideProvider (&provider);
    EXPECT_EQ (get (TextId::play), "Abspielen");
    EXPECT_EQ (getEnglish (TextId::play), "Play");
    EXPECT_EQ (get (TextId::pause), "Pause") << "an empty answer keeps the English text";

    const Plural pauses { TextId::countPauses_one, TextId::countPauses_other };
    // The provider claims 2 for the _one form, so the singular wording appears with the number 2.
    EXPECT_EQ (formatCount (pauses, 2), "2 pause");
    EXPECT_EQ (formatCount (pauses, 1), "1 pauses");

    provider.replacement = {};
    EXPECT_EQ (get (TextId::play), "Play");
}

TEST_F (TextHooks, pseudoLocalisationAccentsAndLengthensTextsButKeepsPlaceholders)
{
    // 4 characters times 0.4 is 1.6, rounded up to 2 extra characters: a space and the first
    // letter again.
    EXPECT_EQ (pseudoLocalise ("Play"), utf8 ("Pl\xc3\xa1y P"));
    // The 7 characters outside the braces, space included, give 2.8, rounded up to 3: a space and
    // the first two letters, already accented.
    EXPECT_EQ (pseudoLocalise ("{count} pauses"), utf8 ("{count} p\xc3\xa1\xc3\xbas\xc3\xa9s p\xc3\xa1"));
    EXPECT_EQ (pseudoLocalise ("{line} ({key})"), "{line} ({key})") << "no letter outside braces: no extra letters";
    EXPECT_EQ (pseudoLocalise (""), "");

    setPseudoLocalisation (true);
    EXPECT_TRUE (isPseudoLocalisation());
    EXPECT_EQ (get (TextId::play), utf8 ("Pl\xc3\xa1y P"));
    EXPECT_EQ (getEnglish (TextId::play), "Play");
    // The transform runs before the placeholders are filled, so the inserted values keep their
    // plain letters.
    EXPECT_EQ (format (TextId::lineWithKey, { { "line", "Undo" }, { "key", "Ctrl+Z" } }), "Undo (Ctrl+Z)");
    EXPECT_TRUE (formatCount ({ TextId::countPauses_one, TextId::countPauses_other }, 5).startsWith ("5 p"));
}
