/*
 * Checks the parts of a parameter definition that need no analysis: category names, typed views,
 * display names and comparison. The tests read the product's own registered parameters, so a
 * change to an identifier or kind there shows up here. The tables run one case per row, with a
 * trace naming the row that failed.
 */
#include <Brisquel/parameters/ProductParameters.h>

#include <gtest/gtest.h>

TEST (AnalysableParameter, categoriesHaveTheirNamesAndOthersNone)
{
    struct Case { int category; const char* expected; };
    // 4 is the count that closes the list of categories and still has a name. -1 and 5 lie just
    // outside on either side.
    const Case cases[] = { { 0, "Analysis" }, { 1, "AnalysisHidden" }, { 2, "Playback" }, { 3, "Other" },
                           { 4, "NumCategories" }, { -1, "" }, { 5, "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.category);
        EXPECT_EQ (AnalysableParameter::categoryToString (c.category), c.expected);
    }
}

TEST (AnalysableParameter, typedViewsAreEmptyForOtherKindsAndShareTheDefinition)
{
    struct Case { const AnalysableParameter* parameter; bool f, i, b, c, s; };
    // The flags stand in the order float, int, bool, choice, string choice, and each row sets
    // exactly one. A string choice must not pass as a plain choice, nor the other way round.
    const Case cases[] = {
        { &bq_params::rideSpeed, true, false, false, false, false },
        { &bq_params::mouthNoiseMethod, false, true, false, false, false },
        { &bq_params::bypass, false, false, true, false, false },
        { &bq_params::gateMode, false, false, false, true, false },
        { &bq_params::lowcutMode, false, false, false, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter->getId().toString());
        EXPECT_EQ (c.parameter->asFloat() != nullptr, c.f);
        EXPECT_EQ (c.parameter->asInt() != nullptr, c.i);
        EXPECT_EQ (c.parameter->asBool() != nullptr, c.b);
        EXPECT_EQ (c.parameter->asChoice() != nullptr, c.c);
        EXPECT_EQ (c.parameter->asStringChoice() != nullptr, c.s);
    }

    // The count is compared with its earlier value rather than a fixed number, since others may
    // hold the definition too.
    const auto before = bq_params::lowcutMode.parameter.use_count();
    {
        // The view is a second owner of the same object, not a copy. The inner block ends its life
        // before the count is read again.
        const auto view = bq_params::lowcutMode.asStringChoice();
        EXPECT_EQ (view.get(), bq_params::lowcutMode.parameter.get());
        EXPECT_EQ (bq_params::lowcutMode.parameter.use_count(), before + 1);
    }
    EXPECT_EQ (bq_params::lowcutMode.parameter.use_count(), before);
}

TEST (AnalysableParameter, displayNamesSplitAtEveryLaterCapital)
{
    struct Case { const AnalysableParameter* parameter; const char* expected; };
    // A blank goes before each capital after the first character, so runs of capitals are split as
    // well: "LFFreq" becomes "L F Freq". An underscore is no capital and stays with the letter
    // before it, which gives "T_ W".
    const Case cases[] = {
        { &bq_params::breathBelowVoice, "Breath Below Voice" },
        { &bq_params::enablePops, "Enable Pops" },
        { &bq_params::presetWasEdited, "P R E S E T_ W A S_ E D I T E D" },
        { &bq_params::spectralExtensionLFFreq, "Spectral Extension L F Freq" },
        { &bq_params::gain, "Gain" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (c.parameter->getDisplayName(), c.expected);
    }
}

TEST (AnalysableParameter, comparesByIdentifier)
{
    // Both operators are tried, since code may use either one.
    EXPECT_TRUE (bq_params::gain == bq_params::gain);
    EXPECT_TRUE (bq_params::gain != bq_params::bypass);
}
