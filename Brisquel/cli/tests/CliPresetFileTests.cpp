/*
 * Checks the preset files that create-preset writes and the parameter rules behind --param. Some
 * tests go through CliCommandLine::parseArguments, as a user's command does; others call
 * CliPresetFile and CliParameters directly. Console text lands in a CapturedConsole and files in a
 * ScopedTempFolder, so a test can compare messages, exit codes and what is on disk. Expected
 * defaults are mostly read from the parameter definitions, so the tests follow a changed default.
 */
#include "CliTestSupport.h"

#include <Brisquel/cli/CliCommandLine.h>
#include <Brisquel/cli/CliExitCode.h>
#include <Brisquel/cli/CliParameters.h>
#include <Brisquel/cli/CliPresetFile.h>
#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/state/ParameterMigration.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

namespace
{
// Parses everything but the last byte as UTF-8 XML. The tree is invalid when the file cannot be
// loaded, is too short or holds no XML; endsWithOneZero is a separate answer, so callers check
// both.
juce::ValueTree readPreset (const juce::File& file, bool& endsWithOneZero)
{
    juce::MemoryBlock bytes;
    endsWithOneZero = false;

    // The check below looks at the last two bytes, so a shorter file must leave here or the index
    // would wrap below zero.
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 2)
        return {};

    const auto* data = static_cast<const char*> (bytes.getData());
    // True for "/>" followed by one zero byte; false for "/>" alone and for "/>" followed by two
    // zeros.
    endsWithOneZero = data[bytes.getSize() - 1] == 0 && data[bytes.getSize() - 2] != 0;
    // The last byte is dropped unseen: in a file without the closing zero this would cut off the
    // final '>' instead.
    return juce::ValueTree::fromXml (juce::String::fromUTF8 (data, (int) bytes.getSize() - 1));
}
} // namespace

TEST (CliPresetFile, writesEveryParameterWithTheOverrides)
{
    qv_test::ScopedTempFolder temp;
    // The folder has to exist first: create-preset reports an error for a missing one, as the
    // "missing folder" case below shows.
    temp.child ("presets").createDirectory();
    CapturedConsole captured;

    const auto outcome = CliCommandLine::parseArguments (
        { "create-preset", temp.child ("presets/calm").getFullPathName(), "--param", "Gain=-3", "--param",
          "GateMode=" + bq_params::gateMode.asChoice()->choices[1] },
        captured.console, {});

    // A command that was answered while parsing carries its exit code here; an empty one must stop
    // the test before it is dereferenced.
    ASSERT_TRUE (outcome.exitCode.has_value());
    EXPECT_EQ (*outcome.exitCode, cliSuccess) << captured.errText();
    const auto file = temp.child ("presets/calm.QV");
    EXPECT_EQ (captured.outText(), "Created preset: " + file.getFullPathName() + "\n");

    bool endsWithOneZero = false;
    const auto tree = readPreset (file, endsWithOneZero);
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (endsWithOneZero);
    EXPECT_TRUE (tree.hasType ("Analysable"));

    for (const auto* parameter : AnalysableParameter::getAll())
        EXPECT_TRUE (tree.hasProperty (parameter->getId())) << parameter->getId().toString();

    // Values read back from XML are text, so this also pins the written form: "-3.0" would fail.
    EXPECT_EQ (tree["Gain"].toString(), "-3");
    EXPECT_EQ ((int) tree["GateMode"], 1) << "a choice text is stored as its index";
    EXPECT_EQ (tree["Bypass"], bq_params::bypass.getDefaultValue());
}

TEST (CliPresetFile, targetNamesAndReplacement)
{
    struct Case
    {
        const char* given;
        const char* written;
    };

    // A name without an extension gets ".QV", one that has it in other letter case is left as
    // typed, and a foreign extension is replaced rather than added to.
    const Case cases[] = { { "calm", "calm.QV" }, { "calm.qv", "calm.qv" }, { "calm.xml", "calm.QV" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        EXPECT_EQ (CliPresetFile::targetFileFor (juce::File ("/p/" + juce::String (c.given))),
                   juce::File ("/p/" + juce::String (c.written)));
    }

    qv_test::ScopedTempFolder temp;
    const auto existing = temp.child ("old.QV");
    // 60000 characters of text that is not XML. A preset appended to them would not parse, and a
    // shorter one written over them without truncation would leave a space, not the zero, as the
    // last byte.
    ASSERT_TRUE (existing.replaceWithText (juce::String::repeatedString ("stale ", 10000)));
    CapturedConsole captured;
    ASSERT_TRUE (CliPresetFile::createPresetFile (existing, {}, captured.console, {}));

    bool endsWithOneZero = false;
    EXPECT_TRUE (readPreset (existing, endsWithOneZero).isValid()) << "the old content is gone, not appended to";
    EXPECT_TRUE (endsWithOneZero);
}

TEST (CliPresetFile, failuresWriteNothing)
{
    qv_test::ScopedTempFolder temp;

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        juce::String error;
    };

    const auto target = temp.child ("p.QV").getFullPathName();
    // Each error is looked for as a part of the error text. The last case gives "none/p" and
    // expects "none/p.QV" in the message, so the extension is settled before the file is opened.
    const Case cases[] = {
        { "no path", { "create-preset" }, "path" },
        { "bad parameter", { "create-preset", target, "--param", "Bypass=1" },
          "Error: Parameter 'Bypass' is not adjustable via the CLI." },
        { "no equals", { "create-preset", target, "--param", "Gain" }, "Error: Invalid --param format 'Gain'." },
        { "missing folder", { "create-preset", temp.child ("none/p").getFullPathName() },
          "Error: Could not open preset file for writing: " + temp.child ("none/p.QV").getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CapturedConsole captured;
        const auto outcome = CliCommandLine::parseArguments (c.arguments, captured.console, {});
        ASSERT_TRUE (outcome.exitCode.has_value());
        EXPECT_EQ (*outcome.exitCode, cliUsageError);
        EXPECT_TRUE (captured.errText().contains (c.error)) << captured.errText();
        // The search is recursive and the folder is shared by all cases, so it must be empty after
        // each one; a leftover would also fail the cases after it.
        EXPECT_TRUE (temp.get().findChildFiles (juce::File::findFiles, true).isEmpty());
    }
}

TEST (CliPresetFile, aNewPresetKeepsTheSwitchesAsGivenAndIsNeverMigratedAsAnOldOne)
{
    // The real coupling of the program. Run as for an older preset it would switch the low
    // end back on (to keep the highs recovery) and turn the low cut off.
    const PresetEnableCoupling coupling = [] (juce::ValueTree& tree, const juce::StringArray& keys,
                                              const juce::ValueTree& reference)
    { return reconcilePopsCoupling (tree, keys, reference); };

    struct Case
    {
        const char* name;
        juce::StringArray params;
        // The values expected in EnableLowend and EnablePops after the overrides.
        bool lowend, pops;
    };

    const bool lowendDefault = bq_sections::lowend.getEnableParameter()->getDefaultValue();
    // With only EnableLowend=0 given, the pops switch is expected off whatever its default; when
    // EnablePops=1 is given as well, it stays on.
    const Case cases[] = {
        { "no parameters", {}, lowendDefault, bq_params::enablePops.getDefaultValue() },
        { "low end off", { "EnableLowend=0" }, false, false },
        { "low end off, pops on", { "EnableLowend=0", "EnablePops=1" }, false, true },
        { "pops off", { "EnablePops=0" }, lowendDefault, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        const auto tree = CliPresetFile::parseParameterOverrides (c.params, error, coupling);

        ASSERT_TRUE (tree.isValid()) << error;
        EXPECT_EQ ((bool) tree["EnableLowend"], c.lowend);
        EXPECT_EQ ((bool) tree["EnablePops"], c.pops);
        // No case sets these three parameters, so a value other than the default would come from
        // the coupling and not from the user.
        EXPECT_EQ (tree["LowcutMode"], bq_params::lowcutMode.getDefaultValue()) << "the low cut is left alone";
        EXPECT_EQ (tree["RecoverHighsAmount"], bq_params::recoverHighsAmount.getDefaultValue());
        EXPECT_EQ (tree["RecoverLowend"], bq_params::recoverLowend.getDefaultValue());
    }
}

TEST (CliParameters, onlyAnalysisParametersThePopsSwitchAndSectionSwitchesMayBeSet)
{
    for (const auto* parameter : AnalysableParameter::getAll())
    {
        const auto id = parameter->getId().toString();
        // EnablePops is left out of the prefix rule and admitted by its own name below. A new
        // parameter whose id starts with "Enable" is expected to be settable whatever its
        // category.
        const bool sectionSwitch = id.startsWith ("Enable") && id != "EnablePops";
        const bool expected = parameter->category == ParameterCategory::Analysis || id == "EnablePops" || sectionSwitch;
        EXPECT_EQ (CliParameters::isAdjustableViaCli (*parameter), expected) << id;
    }

    // Compares addresses: the lookup returns the parameter object itself. The next line shows that
    // it respects letter case and answers null for an unknown name.
    EXPECT_EQ (CliParameters::findParameter ("Gain"), &bq_params::gain);
    EXPECT_EQ (CliParameters::findParameter ("GAIN"), nullptr);
}

TEST (CliParameters, theListShowsAdjustableParametersWithDefaultsAndHints)
{
    CapturedConsole captured;
    CliParameters::printParameterList (captured.console);
    const auto lines = juce::StringArray::fromLines (captured.outText());

    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], "Available parameters (--param Key=Value):");
    EXPECT_EQ (lines[1], "");
    EXPECT_FALSE (captured.outText().contains ("  Bypass"));

    // Each adjustable parameter appears once as a heading, followed by its default line.
    for (const auto* parameter : AnalysableParameter::getAll())
    {
        if (! CliParameters::isAdjustableViaCli (*parameter))
            continue;

        auto heading = "  " + parameter->getId().toString();
        if (parameter->section != nullptr)
            heading << "  Section: " << parameter->section->getName();

        // indexOf compares whole lines, so an id that begins another id is not mistaken for it,
        // and a wrong section name fails too.
        const int at = lines.indexOf (heading);
        ASSERT_GE (at, 0) << heading;
        // If the heading were the last line, the index past the end would give an empty string and
        // fail here.
        EXPECT_TRUE (lines[at + 1].startsWith ("    Default: " + CliParameters::defaultText (*parameter))) << lines[at + 1];
    }

    struct Case
    {
        const AnalysableParameter& parameter;
        const char* hintStart;
    };

    // One parameter for each form of hint: decimal range, integer range, choice texts and on/off
    // switch.
    const Case cases[] = { { bq_params::automationGainRangeStart, "Range: " },
                           { bq_params::mouthNoiseMethod, "Range: " },
                           { bq_params::gateMode, "Values: " },
                           { bq_params::enablePops, "Values: 0, 1" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter.getId().toString());
        EXPECT_TRUE (CliParameters::hintText (c.parameter).startsWith (c.hintStart)) << CliParameters::hintText (c.parameter);
    }

    const auto floatHint = CliParameters::hintText (bq_params::automationGainRangeStart);
    // Each '?' stands for exactly one character: "Range: -1.5 .. 2.0" matches, while "2" or "2.00"
    // at the end does not.
    EXPECT_TRUE (floatHint.matchesWildcard ("Range: *.? .. *.?", false)) << "one decimal place: " << floatHint;
    EXPECT_EQ (CliParameters::hintText (bq_params::mouthNoiseMethod), "Range: 1 .. 2") << "integers";
    // The default is held as an index but listed as the choice's text, the form that --param
    // accepts for GateMode.
    EXPECT_EQ (CliParameters::defaultText (bq_params::gateMode),
               bq_params::gateMode.asChoice()->choices[(int) bq_params::gateMode.getDefaultValue()]);
}
