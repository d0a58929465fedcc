/*
 * Holds the expected parameter table and compares the live registry with it: order, kinds,
 * defaults, categories, sections, ranges and default texts. Lookups go by id, except in the order
 * test, which uses the position after the seven switches. Further tests cover what the table
 * cannot show, such as choice lists, text entry, curved ranges and descriptions. A parameter that
 * is added, moved or renamed therefore needs a matching change in the table, and an addition also
 * in the expected total.
 */
#include <Brisquel/parameters/EditingMode.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <gtest/gtest.h>

namespace
{
enum class Kind { floatKind, intKind, boolKind, choiceKind, stringChoiceKind };

// Relies on each as… call giving null for a parameter of another kind. The string choice is not
// tested but assumed for what is left, so a new kind would be reported as one until it gets a line
// here.
Kind kindOf (const AnalysableParameter& p)
{
    if (p.asFloat() != nullptr) return Kind::floatKind;
    if (p.asInt() != nullptr) return Kind::intKind;
    if (p.asBool() != nullptr) return Kind::boolKind;
    if (p.asChoice() != nullptr) return Kind::choiceKind;
    return Kind::stringChoiceKind;
}

// One expected parameter. The range fields are compared for float and int parameters only; for
// other kinds they may stay at their initial values.
struct Row
{
    const char* id;
    Kind kind;
    // The type counts as well as the value: a float parameter needs 500.0 here, since 500 would be
    // an int. Choices store an index, string choices store the text itself.
    juce::var defaultValue;
    int category;
    const char* section; // "" for none
    float start = 0, end = 0, interval = 0, skew = 1;
    // Null skips the text check for that row.
    const char* defaultText = nullptr; // the default shown through the parameter's own value text
};

// Short names that keep the table rows on one line each.
constexpr auto F = Kind::floatKind;
constexpr auto B = Kind::boolKind;
constexpr auto C = Kind::choiceKind;
constexpr auto S = Kind::stringChoiceKind;

// The product's parameter table, row by row, in registry order after the seven switches.
const std::vector<Row>& table()
{
    // Row order has to follow the registry, because row i is compared with entry i + 7. An
    // interval of 0 means that values do not snap to steps. Default texts come from the
    // parameter's own conversion, so the same -60 reads "-inf dB" for NoiseReduction but "-60.0
    // dB" for WaveformViewDbRangeStart.
    static const std::vector<Row> rows {
        { "Gain", F, juce::var(), Analysis, "", -24, 24, 0, 1 },
        { "Bypass", B, false, Playback, "" },
        { "NoiseReverbGain", F, -60.0, Analysis, "Clean", -60, 0, 0.1f, 1, "-inf dB" },
        { "RecoverHighsAmount", F, 0.5, Analysis, "Clean", 0, 1, 0.01f, 1, "50%" },
        { "SpectralExtensionLFFreq", F, 500.0, AnalysisHidden, "Clean", 20, 1000, 1, 1, "500 Hz" },
        { "SpectralExtensionHFFreq", F, 10000.0, Analysis, "Clean", 5000, 20000, 10, 1, "10000 Hz" },
        { "LowcutMode", S, "Pitch-based", Analysis, "Clean" },
        { "LowcutCustomFreq", F, 80.0, Analysis, "Clean", 21, 500, 1, 1, "80 Hz" },
        { "LowcutPitchRatio", F, 0.5, AnalysisHidden, "Clean", 0.1f, 10, 0.1f, 1, "0.5" },
        { "PitchMinCutoffFreq", F, 80.0, AnalysisHidden, "Clean", 1, 200, 1, 1, "80.0" },
        { "LowcutDynFreqSpeed", F, 80.0, AnalysisHidden, "Clean", 5, 300, 1, 1 },
        { "RideSpeed", F, 750.0, Analysis, "Dynamics", 100, 5000, 10, 1, "750 mS" },
        { "RideSmoothing", F, 0.5, Analysis, "Dynamics", 0, 1, 0.01f, 1, "50%" },
        { "RideNoiseFloorMode", S, "Auto", Analysis, "Dynamics" },
        { "RideNoiseFloor", F, -40.0, Analysis, "Dynamics", -60, 0, 0.1f, 1, "-40.0 dB" },
        { "RideTargetLoudnessMode", C, 0, Analysis, "Dynamics", 0, 0, 0, 1, "LUFS-I Match" },
        { "RideTargetLufsI", F, -24.0, Analysis, "Dynamics", -32, -10, 0.5f, 1, "-24.0 LUFS-I" },
        { "RideTargetMaxLufsS", F, -22.0, Analysis, "Dynamics", -32, -10, 0.5f, 1, "-22.0 Max LUFS-S" },
        { "RideGaussianFilterSigma", F, 0.2, AnalysisHidden, "Dynamics", 0, 1, 0.001f, 1 },
        { "CatchPeaks", F, 0.5, Analysis, "Dynamics", 0, 1, 0.01f, 1, "50%" },
        { "CatchPeaksKernelLength", F, 100.0, AnalysisHidden, "Dynamics", 10, 1000, 0, 1, "100 mS" },
        { "CatchPeaksKernelSigma", F, 0.2, AnalysisHidden, "Dynamics", 0, 1, 0.001f, 1 },
        { "GateMode", C, 0, Analysis, "Gate", 0, 0, 0, 1, "Vocal Detection" },
        { "FixedThreshold", F, -40.0, Analysis, "Gate", -60, 0, 0.1f, 1, "-40.0 dB" },
        { "NoiseReduction", F, -60.0, Analysis, "Gate", -60, 0, 0.1f, 1, "-inf dB" },
        { "GateCloseSpeed", F, 150.0, Analysis, "Gate", 10, 750, 10, 1, "150 mS" },
        { "GateOpenSpeed", F, 150.0, Analysis, "Gate", 10, 750, 10, 1, "150 mS" },
        { "GateMinimumLength", F, 250.0, Analysis, "Gate", 50, 3000, 10, 1, "250 mS" },
        { "BreathBelowVoice", F, 32.0, Analysis, "Breath", 6, 49, 1, 1, "32 dB" },
        { "BreathTransition", F, 25.0, Analysis, "Breath", 20, 400, 0.1f, 1, "25.0 ms" },
        { "SibilanceAmount", F, 0.5, Analysis, "Sibilance", 0, 1, 0.01f, 1, "50%" },
        { "SibilanceSpectralRatio", F, 0.75, Analysis, "Sibilance", 0, 1, 0.01f, 1, "75%" },
        { "SibilanceSensitivity", F, 0.5, Analysis, "Sibilance", 0, 1, 0.01f, 1, "50%" },
        { "EditCurveShapeParam", F, 3.0, AnalysisHidden, "Sibilance", 1, 50, 0.1f, 0.2f, "3.0" },
        { "AutomationGainRangeStart", F, -15.0, AnalysisHidden, "", -100, -1, 0.1f, 0.2f, "-15.0" },
        { "AutomationGainRangeEnd", F, 15.0, AnalysisHidden, "", 0, 50, 0.1f, 0.2f, "15.0" },
        { "RecoverLowend", F, 0.5, Analysis, "Lowend", 0, 1, 0.01f, 1, "50%" },
        { "LowendResonanceReduction", F, 0.25, Analysis, "Lowend", 0, 1, 0.01f, 1, "25%" },
        { "PlosiveAmount", F, 0.75, Analysis, "Lowend", 0, 1.5f, 0.01f, 1, "75%" },
        { "PlosiveSub", F, 2.0, Analysis, "Lowend", 1, 3, 0.05f, 1, "2.00 x" },
        { "EnablePops", B, true, AnalysisHidden, "Lowend" },
        { "LowendCutoffFrequency", F, 500.0, Analysis, "Lowend", 20, 1000, 1, 1, "500 Hz" },
        { "LowendThresholdRatio", F, 0.9, AnalysisHidden, "Lowend", 0, 1, 0.01f, 1, "90%" },
        { "LowendSpectralThresholdAdd", F, 44.0, AnalysisHidden, "Lowend", -32, 60, 0.5f, 1, "44.0 dB" },
        { "LowendThresholdSlope", F, 0.0, AnalysisHidden, "Lowend", -36, 36, 0.1f, 1, "0.00 dB/oct" },
        { "LowendThresholdCurvature", F, 9.0, AnalysisHidden, "Lowend", -15, 24, 0.1f, 1, "9.00 dB/oct\xc2\xb2" },
        { "MouthNoiseStrength", F, 0.5, Analysis, "Mouth Noise", 0, 1, 0.01f, 1, "50%" },
        { "MouthNoiseMethod", Kind::intKind, 2, AnalysisHidden, "Mouth Noise", 1, 2, 1, 1 },
        { "MouthNoiseThresholdOffsetDb", F, 0.0, AnalysisHidden, "Mouth Noise", -20, 20, 0.1f, 1, "0.0 dB" },
        { "MouthNoiseDetectionLoHz", F, 4000.0, AnalysisHidden, "Mouth Noise", 1000, 12000, 10, 0.5f, "4.0kHz" },
        { "MouthNoiseRepairMultiplier", F, 1.5, AnalysisHidden, "Mouth Noise", 0.5f, 4, 0.01f, 1, "1.50 x" },
        { "MouthNoiseRampLoHz", F, 750.0, AnalysisHidden, "Mouth Noise", 100, 4000, 10, 0.5f, "750Hz" },
        { "MouthNoiseRampHiHz", F, 6000.0, AnalysisHidden, "Mouth Noise", 1000, 16000, 10, 0.5f, "6.0kHz" },
        { "SelectedSectionName", S, "Dynamics", Other, "" },
        { "LastLoadedPresetName", S, "Default", Other, "" },
        { "PRESET_WAS_EDITED", B, false, Other, "" },
        { "ListenModeActiveSection", S, "", AnalysisHidden, "" },
        { "WaveformViewDbRangeStart", F, -60.0, Other, "", -100, -6, 0.1f, 1, "-60.0 dB" },
        { "WaveformViewDbRangeEnd", F, 0.0, Other, "", -54, 0, 0.1f, 1, "0.0 dB" },
        { "EditingMode", S, "Track-Based", Other, "" },
    };
    return rows;
}

// Same order as the sections; these entries come before the table's rows in the registry.
const char* const switchIds[] = { "EnableClean", "EnableLowend", "EnableGate", "EnableDynamics",
                                  "EnableBreath", "EnableSibilance", "EnableMouthNoise" };

// Searches the registry by id. The reference points to the registered object itself, not to a
// copy.
const AnalysableParameter& registered (const juce::String& id)
{
    for (const auto* p : AnalysableParameter::getAll())
        if (p->getId().toString() == id)
            return *p;
    // Throwing names the missing id and ends the test that asked, so its later rows are not
    // checked.
    throw std::runtime_error (("not registered: " + id).toStdString());
}

// Turns a missing section into an empty name, which matches the "" used in the table.
juce::String sectionNameOf (const AnalysableParameter& p)
{
    return p.section != nullptr ? p.section->getName() : juce::String();
}
} // namespace

TEST (ProductParameters, registryListsTheSwitchesThenTheTableInOrder)
{
    const auto& all = AnalysableParameter::getAll();
    // Seven switches and sixty table rows make 67. Fatal, so that the loops below cannot index
    // past the end.
    ASSERT_EQ (all.size(), 67);

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (all[i]->getId().toString(), switchIds[i]) << "entry " << i;

    for (size_t i = 0; i < table().size(); ++i)
        EXPECT_EQ (all[static_cast<int> (i) + 7]->getId().toString(), table()[i].id) << "entry " << i + 7;
}

TEST (ProductParameters, eachParameterHasItsKindDefaultCategorySectionAndRange)
{
    for (const auto& row : table())
    {
        SCOPED_TRACE (row.id);
        const auto& p = registered (row.id);
        EXPECT_TRUE (kindOf (p) == row.kind);
        EXPECT_EQ (p.category, row.category);
        EXPECT_EQ (sectionNameOf (p), juce::String (row.section));

        const auto& d = p.getDefaultValue();
        // Checked apart from the value because var compares numbers across types: an int 500
        // equals a double 500.0.
        EXPECT_TRUE (d.hasSameTypeAs (row.defaultValue)) << "default type of " << d.toString();
        EXPECT_EQ (d, row.defaultValue);

        if (auto f = p.asFloat())
        {
            EXPECT_FLOAT_EQ (f->range.start, row.start);
            EXPECT_FLOAT_EQ (f->range.end, row.end);
            EXPECT_FLOAT_EQ (f->range.interval, row.interval);
            EXPECT_FLOAT_EQ (f->range.skew, row.skew);
            EXPECT_FALSE (f->range.symmetricSkew);
        }
        // Only whole numbers stand in the int row, so the casts from float lose nothing.
        if (auto i = p.asInt())
        {
            EXPECT_EQ (i->range.start, static_cast<int> (row.start));
            EXPECT_EQ (i->range.end, static_cast<int> (row.end));
            EXPECT_EQ (i->range.interval, static_cast<int> (row.interval));
        }
        // Reads the expected text as UTF-8, since one unit contains a character outside ASCII.
        if (row.defaultText != nullptr)
            EXPECT_EQ (p.parameter->convertToText (d), juce::String (juce::CharPointer_UTF8 (row.defaultText)));
    }
}

TEST (ProductParameters, choicesAreListedInOrder)
{
    struct Case { const char* id; juce::StringArray choices; };
    const juce::StringArray sections { "Clean", "Lowend", "Gate", "Dynamics", "Breath", "Sibilance", "Mouth Noise" };
    // A copy of the section names, extended by four targets of its own, so the section list above
    // stays at seven entries.
    auto listen = sections;
    listen.addArray ({ "Pops", "Tone", "BreathsSibilantsPops", "Level" });

    const Case cases[] = {
        { "LowcutMode", { "Pitch-based", "Custom", "Off" } },
        { "RideNoiseFloorMode", { "Auto", "Custom" } },
        { "RideTargetLoudnessMode", { "LUFS-I Match", "LUFS-I Custom", "LUFS-S Match", "LUFS-S Custom" } },
        { "GateMode", { "Vocal Detection", "Threshold Based" } },
        { "SelectedSectionName", sections },
        { "LastLoadedPresetName", {} },
        { "ListenModeActiveSection", listen },
        { "EditingMode", { "Track-Based", "Clip-Based" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto& p = registered (c.id);
        // Exactly one of the two kinds is expected here; an index choice gives null for
        // asStringChoice, so the order of the branches matters only for the fallback.
        if (auto choice = p.asChoice())
            EXPECT_EQ (choice->choices, c.choices);
        else
            EXPECT_EQ (p.asStringChoice()->choices, c.choices);
    }
}

TEST (ProductParameters, textEntryAcceptsOnlyListedChoicesUnlessThereAreNone)
{
    juce::ValueTree tree ("Analysable");
    const auto selected = bq_params::selectedSectionName.asStringChoice();
    const auto preset = bq_params::lastLoadedPresetName.asStringChoice();

    // Stores a valid name first, so that a refused text has something to leave unchanged.
    selected->setValueFromText ("Mouth Noise", tree, nullptr);
    EXPECT_EQ (tree["SelectedSectionName"].toString(), "Mouth Noise");
    // "Pops" is a listed choice of ListenModeActiveSection but not of this parameter. Refusal is
    // silent: the tree simply keeps its old value.
    for (const auto* refused : { "MouthNoise", "dynamics", "Pops", "" })
    {
        SCOPED_TRACE (refused);
        selected->setValueFromText (refused, tree, nullptr);
        EXPECT_EQ (tree["SelectedSectionName"].toString(), "Mouth Noise");
    }

    // This parameter has an empty choice list, which means that free text is accepted.
    preset->setValueFromText ("My own preset", tree, nullptr);
    EXPECT_EQ (tree["LastLoadedPresetName"].toString(), "My own preset");
}

// These three ranges report a skew of 1 in the table although their travel is curved, so only this
// test would notice a changed curve.
TEST (ProductParameters, builtRangesMapTheControlTravelAsSpecified)
{
    struct Case { const AnalysableParameter* parameter; float position, value, tolerance; };
    // For rideSpeed the lower half is straight: position 0.25 gives 100 + 0.5 * (750 - 100) = 425.
    // The upper half is not, as a straight line from 750 to 5000 would give 3937.5 at 0.875
    // instead of 3500. A straight breathTransition would have 210 in the middle, not 32.
    const Case cases[] = {
        { &bq_params::rideSpeed, 0.0f, 100.0f, 0.01f },
        { &bq_params::rideSpeed, 0.25f, 425.0f, 0.01f },
        { &bq_params::rideSpeed, 0.5f, 750.0f, 0.01f },
        { &bq_params::rideSpeed, 0.875f, 3500.0f, 0.01f },
        { &bq_params::rideSpeed, 1.0f, 5000.0f, 0.01f },
        { &bq_params::gateMinimumLength, 0.0f, 50.0f, 0.01f },
        { &bq_params::gateMinimumLength, 0.5f, 200.0f, 0.01f },
        { &bq_params::gateMinimumLength, 1.0f, 3000.0f, 0.5f },
        { &bq_params::breathTransition, 0.0f, 20.0f, 0.01f },
        { &bq_params::breathTransition, 0.5f, 32.0f, 0.01f },
        { &bq_params::breathTransition, 1.0f, 400.0f, 0.1f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter->getId().toString() + " at " + juce::String (c.position));
        const auto& range = c.parameter->asFloat()->range;
        EXPECT_NEAR (range.convertFrom0to1 (c.position), c.value, c.tolerance);
        // Checks the inverse as well, because both directions have to agree for a control to stay
        // where it was put.
        EXPECT_NEAR (range.convertTo0to1 (c.value), c.position, 1.0e-3f);
    }
}

// Gain is the one table row with a void default. A reader that converts the value straight to a
// number gets 0.0 and cannot tell it from a real zero, so code that cares has to ask isVoid first.
TEST (ProductParameters, gainHasNoDefaultAndReadsAsAnEmptyValue)
{
    EXPECT_TRUE (bq_params::gain.getDefaultValue().isVoid());
    EXPECT_FALSE (bq_params::gain.parameter->isValid());

    const juce::ValueTree tree ("Analysable");
    const auto value = bq_params::gain.parameter->getValue (tree);
    EXPECT_TRUE (value.isVoid());
    EXPECT_EQ (static_cast<double> (value), 0.0);
}

TEST (ProductParameters, descriptionsThatAreCopiedEmptyOrLong)
{
    const juce::String loudness = "Set the target loudness of your voice in LUFS-I or LUFS-S. Use Match to align it with the loudness of the original audio.";
    struct Case { const AnalysableParameter* parameter; juce::String description; };
    // The three loudness parameters have to carry the same text, so a change to one belongs in the
    // others too. An empty description is expected for two parameters and is not a gap in the
    // list.
    const Case cases[] = {
        { &bq_params::rideTargetLoudnessMode, loudness },
        { &bq_params::rideTargetLufsI, loudness },
        { &bq_params::rideTargetMaxLufsS, loudness },
        { &bq_params::gateMode, {} },
        { &bq_params::lowendSpectralThresholdAdd, {} },
        { &bq_params::catchPeaksKernelSigma, "This multiplied with the kernel size is the sigma used for the gaussian 1d blur of the loudness values." },
        { &bq_params::mouthNoiseMethod, "Mouth noise removal method the project was processed with: 1 = LPC repair (before REQ-305), 2 = spectral clamp. Projects saved without it are re-processed once." },
        { &bq_params::listenModeActiveSection, "What is played alone (headphones button, Hear only): a section's name or a listen_mode target, empty when listen mode is off." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter->getId().toString());
        EXPECT_EQ (c.parameter->description, c.description);
    }
}

// The entries are compared by address, so the list has to point to the registered parameters
// themselves, in this order.
TEST (ProductParameters, sectionDetectionListsGateModeThenFixedThreshold)
{
    ASSERT_EQ (bq_params::sectionDetectionParameters.size(), 2);
    EXPECT_EQ (bq_params::sectionDetectionParameters[0], &bq_params::gateMode);
    EXPECT_EQ (bq_params::sectionDetectionParameters[1], &bq_params::fixedThreshold);
}

// The size together with both lookups rules out further names. Zero is not a key, so a mode left
// at 0 has no name, and a lookup with at() would throw for it.
TEST (EditingModes, haveExactlyTheTwoNames)
{
    const auto names = getEditingModeNames();
    ASSERT_EQ (names.size(), 2u);
    EXPECT_EQ (names.at (TrackBased), "Track-Based");
    EXPECT_EQ (names.at (ClipBased), "Clip-Based");
    EXPECT_EQ (names.count (0), 0u);
}
