/*
 * Tests which sections are heard, given a listen mode and the on/off switches, both read from a
 * parameter tree through a getter. Each test fills a Parameters, takes a getter from it and
 * compares the results with what it expects. The first test tries listen modes with the switches
 * at their defaults, the second turns switches off, and the third parses the mode itself. The
 * count of listen mode reads shows whether a function stopped at the switch.
 */
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/state/SectionAudibility.h>

#include <gtest/gtest.h>

namespace
{
using namespace bq_sections;

// A getter over a parameter tree, counting how often the listen mode is read.
struct Parameters
{
    juce::ValueTree tree { "Analysable" };
    int listenModeReads = 0;

    // The getter holds a pointer to this object, so the object must stay in place while the getter
    // is used. It reads the tree at each call and so sees properties set after it was made.
    ParameterGetter getter()
    {
        return [this] (const AnalysableParameter& p)
        {
            // Compares addresses, so only a read through this very parameter object is counted.
            if (&p == &bq_params::listenModeActiveSection)
                ++listenModeReads;
            // A property that was not set gives the parameter's default; each test sets only what
            // it varies.
            return tree.getProperty (p.getId(), p.getDefaultValue());
        };
    }
};

const ParameterSection* const allSections[] = { &clean, &lowend, &gate, &dynamics, &breath, &sibilance, &mouthNoise };
} // namespace

TEST (SectionAudibility, listenModeSinglesOutWhatIsHeard)
{
    struct Case
    {
        const char* listenMode;
        bool pops, lowend;
        std::vector<const ParameterSection*> audibleSections;
    };
    const std::vector<const ParameterSection*> every (std::begin (allSections), std::end (allSections));
    const Case cases[] = {
        { "", true, true, every },
        { "Dynamics", true, true, every }, // not a listen mode of its own
        { "Unknown", true, true, every },
        { "Pops", true, false, {} },
        { "BreathsSibilantsPops", true, false, { &breath, &sibilance } },
        { "Tone", false, true, { &lowend } },
        { "Level", false, false, { &dynamics } },
        { "Lowend", true, true, { &lowend } },
        { "Gate", false, false, { &gate } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.listenMode);
        Parameters parameters;
        parameters.tree.setProperty ("ListenModeActiveSection", c.listenMode, nullptr);
        const auto getter = parameters.getter();

        EXPECT_EQ (isPopsAudible (getter), c.pops);
        EXPECT_EQ (isLowendAudible (getter), c.lowend);
        for (const auto* section : allSections)
        {
            SCOPED_TRACE (section->getName());
            // Under "Pops" the list is empty, so all seven sections are expected to be silent.
            const bool expected = std::find (c.audibleSections.begin(), c.audibleSections.end(), section)
                                  != c.audibleSections.end();
            EXPECT_EQ (isSectionAudible (*section, getter), expected);
        }
    }
}

TEST (SectionAudibility, aSwitchThatIsOffSilencesWithoutReadingTheListenMode)
{
    Parameters parameters;
    parameters.tree.setProperty ("ListenModeActiveSection", "Lowend", nullptr);
    parameters.tree.setProperty ("EnablePops", false, nullptr);
    parameters.tree.setProperty ("EnableLowend", false, nullptr);
    parameters.tree.setProperty ("EnableBreath", false, nullptr);
    const auto getter = parameters.getter();

    EXPECT_FALSE (isPopsAudible (getter));
    EXPECT_FALSE (isLowendAudible (getter));
    EXPECT_FALSE (isSectionAudible (lowend, getter));
    EXPECT_FALSE (isSectionAudible (breath, getter));
    EXPECT_EQ (parameters.listenModeReads, 0);

    // With the listen mode off, only the switch decides.
    parameters.tree.setProperty ("ListenModeActiveSection", "", nullptr);
    // Breath is still switched off from above; no switch is set for the gate, which is heard with
    // its default.
    EXPECT_FALSE (isSectionAudible (breath, getter));
    EXPECT_TRUE (isSectionAudible (gate, getter));
}

TEST (SectionAudibility, parsesTheListenModeThroughTheGetter)
{
    Parameters parameters;
    parameters.tree.setProperty ("ListenModeActiveSection", "Level", nullptr);
    const auto mode = parseListenMode (parameters.getter());
    EXPECT_TRUE (mode.active);
    EXPECT_FALSE (mode.hearDifference);
    EXPECT_EQ (parameters.listenModeReads, 1);
}
