/*
 * Tests the parameter definitions: conversion between value and text, what setValueFromText
 * accepts, when a definition is valid and how a value is read from a tree. Where several inputs
 * share one rule they are listed as named cases and run through the same expectation. The
 * definitions hold no value, so the tests pass in a fresh tree when something is stored or read.
 */
#include <qv_vt/qv_vt.h>

#include <gtest/gtest.h>

namespace
{
// Shared by the helper and the tests, so that the property written by a definition can be found in
// the tree by the same identifier.
const juce::Identifier choiceId ("Choice");

qv_vt::ChoiceValueTreeParameter makeAbc()
{
    return qv_vt::ChoiceValueTreeParameter (choiceId, 0, juce::StringArray { "A", "B", "C" });
}
} // namespace

TEST (ChoiceValueTreeParameter, showsOnlyGenuineIntIndicesInsideTheChoices)
{
    const auto choice = makeAbc();
    // An empty expected text stands for a value that is no usable index. The number 1 appears as
    // int, double and 64-bit int, and only the int shows "B".
    struct Case { const char* name; juce::var value; const char* expected; };
    const Case cases[] = {
        { "int index", juce::var (1), "B" },
        { "last index", juce::var (2), "C" },
        { "double is no index", juce::var (1.0), "" },
        { "64-bit is no index", juce::var (static_cast<juce::int64> (1)), "" },
        { "past the end", juce::var (5), "" },
        { "negative", juce::var (-1), "" },
        { "text", juce::var ("B"), "" },
        { "void", juce::var(), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Calls the function member directly, so it is the built-in conversion that is tested and
        // not the fallback in convertToText.
        EXPECT_EQ (choice.valueToText (c.value), juce::String (c.expected));
    }
}

TEST (ChoiceValueTreeParameter, textGivesTheExactChoiceIndexOrVoid)
{
    const auto choice = makeAbc();

    const auto b = choice.textToValue ("B");
    // The type matters as much as the number, since valueToText shows nothing for an index that is
    // not an int.
    EXPECT_TRUE (b.isInt());
    EXPECT_EQ (static_cast<int> (b), 1);
    // Differs from the choice "B" only in case, which is enough for no match.
    EXPECT_TRUE (choice.textToValue ("b").isVoid());
    EXPECT_TRUE (choice.textToIndex ("D").isVoid());

    juce::ValueTree tree ("T");
    choice.setValueFromText ("b", tree, nullptr);
    // Refused text must not even create the property, so a later read still gives the default.
    EXPECT_FALSE (tree.hasProperty (choiceId));
    choice.setValueFromText ("C", tree, nullptr);
    // The index is stored, not the text: "C" is the third choice and gives 2.
    EXPECT_TRUE (tree[choiceId].isInt());
    EXPECT_EQ (static_cast<int> (tree[choiceId]), 2);
}

TEST (ChoiceValueTreeParameter, ownValueToTextIsKeptAndTheBuiltInTextToValueStillApplies)
{
    const qv_vt::ChoiceValueTreeParameter choice (choiceId, 0, { "A", "B" }, [] (juce::var) { return juce::String ("own"); });
    // The built-in conversion would give "B" for 1, so "own" proves that the caller's function was
    // not replaced.
    EXPECT_EQ (choice.valueToText (1), "own");
    EXPECT_EQ (static_cast<int> (choice.textToValue ("B")), 1);
}

TEST (ChoiceValueTreeParameter, copiesConvertWithTheirOwnChoicesAfterTheOriginalIsGone)
{
    // Kept on the heap so that the original can be destroyed while its copy lives on.
    std::unique_ptr<qv_vt::ChoiceValueTreeParameter> original (new qv_vt::ChoiceValueTreeParameter (makeAbc()));
    const auto copy = *original;
    original.reset();
    // Would fail if the conversion referred to the original's list through a pointer or reference
    // instead of holding its own.
    EXPECT_EQ (copy.valueToText (2), "C");
    EXPECT_EQ (static_cast<int> (copy.textToValue ("A")), 0);
}

TEST (StringChoiceValueTreeParameter, choicesDecideOnlyWhatSetValueFromTextAccepts)
{
    const juce::Identifier id ("Mode");
    // Has no list, so it accepts free text, while the next definition is limited to two choices.
    const qv_vt::StringChoiceValueTreeParameter anyText (id, "x");
    const qv_vt::StringChoiceValueTreeParameter onOff (id, "Off", juce::StringArray { "Off", "On" });

    EXPECT_TRUE (anyText.isAllowedText ("whatever"));
    // Even empty text passes when there is no list.
    EXPECT_TRUE (anyText.isAllowedText (""));
    EXPECT_TRUE (onOff.isAllowedText ("On"));
    EXPECT_FALSE (onOff.isAllowedText ("off"));

    juce::ValueTree tree ("T");
    onOff.setValueFromText ("off", tree, nullptr);
    // The refused text leaves the tree without the property, so the later check cannot be
    // satisfied by a leftover value.
    EXPECT_FALSE (tree.hasProperty (id));
    anyText.setValueFromText ("free text", tree, nullptr);
    EXPECT_EQ (tree[id].toString(), "free text");

    // The built-in conversions pass text through unchecked.
    EXPECT_EQ (onOff.textToValue ("off").toString(), "off");
    EXPECT_EQ (onOff.valueToText ("On"), "On");
}

TEST (ValueTreeParameter, validityFollowsIdentifierDefaultAndTheKindsCondition)
{
    const juce::Identifier id ("P");
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    juce::NormalisableRange<float> flat (0.0f, 1.0f);
    // The end is changed after construction because the constructor of juce::NormalisableRange
    // asserts in debug builds that the end lies above the start.
    flat.end = flat.start;
    juce::NormalisableRange<int> flatInt (1, 2);
    flatInt.end = flatInt.start;

    // The pointer to the base class lets all kinds share one table and makes the call below go
    // through the virtual isValid.
    struct Case { const char* name; std::shared_ptr<qv_vt::ValueTreeParameter> parameter; bool valid; };
    // The two choice kinds differ on an empty list: with stored indices there is nothing to point
    // at, so the definition is invalid, while with stored text an empty list means that any text
    // will do. The empty string and false used as defaults here are not void, so they do not make
    // a definition invalid.
    const Case cases[] = {
        { "float with default", std::make_shared<qv_vt::FloatValueTreeParameter> (id, 0.5, unit), true },
        { "float without default", std::make_shared<qv_vt::FloatValueTreeParameter> (id, unit), false },
        { "float with empty range", std::make_shared<qv_vt::FloatValueTreeParameter> (id, 0.0, flat), false },
        { "int", std::make_shared<qv_vt::IntValueTreeParameter> (id, 1, juce::NormalisableRange<int> (1, 2)), true },
        { "int with empty range", std::make_shared<qv_vt::IntValueTreeParameter> (id, 1, flatInt), false },
        { "bool", std::make_shared<qv_vt::BoolValueTreeParameter> (id, false), true },
        { "choice", std::make_shared<qv_vt::ChoiceValueTreeParameter> (id, 0, juce::StringArray { "A" }), true },
        { "choice without choices", std::make_shared<qv_vt::ChoiceValueTreeParameter> (id, 0, juce::StringArray()), false },
        { "string choice without choices", std::make_shared<qv_vt::StringChoiceValueTreeParameter> (id, ""), true },
        { "empty identifier", std::make_shared<qv_vt::BoolValueTreeParameter> (juce::Identifier(), true), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A failure is reported under the case's name, and the loop goes on to the remaining
        // cases.
        EXPECT_EQ (c.parameter->isValid(), c.valid);
    }
}

TEST (ValueTreeParameter, readsTheDefaultForAMissingPropertyAndNeverClampsAStoredOne)
{
    const juce::Identifier id ("Level");
    const qv_vt::FloatValueTreeParameter withDefault (id, 0.25, juce::NormalisableRange<float> (0.0f, 1.0f));
    // Uses the same identifier and range as the definition above, so the missing default is the
    // only difference between the two reads.
    const qv_vt::FloatValueTreeParameter withoutDefault (id, juce::NormalisableRange<float> (0.0f, 1.0f));

    juce::ValueTree tree ("T");
    EXPECT_EQ (static_cast<double> (withDefault.getValue (tree)), 0.25);
    // Void tells the caller that there is neither a stored value nor a default.
    EXPECT_TRUE (withoutDefault.getValue (tree).isVoid());

    tree.setProperty (id, 7.5, nullptr);
    // 7.5 lies far outside the range 0 to 1, and is returned neither limited to 1 nor replaced by
    // the default 0.25.
    EXPECT_EQ (static_cast<double> (withDefault.getValue (tree)), 7.5);
}
