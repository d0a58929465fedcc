/*
 * Pins the seven parameter sections: their order, looks, strength ranges and names, and the switch
 * each one owns. Sections are compared by address, since parameters refer to their section by
 * pointer. The section list and the start of the parameter registry run in parallel, so one index
 * serves both.
 */
#include <Brisquel/parameters/ProductParameters.h>

#include <gtest/gtest.h>

TEST (ParameterSection, sectionsComeInConstructionOrderWithTheirLooksRangesAndFades)
{
    struct Case
    {
        const ParameterSection* section;
        const char* name;
        juce::uint32 argb;
        float start, end, interval;
        std::vector<float> steps;
        bool fadesInside;
    };
    // The order of the rows is part of the test, as row i is compared with section i. Steps are
    // compared in the order given and need not ascend: Gate lists 0 before -48.
    const Case cases[] = {
        { &bq_sections::clean, "Clean", 0xFFFFFFFF, -60, 12, 0.5f, {}, true },
        { &bq_sections::lowend, "Lowend", 0xFFF588FF, -36, 0, 0.5f, { -30, -24, -18, -12, -6 }, true },
        { &bq_sections::gate, "Gate", 0xFFFF5858, -60, 12, 0.5f, { 0, -48, -36, -24, -12 }, true },
        { &bq_sections::dynamics, "Dynamics", 0xFFFFFF69, -15, 15, 0.1f, { -12, -6, 0, 6, 12 }, true },
        { &bq_sections::breath, "Breath", 0xFF4FFF7E, -32, 0, 0.5f, { -24, -18, -12, -6 }, false },
        { &bq_sections::sibilance, "Sibilance", 0xFF66D1FF, -24, 0, 0.5f, { -18, -12, -6 }, false },
        { &bq_sections::mouthNoise, "Mouth Noise", 0xFFFFB258, 0, 100, 0.5f, { 25, 50, 75 }, true },
    };

    const auto& all = ParameterSection::getAll();
    // Stops the test on a wrong count, before the loop indexes the list.
    ASSERT_EQ (all.size(), 7);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        EXPECT_EQ (all[static_cast<int> (i)], c.section);
        EXPECT_EQ (c.section->getName(), c.name);
        EXPECT_EQ (c.section->getColour().getARGB(), c.argb);
        const auto& range = c.section->getStrengthRange();
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        // A skew of 1 leaves the range linear.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_EQ (std::vector<float> (c.section->getStrengthSteps().begin(), c.section->getStrengthSteps().end()), c.steps);
        EXPECT_EQ (c.section->hasFadesInsideRegion(), c.fadesInside);
        EXPECT_FALSE (c.section->getDescription().isEmpty());
    }

    EXPECT_EQ (ParameterSection::getNames(),
               juce::StringArray ({ "Clean", "Lowend", "Gate", "Dynamics", "Breath", "Sibilance", "Mouth Noise" }));
}

TEST (ParameterSection, eachSectionOwnsARegisteredSwitch)
{
    const auto& registry = AnalysableParameter::getAll();
    for (int i = 0; i < ParameterSection::getAll().size(); ++i)
    {
        const auto* section = ParameterSection::getAll()[i];
        SCOPED_TRACE (section->getName());
        const auto& sw = section->getEnableParameter();
        // Fatal, because the lines below dereference the switch.
        ASSERT_NE (sw, nullptr);
        EXPECT_EQ (registry[i], sw.get()); // the switches lead the registry, in section order
        // The id drops the blanks of the section name while the description keeps them.
        EXPECT_EQ (sw->getId().toString(), "Enable" + section->getName().removeCharacters (" "));
        ASSERT_NE (sw->asBool(), nullptr);
        // The type is checked separately, because a default stored as the integer 1 would also
        // convert to true.
        EXPECT_TRUE (sw->getDefaultValue().isBool());
        EXPECT_TRUE (static_cast<bool> (sw->getDefaultValue()));
        EXPECT_EQ (sw->category, AnalysisHidden);
        EXPECT_EQ (sw->section, section);
        EXPECT_EQ (sw->description, "Enable/Disable " + section->getName() + " section");
    }
    // Spelled out for the one name with a blank, since the loop derives its expected texts from
    // the section's own name.
    EXPECT_EQ (bq_sections::mouthNoise.getEnableParameter()->getId().toString(), "EnableMouthNoise");
    EXPECT_EQ (bq_sections::mouthNoise.getEnableParameter()->description, "Enable/Disable Mouth Noise section");
}

// Case and blanks count, even a trailing one; a name that does not match gives a null pointer that
// callers have to check.
TEST (ParameterSection, findsSectionsByTheirExactName)
{
    struct Case { const char* name; const ParameterSection* expected; };
    const Case cases[] = {
        { "Mouth Noise", &bq_sections::mouthNoise },
        { "Lowend", &bq_sections::lowend },
        { "MouthNoise", nullptr },
        { "mouth noise", nullptr },
        { "Mouth Noise ", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ParameterSection::getByName (c.name), c.expected);
    }
}
