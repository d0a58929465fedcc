/*
 * Builds layouts with ParameterLayoutBuilder, hands them to a real AudioProcessorValueTreeState on
 * a stub processor, and reads the parameters back from there. What is checked is therefore what
 * JUCE ends up holding, not the builder's own data. The last test covers the conversions between
 * parameter names and ids by themselves.
 */
#include <qv_plugin/processor/ParameterIds.h>
#include <qv_plugin/processor/ParameterLayoutBuilder.h>

#include <gtest/gtest.h>

#include <support/NullAudioProcessor.h>

TEST (ParameterLayoutBuilder, groupsParametersAndDropsThoseOutsideAGroup)
{
    // The 3 is the version hint, which comes back from gate_threshold below.
    qv_plugin::ParameterLayoutBuilder builder (3, {});
    builder.addBool ("lost_switch", true, nullptr, nullptr, {}); // no group open yet
    builder.addGroup ("Gate_Section");
    builder.addFloat ("gate_threshold", -40.0f, { -80.0f, 0.0f }, nullptr, nullptr, "dB");
    builder.addBool ("gate_on", false, nullptr, nullptr, {});
    builder.addGroup ("Other");
    builder.addChoice ("mode", { "a", "b", "c" }, 1, nullptr, nullptr, {});
    // Here the limits come before the default: range 1 to 9, starting at 4. addFloat takes the
    // default first and then the range.
    builder.addInt ("count", 1, 9, 4, nullptr, nullptr, "x");

    // Declared before the state, which keeps a reference to it, so that it is destroyed after the
    // state.
    qv_test::NullAudioProcessor processor;
    juce::AudioProcessorValueTreeState state (processor, nullptr, "STATE", builder.getLayout());

    EXPECT_EQ (state.getParameter ("lost_switch"), nullptr);
    // the state tree lists its children sorted by id
    EXPECT_EQ (qv_plugin::getParameterIds (state).joinIntoString (","), "count,gate_on,gate_threshold,mode");

    // Passing false lists direct children only. The size is asserted because the lines below index
    // into the array.
    const auto groups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 2);
    EXPECT_EQ (groups[0]->getID(), "Gate_Section");
    // The display name comes from the id: underscores turn into spaces and capitals stay.
    EXPECT_EQ (groups[0]->getName(), "Gate Section");
    EXPECT_EQ (groups[1]->getID(), "Other");

    // The concrete type is needed because its get() returns the plain value, not the normalised
    // one.
    auto* threshold = dynamic_cast<juce::AudioParameterFloat*> (state.getParameter ("gate_threshold"));
    ASSERT_NE (threshold, nullptr);
    EXPECT_EQ (threshold->getName (100), "gate threshold");
    EXPECT_EQ (threshold->getVersionHint(), 3);
    EXPECT_FLOAT_EQ (threshold->get(), -40.0f);
    EXPECT_EQ (threshold->getLabel(), "dB");

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter ("mode"));
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->getIndex(), 1);
    auto* count = dynamic_cast<juce::AudioParameterInt*> (state.getParameter ("count"));
    ASSERT_NE (count, nullptr);
    EXPECT_EQ (count->get(), 4);
    EXPECT_EQ (count->getRange(), juce::Range<int> (1, 9));
}

TEST (ParameterLayoutBuilder, textFunctionsReachTheParameters)
{
    // "Main" opens a group from the start, so level is kept although addGroup() is not called.
    qv_plugin::ParameterLayoutBuilder builder (1, "Main");
    // The two functions are deliberately not inverses: the doubling shows that this parser ran and
    // not a default one.
    builder.addFloat ("level", 0.0f, { -10.0f, 10.0f },
                      [] (float v, int) { return juce::String (v, 1) + " units"; },
                      [] (const juce::String& t) { return t.getFloatValue() * 2.0f; }, {});
    qv_test::NullAudioProcessor processor;
    juce::AudioProcessorValueTreeState state (processor, nullptr, "STATE", builder.getLayout());
    auto* level = state.getParameter ("level");
    ASSERT_NE (level, nullptr);
    // 2.5 normalises to (2.5 + 10) / 20 = 0.625, which becomes 2.5 again before it is formatted.
    EXPECT_EQ (level->getText (level->convertTo0to1 (2.5f), 20), "2.5 units");
    // "3" is parsed to 6, normalised to 0.8 and converted back to 6.
    EXPECT_FLOAT_EQ (level->convertFrom0to1 (level->getValueForText ("3")), 6.0f);
}

TEST (ParameterIds, conversions)
{
    struct Case
    {
        const char* input;
        const char* toName;
        const char* toId;
    };
    // Both functions run on each input. Spaces are replaced one by one, so two spaces give two
    // underscores, and only the id direction lowers the case.
    const Case cases[] = {
        { "Gate Threshold", "Gate Threshold", "gate_threshold" },
        { "gate_threshold", "gate threshold", "gate_threshold" },
        { "Two  Spaces", "Two  Spaces", "two__spaces" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (qv_plugin::parameterIdToName (c.input), c.toName);
        EXPECT_EQ (qv_plugin::nameToParameterId (c.input), c.toId);
    }

    const auto id = qv_plugin::makeParameterID ("Gate Threshold", 2);
    EXPECT_EQ (id.getParamID(), "gate_threshold");
    EXPECT_EQ (id.getVersionHint(), 2);
    EXPECT_EQ (qv_plugin::indexedParameterId ("band", 3), "band_3");
}
