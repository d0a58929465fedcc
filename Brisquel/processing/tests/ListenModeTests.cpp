/*
 * These tests pin the texts offered for listening and what each one turns into: the sections it
 * selects, the pops and tone flags, and whether the difference is heard. The coverage test sends
 * text through the same parser and asks the result about one section at a time. Sections are
 * compared by address, so the expectations point at the shared section objects.
 */
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/ListenMode.h>

#include <gtest/gtest.h>

namespace
{
using namespace bq_sections;
} // namespace

TEST (ListenMode, choicesAreTheSectionsThenTheListenTargets)
{
    EXPECT_EQ (getListenModeChoices(),
               juce::StringArray ({ "Clean", "Lowend", "Gate", "Dynamics", "Breath", "Sibilance", "Mouth Noise",
                                    "Pops", "Tone", "BreathsSibilantsPops", "Level" }));
}

TEST (ListenMode, parsesTargetsAndSectionNames)
{
    struct Case
    {
        const char* text;
        bool active;
        std::vector<const ParameterSection*> sections;
        bool pops, tone, hearDifference;
    };
    // Matching is case-sensitive, so "pops" stays inactive. "Dynamics" is an offered choice that
    // parses as inactive too; the dynamics section is reached through "Level", the one case here
    // that turns hearDifference off.
    const Case cases[] = {
        { "", false, {}, false, false, true },
        { "Pops", true, {}, true, false, true },
        { "BreathsSibilantsPops", true, { &breath, &sibilance }, true, false, true },
        { "Tone", true, {}, false, true, true },
        { "Level", true, { &dynamics }, false, false, false },
        { "Lowend", true, { &lowend }, true, true, true },
        { "Breath", true, { &breath }, false, false, true },
        { "Mouth Noise", true, { &mouthNoise }, false, false, true },
        { "Dynamics", false, {}, false, false, true },
        { "pops", false, {}, false, false, true },
        { "Unknown", false, {}, false, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto mode = ListenMode::fromText (c.text);
        EXPECT_EQ (mode.active, c.active);
        // The vectors compare element by element, order included, so "BreathsSibilantsPops" has to
        // list breath before sibilance.
        EXPECT_EQ (std::vector<const ParameterSection*> (mode.sections.begin(), mode.sections.end()), c.sections);
        EXPECT_EQ (mode.pops, c.pops);
        EXPECT_EQ (mode.tone, c.tone);
        EXPECT_EQ (mode.hearDifference, c.hearDifference);
    }
}

TEST (ListenMode, coversLowendThroughPopsOrToneAndOtherSectionsWhenListed)
{
    struct Case { const char* text; const ParameterSection* section; bool covered; };
    // "Pops" and "Tone" list no section yet cover lowend, so coverage cannot be read from the
    // section list alone. Empty text is inactive and still covers gate.
    const Case cases[] = {
        { "", &gate, true },
        { "Pops", &lowend, true },
        { "Tone", &lowend, true },
        { "Tone", &gate, false },
        { "BreathsSibilantsPops", &sibilance, true },
        { "BreathsSibilantsPops", &clean, false },
        { "Level", &dynamics, true },
        { "Gate", &gate, true },
        { "Gate", &lowend, false },
        { "Gate", nullptr, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " / " + (c.section != nullptr ? c.section->getName() : "none"));
        EXPECT_EQ (ListenMode::fromText (c.text).covers (c.section), c.covered);
    }
}
