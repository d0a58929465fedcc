/*
 * Checks the inspector's control table against literal expectations: which parameter a control
 * edits, how its value is shown, read and written, when it is visible, and how the controls of a
 * fix are arranged into rows and groups. No component is built here. Controls are looked up by ID
 * and given a reader over a small value map, or a writer that records, so each test states just
 * the parameters it depends on.
 */
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/inspector/controls/FixControl.h>
#include <Brisquel/ui/theme/Palette.h>

#include <gmock/gmock.h>

using namespace bq_ui;
using namespace bq_ui::inspector;

namespace
{
// The expected texts hold characters outside ASCII, such as the minus sign "−", "∞" and "×". The
// plain juce::String constructor for char pointers expects ASCII, so these literals have to be
// decoded as UTF-8 before they are compared.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Builds a reader over fixed values; a parameter missing from the map reads as its default, as it
// does in FakeIntents.
ParameterReader readerOf (std::map<juce::String, juce::var> values)
{
    // The map is captured by copy, because the returned reader lives on after the argument is
    // gone.
    return [values] (const AnalysableParameter& p)
    {
        if (auto it = values.find (p.getId().toString()); it != values.end())
            return it->second;
        return p.getDefaultValue();
    };
}
} // namespace

// Every control of the table: the parameter it edits, its fix, its range and its value text.
TEST (InspectorControlTable, mapsEveryControlToItsParameterRangeAndText)
{
    // One row for each control, in the order of the table itself. A control that is added, removed
    // or moved there needs the same change here.
    const struct
    {
        const char* id;
        const char* parameter;
        FixKind fix;
        float start, end, interval;
        // Given on the control's own scale, not the parameter's. For "level.strength" the sample
        // 0.3 must read "30 %", although the RideSmoothing value behind it is 0.7.
        double sample;
        // An empty text marks a choice, which has options in place of a formatted number.
        const char* text;
    } cases[] = {
        { "noiseRoom.keep", "NoiseReverbGain", FixKind::noiseRoom, -60, 0, 0.1f, -59.8, "−59.8 dB" },
        { "tone.recoverLows", "RecoverLowend", FixKind::tone, 0, 1, 0.01f, 0.5, "50 %" },
        { "tone.recoverHighs", "RecoverHighsAmount", FixKind::tone, 0, 1, 0.01f, 0.25, "25 %" },
        { "tone.resonances", "LowendResonanceReduction", FixKind::tone, 0, 1, 0.01f, 0.25, "25 %" },
        { "tone.lowCutMode", "LowcutMode", FixKind::tone, 0, 2, 1, 0, "" },
        { "tone.lowCutFrequency", "LowcutCustomFreq", FixKind::tone, 21, 500, 1, 80, "80 Hz" },
        { "pauses.mode", "GateMode", FixKind::pauses, 0, 1, 1, 0, "" },
        { "pauses.threshold", "FixedThreshold", FixKind::pauses, -60, 0, 0.1f, 3.46, "+3.5 dB" },
        { "pauses.reduction", "NoiseReduction", FixKind::pauses, -60, 0, 0.1f, -60, "−∞ dB" },
        { "pauses.minLength", "GateMinimumLength", FixKind::pauses, 50, 3000, 10, 250, "250 ms" },
        { "pauses.fadeOut", "GateCloseSpeed", FixKind::pauses, 10, 750, 10, 150, "150 ms" },
        { "pauses.fadeIn", "GateOpenSpeed", FixKind::pauses, 10, 750, 10, 150, "150 ms" },
        { "level.targetMode", "RideTargetLoudnessMode", FixKind::level, 0, 1, 1, 0, "" },
        { "level.measure", "RideTargetLoudnessMode", FixKind::level, 0, 1, 1, 0, "" },
        { "level.targetIntegrated", "RideTargetLufsI", FixKind::level, -32, -10, 0.5f, -24, "−24.0 LUFS-I" },
        { "level.targetLoudest", "RideTargetMaxLufsS", FixKind::level, -32, -10, 0.5f, -22, "−22.0 max LUFS-S" },
        { "level.speed", "RideSpeed", FixKind::level, 100, 5000, 10, 2000, "2.00 s" },
        { "level.strength", "RideSmoothing", FixKind::level, 0, 1, 0.01f, 0.3, "30 %" },
        { "level.catchPeaks", "CatchPeaks", FixKind::level, 0, 1, 0.01f, 0.5, "50 %" },
        { "level.noiseFloorMode", "RideNoiseFloorMode", FixKind::level, 0, 1, 1, 0, "" },
        { "level.noiseFloor", "RideNoiseFloor", FixKind::level, -60, 0, 0.1f, -40, "−40.0 dB" },
        { "breaths.below", "BreathBelowVoice", FixKind::breaths, 6, 49, 1, 49, "Removed" },
        { "breaths.fade", "BreathTransition", FixKind::breaths, 20, 400, 0.1f, 25, "25 ms" },
        { "sibilants.sensitivity", "SibilanceSensitivity", FixKind::sibilants, 0, 1, 0.01f, 0.5, "50 %" },
        { "sibilants.amount", "SibilanceAmount", FixKind::sibilants, 0, 1, 0.01f, 0.5, "50 %" },
        { "sibilants.sharpOnly", "SibilanceSpectralRatio", FixKind::sibilants, 0, 1, 0.01f, 0.75, "75 %" },
        { "pops.amount", "PlosiveAmount", FixKind::pops, 0, 1.5f, 0.01f, 0.75, "75 %" },
        { "pops.sub", "PlosiveSub", FixKind::pops, 1, 3, 0.05f, 2, "2.00×" },
        { "mouthClicks.sensitivity", "MouthNoiseStrength", FixKind::mouthClicks, 0, 1, 0.01f, 0.5, "50 %" },
    };

    // Stops the test on a different count, since the loop below indexes the table with the
    // position of the case.
    ASSERT_EQ (inspectorControlTable().size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.id);
        const auto* control = findControl (c.id);
        ASSERT_NE (control, nullptr);
        // Compares addresses, not contents: the lookup has to return the table's own entry, and
        // that entry has to sit at position i.
        EXPECT_EQ (control, &inspectorControlTable()[i]) << "table order";
        EXPECT_EQ (control->parameter->getId().toString(), c.parameter);
        EXPECT_EQ (control->fix, c.fix);
        const auto range = controlRange (*control);
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_NEAR (range.interval, c.interval, 1.0e-6);
        EXPECT_EQ (formatControlValue (*control, c.sample), utf8 (c.text));
        // Ties the two facts together: a control is a choice exactly when its case has no value
        // text.
        EXPECT_EQ (control->isChoice, juce::String (c.text).isEmpty());
    }
    // An unknown ID gives null. The other tests dereference the result directly, so the IDs they
    // use must exist in the table.
    EXPECT_EQ (findControl ("noSuch.control"), nullptr);
}

TEST (InspectorControlTable, valueTextsAtTheirEdges)
{
    // Covers the places where the format changes. The top of "breaths.below" turns from 48 dB into
    // a word at 49, and the bottom of "noiseRoom.keep" turns into minus infinity at -60. A gain of
    // 0.01 rounds to zero and then carries no plus sign, unlike 3.46, which reads "+3.5 dB". Times
    // change from ms to s somewhere above 750 and no later than 1500, and frequencies read in kHz
    // from 1000 at the latest.
    const struct
    {
        const char* id;
        double value;
        const char* text;
    } cases[] = {
        { "breaths.below", 48, "48 dB" },       { "breaths.below", 49, "Removed" },  { "noiseRoom.keep", -60, "−∞ dB" },
        { "noiseRoom.keep", -59.8, "−59.8 dB" }, { "noiseRoom.keep", 0.01, "0.0 dB" }, { "level.speed", 750, "750 ms" },
        { "level.speed", 2000, "2.00 s" },       { "pauses.minLength", 1500, "1.50 s" }, { "tone.lowCutFrequency", 1000, "1 kHz" },
        { "tone.lowCutFrequency", 1500, "1.5 kHz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        EXPECT_EQ (formatControlValue (*findControl (c.id), c.value), utf8 (c.text));
    }
}

TEST (InspectorControlTable, visibilityFollowsTheOtherParameters)
{
    // The target loudness mode packs two choices into one number: bit 0 turns the target on and
    // bit 1 picks the loudest measure. The integrated target shows at 1 (bit 0 alone), and the
    // loudest target shows at 3 (1 + 2). At 0 and 2 the target is off, so both are hidden. Speed
    // does not depend on the mode and stays visible at 0.
    const struct
    {
        const char* id;
        const AnalysableParameter& parameter;
        // Holds an option's name for the low cut and noise floor modes, and a number for the gate
        // and target loudness modes.
        juce::var value;
        bool shown;
    } cases[] = {
        { "tone.lowCutFrequency", bq_params::lowcutMode, "Custom", true },
        { "tone.lowCutFrequency", bq_params::lowcutMode, "Pitch-based", false },
        { "tone.lowCutFrequency", bq_params::lowcutMode, "Off", false },
        { "pauses.threshold", bq_params::gateMode, 1, true },
        { "pauses.threshold", bq_params::gateMode, 0, false },
        { "level.targetIntegrated", bq_params::rideTargetLoudnessMode, 0, false },
        { "level.targetIntegrated", bq_params::rideTargetLoudnessMode, 1, true },
        { "level.targetIntegrated", bq_params::rideTargetLoudnessMode, 2, false },
        { "level.targetIntegrated", bq_params::rideTargetLoudnessMode, 3, false },
        { "level.targetLoudest", bq_params::rideTargetLoudnessMode, 0, false },
        { "level.targetLoudest", bq_params::rideTargetLoudnessMode, 1, false },
        { "level.targetLoudest", bq_params::rideTargetLoudnessMode, 2, false },
        { "level.targetLoudest", bq_params::rideTargetLoudnessMode, 3, true },
        { "level.noiseFloor", bq_params::rideNoiseFloorMode, "Custom", true },
        { "level.noiseFloor", bq_params::rideNoiseFloorMode, "Auto", false },
        { "level.speed", bq_params::rideTargetLoudnessMode, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + c.value.toString());
        // The reader knows this one parameter, so whatever else the visibility rule may read comes
        // from defaults.
        EXPECT_EQ (findControl (c.id)->isShownFor (readerOf ({ { c.parameter.getId().toString(), c.value } })), c.shown);
    }
}

// The threshold shows for the index of "Threshold Based" in the mode's own list.
TEST (InspectorControlTable, pausesThresholdComparesWithTheIndexOfTheModeName)
{
    const auto choices = bq_params::gateMode.asChoice()->choices;
    const int thresholdIndex = choices.indexOf ("Threshold Based");
    // indexOf gives -1 for a name that is not in the list. No i equals -1, so the loop would then
    // expect the threshold to be hidden in every mode.
    ASSERT_GE (thresholdIndex, 0);
    const auto& threshold = *findControl ("pauses.threshold");
    for (int i = 0; i < choices.size(); ++i)
        EXPECT_EQ (threshold.isShownFor (readerOf ({ { "GateMode", i } })), i == thresholdIndex) << choices[i];
}

TEST (InspectorControlTable, readsAndWritesThroughItsMapping)
{
    std::vector<std::pair<juce::String, juce::var>> written;
    const ParameterWriter writer = [&] (const AnalysableParameter& p, const juce::var& v)
    { written.emplace_back (p.getId().toString(), v); };
    // Writes one control value against a given state and returns what reached the parameter. A
    // count of writes other than one gives a void var instead of a value.
    const auto write = [&] (const char* id, float x, std::map<juce::String, juce::var> state)
    {
        // The log is shared by all calls of this helper, so it is emptied first to count the
        // writes of this call alone.
        written.clear();
        findControl (id)->writeValue (x, readerOf (std::move (state)), writer);
        return written.size() == 1 ? written.front().second : juce::var();
    };

    // Two bits of one target mode: each choice keeps the other bit.
    EXPECT_EQ ((int) write ("level.measure", 1.0f, { { "RideTargetLoudnessMode", 1 } }), 3);
    // 3 is binary 11. Writing 0 to the target mode clears bit 0 and leaves binary 10, which is 2,
    // so the choice of measure survives while the target is off.
    EXPECT_EQ ((int) write ("level.targetMode", 0.0f, { { "RideTargetLoudnessMode", 3 } }), 2);
    // 2 is binary 10: the measure reads its bit as 1, and the target mode on the next line reads
    // its own as 0.
    EXPECT_FLOAT_EQ (findControl ("level.measure")->readValue (readerOf ({ { "RideTargetLoudnessMode", 2 } })), 1.0f);
    EXPECT_FLOAT_EQ (findControl ("level.targetMode")->readValue (readerOf ({ { "RideTargetLoudnessMode", 2 } })), 0.0f);

    // Inverted strength.
    EXPECT_NEAR (findControl ("level.strength")->readValue (readerOf ({ { "RideSmoothing", 0.7 } })), 0.3f, 1.0e-6);
    // The control shows 1 minus the stored smoothing, so a strength of 0.3 is stored as 0.7. The
    // tolerance absorbs the float rounding of that subtraction.
    EXPECT_NEAR ((double) write ("level.strength", 0.3f, {}), 0.7, 1.0e-6);

    // Options: ties to even, out of range to the nearest end, unknown text reads as the first.
    EXPECT_EQ ((int) write ("pauses.mode", 0.5f, {}), 0);
    // 1.6 rounds to 2, which lies past the last option and is brought back to 1, as is 7.
    EXPECT_EQ ((int) write ("pauses.mode", 1.6f, {}), 1);
    EXPECT_EQ ((int) write ("pauses.mode", 7.0f, {}), 1);
    // This mode is written by its option's name, not its index. The options count as 0
    // "Pitch-based", 1 "Custom" and 2 "Off", so -3 ends at "Pitch-based".
    EXPECT_EQ (write ("tone.lowCutMode", 1.0f, {}).toString(), "Custom");
    EXPECT_EQ (write ("tone.lowCutMode", -3.0f, {}).toString(), "Pitch-based");
    EXPECT_FLOAT_EQ (findControl ("tone.lowCutMode")->readValue (readerOf ({ { "LowcutMode", "Off" } })), 2.0f);
    EXPECT_FLOAT_EQ (findControl ("tone.lowCutMode")->readValue (readerOf ({ { "LowcutMode", "Nonsense" } })), 0.0f);
}

TEST (InspectorControlTable, arrangesEachFixIntoRowsAndGroups)
{
    // The nine level controls become five nodes: three plain rows, one slider that also takes in
    // its mode, and one group. The group holds the remaining four, one as its header and three as
    // children. It comes last here, although its controls come first in the table.
    const auto level = buildControlTree (FixKind::level);
    ASSERT_EQ (level.size(), 5u);
    EXPECT_EQ (level[0].control->id, "level.speed");
    EXPECT_EQ (level[1].control->id, "level.strength");
    EXPECT_EQ (level[2].control->id, "level.catchPeaks");
    // Floor and floor mode share a node: control is the slider and autoChoice is the mode that its
    // Auto position switches.
    EXPECT_EQ (level[3].kind, NodeKind::SliderWithAuto);
    EXPECT_EQ (level[3].control->id, "level.noiseFloor");
    EXPECT_EQ (level[3].autoChoice->id, "level.noiseFloorMode");
    EXPECT_EQ (level[4].kind, NodeKind::Group);
    EXPECT_EQ (level[4].group, ControlGroup::TargetLoudness);
    ASSERT_NE (level[4].header, nullptr);
    EXPECT_EQ (level[4].header->id, "level.measure");
    ASSERT_EQ (level[4].children.size(), 3u);
    EXPECT_EQ (level[4].children[0].kind, NodeKind::Segmented);

    // Five tone controls give four nodes, because the low cut mode and its frequency sit together
    // in the last one.
    const auto tone = buildControlTree (FixKind::tone);
    ASSERT_EQ (tone.size(), 4u);
    EXPECT_EQ (tone[3].kind, NodeKind::Group);
    EXPECT_EQ (tone[3].children[0].control->id, "tone.lowCutMode");
    EXPECT_EQ (tone[3].children[1].control->id, "tone.lowCutFrequency");

    const auto pauses = buildControlTree (FixKind::pauses);
    ASSERT_EQ (pauses.size(), 5u);
    EXPECT_EQ (pauses[0].group, ControlGroup::FindingPauses);
    // A group may have no header control, so code that walks the tree has to check for null.
    EXPECT_EQ (pauses[0].header, nullptr);

    // In these fixes the node count equals the number of controls in the table, so nothing is
    // merged into a shared node.
    const struct
    {
        FixKind fix;
        size_t nodes;
    } sizes[] = { { FixKind::noiseRoom, 1 }, { FixKind::breaths, 2 }, { FixKind::sibilants, 3 },
                  { FixKind::pops, 2 },      { FixKind::mouthClicks, 1 } };
    for (const auto& s : sizes)
        EXPECT_EQ (buildControlTree (s.fix).size(), s.nodes) << (int) s.fix;
}

TEST (InspectorControlTable, autoPositionLiesOneStepBelowTheFloorMinimum)
{
    // The slider's range is the floor's own range, -60 to 0 in steps of 0.1, extended downwards by
    // one step: -60 - 0.1 = -60.1. That extra position means Auto and is also the slider's
    // default.
    const auto& floor = *findControl ("level.noiseFloor");
    const auto range = sliderWithAutoRangeFor (floor);
    EXPECT_NEAR (range.start, -60.1, 1.0e-5);
    EXPECT_NEAR (range.defaultValue, range.start, 1.0e-9);
    EXPECT_NEAR (range.interval, 0.1, 1.0e-6);
    EXPECT_TRUE (isAutoPosition (floor, -60.1));
    // The border lies halfway between Auto and the lowest real value, at -60.05. So -60.051 still
    // counts as Auto, while -60.0499 is already a floor value.
    EXPECT_TRUE (isAutoPosition (floor, -60.051));
    EXPECT_FALSE (isAutoPosition (floor, -60.05 + 1.0e-4)) << "the midpoint itself is not Auto";
    EXPECT_FALSE (isAutoPosition (floor, -60.0));
}

TEST (InspectorControlTable, labelKeysAccentsAndUnits)
{
    // The low cut mode borrows the label of its group, whereas other controls build their key from
    // their own ID.
    EXPECT_EQ (controlLabelKey (*findControl ("tone.lowCutMode")), "group.lowCut");
    EXPECT_EQ (controlLabelKey (*findControl ("level.measure")), "control.level.measure");
    EXPECT_EQ (groupKey (ControlGroup::none), "");
    EXPECT_EQ (fixAccentColour (FixKind::sibilants), bq2::theme::Palette::fixSibilants);
    EXPECT_EQ (laneAccentColour (LaneId::spots), bq2::theme::Palette::fixSpots);
    EXPECT_EQ (laneAccentColour (LaneId::pauses), bq2::theme::Palette::fixPauses);
    EXPECT_EQ (findControl ("pauses.minLength")->valueUnit(), bq2::widgets::ValueUnit::milliseconds);
    EXPECT_EQ (findControl ("tone.lowCutFrequency")->valueUnit(), bq2::widgets::ValueUnit::hertz);
    // The "×" in this control's value text belongs to the formatting; as a unit it counts as none.
    EXPECT_EQ (findControl ("pops.sub")->valueUnit(), bq2::widgets::ValueUnit::none);
    EXPECT_FLOAT_EQ (readDefault (*findControl ("level.strength")), 0.5f);
}
