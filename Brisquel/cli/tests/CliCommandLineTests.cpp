/*
 * Checks what the command line accepts, refuses and plans, before any audio is processed. Most
 * tests build arguments over a temporary folder tree, pass them to CliCommandLine::parseArguments
 * through the fixture's parse, and read the outcome together with the captured output and error
 * text. An outcome with an exit code means the program ends there; one without carries the options
 * and the plan of files to run. The remaining tests call the path validator, the byte check of the
 * arguments and the folder listing directly, some with file permissions taken away.
 */
#include "CliTestSupport.h"

#include <Brisquel/cli/AccessiblePathValidator.h>
#include <Brisquel/cli/CliArguments.h>
#include <Brisquel/cli/CliCommandLine.h>
#include <Brisquel/cli/CliExitCode.h>
#include <Brisquel/cli/CliOutputPlan.h>
#include <Brisquel/cli/CliParameters.h>
#include <Brisquel/parameters/AnalysableParameter.h>

#include <support/TempHome.h>
#include <support/TestFiles.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives each test its own folder tree and a parse that captures the console. The files hold only
// the letter x: these tests go by names, paths and file kinds, and the audio format is not read
// here.
class CliCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tree covers the cases below: a single input, a nested folder with an upper-case
        // extension and a text file, a folder with nothing but m4a and mp4, and one used as input
        // and output at once.
        touch ("in.wav");
        touch ("folder/sub/a.mp3");
        touch ("folder/b.WAV");
        touch ("folder/notes.txt");
        touch ("compressed/a.m4a");
        touch ("compressed/b.mp4");
        touch ("inplace/x.wav");
        folder ("empty");
        folder ("presets");
        // A named pipe with a preset's extension, so that only its file kind can be the reason for
        // refusing it.
        EXPECT_EQ (::mkfifo (path ("pipe.QV").toRawUTF8(), 0600), 0);
    }

    // Creates missing parent folders as well, so a nested path needs no separate call to folder.
    juce::File touch (const juce::String& path)
    {
        const auto file = temp.child (path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
        return file;
    }

    juce::File folder (const juce::String& path)
    {
        const auto dir = temp.child (path);
        EXPECT_TRUE (dir.createDirectory().wasOk());
        return dir;
    }

    juce::String path (const juce::String& relative) const { return temp.child (relative).getFullPathName(); }

    // Each call replaces the captured console, so outText and errText hold the text of the latest
    // command line alone.
    CliCommandLine::Outcome parse (const juce::StringArray& arguments)
    {
        captured = std::make_unique<CapturedConsole>();
        return CliCommandLine::parseArguments (arguments, captured->console, {});
    }

    qv_test::ScopedTempFolder temp;
    std::unique_ptr<CapturedConsole> captured;
};
} // namespace

// Runs command lines that end before any processing, and checks for each the exit code, the stream
// and a part of the text.
TEST_F (CliCommandLineTest, everyValidationOutcomeHasItsMessageStreamAndCode)
{
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        int code;
        bool onErrorStream;
        juce::String text; // contained in that stream
    };

    const auto in = path ("in.wav");
    const auto out = path ("out/out.wav");

    // Each row is meant to have one thing wrong, so its message can come from that alone. "Gain"
    // has no equals sign and fails on the format, while "=3" splits into an empty key and fails as
    // an unknown parameter. The path in.wav/x cannot become a folder because in.wav is a file. The
    // help and list rows end with success and print to the output stream, even with no input
    // given.
    const Case cases[] = {
        { "help", { "--help" }, cliSuccess, false, "Brisquel CLI - Headless voice audio processing" },
        { "unknown option", { "--bogus" }, cliUsageError, true, "bogus" },
        { "missing value", { "--input" }, cliUsageError, true, "input" },
        { "list ignores the rest", { "--list-params", "--output", "x" }, cliSuccess, false,
          "Available parameters (--param Key=Value):\n\n" },
        { "no input", { "--output", out }, cliUsageError, true, "Error: --input and --output are required." },
        { "empty output", { "--input", in, "--output", "" }, cliUsageError, true,
          "Error: --input and --output are required." },
        { "noise with regions only", { "--input", in, "--output", out, "--regions-only", "--export-noise" },
          cliUsageError, true, "Error: --export-noise cannot be combined with --regions-only." },
        { "param without equals", { "--input", in, "--output", out, "--param", "Gain" }, cliUsageError, true,
          "Error: Invalid --param format 'Gain'. Expected Key=Value." },
        { "param empty key", { "--input", in, "--output", out, "--param", "=3" }, cliUsageError, true,
          "Error: Unknown parameter ''. Run with --list-params to see the available parameters." },
        { "param of playback", { "--input", in, "--output", out, "--param", "Bypass=1" }, cliUsageError, true,
          "Error: Parameter 'Bypass' is not adjustable via the CLI. Run with --list-params to see the available parameters." },
        { "param of other", { "--input", in, "--output", out, "--param", "SelectedSectionName=Gate" }, cliUsageError,
          true, "Error: Parameter 'SelectedSectionName' is not adjustable via the CLI." },
        { "key case matters", { "--input", in, "--output", out, "--param", "gain=1" }, cliUsageError, true,
          "Error: Unknown parameter 'gain'." },
        { "file input needs a wav output", { "--input", in, "--output", path ("outdir") }, cliUsageError, true,
          "Error: When input is a file, output must have a .wav extension." },
        { "sample rate not a number", { "--input", in, "--output", out, "--sample-rate", "abc" }, cliUsageError,
          true, "sample-rate" },
        { "preset is a folder", { "--input", in, "--output", out, "--preset", path ("presets") }, cliUsageError, true,
          "Path is a directory, expected a file: " + path ("presets") },
        { "input missing", { "--input", path ("nothing.wav"), "--output", out }, cliUsageError, true,
          "Path does not exist: " + path ("nothing.wav") },
        { "only m4a and mp4", { "--input", path ("compressed"), "--output", path ("o") }, cliNoSupportedInput, true,
          "Error: No supported audio files found in input." },
        { "empty folder", { "--input", path ("empty"), "--output", path ("o") }, cliNoSupportedInput, true,
          "Error: No supported audio files found in input." },
        { "output folder under a file", { "--input", in, "--output", path ("in.wav/x/out.wav") }, cliOutputFolderError,
          true, "Error: Output directory does not exist and could not be created: " + path ("in.wav/x") },
        { "output replaces the input", { "--input", in, "--output", in }, cliUsageError, true,
          "Error: Output would overwrite an input file: " + in },
        { "output folder is the input folder", { "--input", path ("inplace"), "--output", path ("inplace") },
          cliUsageError, true, "Error: Output would overwrite an input file: " + path ("inplace/x.wav") },
        // Permission bits would let root pass; a real write in /proc fails for every user.
        { "output folder not writable", { "--input", in, "--output", "/proc/out.wav" }, cliOutputFolderError, true,
          "Error: Output directory is not writable: /proc" },
        { "preset is a named pipe", { "--input", in, "--output", out, "--preset", path ("pipe.QV") }, cliUsageError,
          true, "Path is not a regular file: " + path ("pipe.QV") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = parse (c.arguments);
        // An assertion rather than an expectation, because the next line dereferences the exit
        // code.
        ASSERT_TRUE (outcome.exitCode.has_value());
        EXPECT_EQ (*outcome.exitCode, c.code);
        // Reads only the stream the row names, so a message sent to the other one fails the test.
        const auto stream = c.onErrorStream ? captured->errText() : captured->outText();
        EXPECT_TRUE (stream.contains (c.text)) << stream;
    }

    // The rows share one temporary tree, so this single look after the loop covers all that name
    // out/out.wav as their output.
    EXPECT_FALSE (temp.child ("out").exists()) << "no folder is made for a refused command line";
}

// Follows one command line with many options through to the options and the plan, and expects
// nothing to be printed.
TEST_F (CliCommandLineTest, aValidFileCommandLineKeepsEveryOption)
{
    const auto preset = touch ("presets/calm.QV");
    ASSERT_TRUE (preset.replaceWithText ("<Analysable Gain=\"1.5\"/>"));
    const auto outcome = parse ({ "--input", path ("in.wav"), "--output", path ("out/Take.WAV"), "--preset",
                                  preset.getFullPathName(), "--param", "Gain=1.5", "--param", "EnableClean=0",
                                  "--param", "EnablePops=1", "--param", "Gain=-3", "--sample-rate", "-5",
                                  "--regions-only" });

    ASSERT_FALSE (outcome.exitCode.has_value()) << captured->errText();
    const auto& o = outcome.options;
    EXPECT_EQ (o.input, temp.child ("in.wav"));
    EXPECT_EQ (o.output, temp.child ("out/Take.WAV"));
    EXPECT_EQ (o.preset, preset);
    // The negative rate is kept as given; CliRun takes a rate of 0 or below as the file's own.
    EXPECT_EQ (o.sampleRate, -5.0);
    EXPECT_TRUE (o.regionsOnly);
    EXPECT_TRUE (o.exportRegions) << "regions only implies the regions export";
    EXPECT_FALSE (o.exportNoise);

    // Gain is given twice, and both entries stay in command-line order. Merging or sorting them at
    // this stage would lose which one came last.
    const std::vector<std::pair<juce::String, juce::String>> overrides {
        { "Gain", "1.5" }, { "EnableClean", "0" }, { "EnablePops", "1" }, { "Gain", "-3" } };
    EXPECT_EQ (o.parameterOverrides, overrides);

    ASSERT_EQ (o.plan.size(), 1u);
    EXPECT_EQ (o.plan[0].input, temp.child ("in.wav"));
    // No noise export was asked for, so the plan holds an empty file there.
    EXPECT_EQ (o.plan[0].noise, juce::File());
    // The name is made from the output's name without its extension: Take.WAV gives
    // Take_regions.json.
    EXPECT_EQ (o.plan[0].regions, temp.child ("out/Take_regions.json"));
    // An accepted command line creates the output folder, unlike the refused ones above.
    EXPECT_TRUE (temp.child ("out").isDirectory());
    EXPECT_TRUE (captured->outText().isEmpty());
    EXPECT_TRUE (captured->errText().isEmpty());
}

// Feeds one --param at a time through the whole parse, covering numbers, switches and choices by
// name or by index.
TEST_F (CliCommandLineTest, parameterValuesAreCheckedAgainstTheirKindAndRange)
{
    struct Case
    {
        const char* param;
        const char* error; // empty: accepted
    };

    // Both ends of a range belong to it: -32 and -10 pass, -9.9 does not. A leading space and an
    // exponent are taken, -2.4e1 being -24. Hexadecimal is refused for its notation, since -0x14
    // would be -20 and within range. The text is split at the first equals sign, so "Gain=1=2" has
    // the value "1=2". A choice is taken by its exact name or by its index: with two gate modes
    // listed, 1 passes and 2 does not, and case matters.
    const Case cases[] = {
        { "RideTargetLufsI=-10", "" },
        { "RideTargetLufsI=-32", "" },
        { "RideTargetLufsI= -24.5", "" },
        { "RideTargetLufsI=-2.4e1", "" },
        { "RideTargetLufsI=100", "Error: Invalid value '100' for parameter 'RideTargetLufsI' (Range: -32.0 .. -10.0)." },
        { "RideTargetLufsI=-9.9", "Error: Invalid value '-9.9' for parameter 'RideTargetLufsI' (Range: -32.0 .. -10.0)." },
        { "RideTargetLufsI=abc", "Error: Invalid value 'abc' for parameter 'RideTargetLufsI' (Range: -32.0 .. -10.0)." },
        { "RideTargetLufsI=", "Error: Invalid value '' for parameter 'RideTargetLufsI'" },
        { "RideTargetLufsI=nan", "Error: Invalid value 'nan' for parameter 'RideTargetLufsI'" },
        { "RideTargetLufsI=-inf", "Error: Invalid value '-inf' for parameter 'RideTargetLufsI'" },
        { "RideTargetLufsI=-0x14", "Error: Invalid value '-0x14' for parameter 'RideTargetLufsI'" },
        // An exponent past an int wraps round in JUCE's reading: -1e4294967297 would read as -10.
        { "NoiseReduction=-1e4294967297", "Error: Invalid value '-1e4294967297' for parameter 'NoiseReduction'" },
        { "NoiseReduction=-1e9170027000", "Error: Invalid value '-1e9170027000' for parameter 'NoiseReduction'" },
        { "NoiseReduction=-1e-4294967297", "Error: Invalid value '-1e-4294967297' for parameter 'NoiseReduction'" },
        { "NoiseReduction=-0.1e2", "" },
        { "Gain=1=2", "Error: Invalid value '1=2' for parameter 'Gain' (Range: -24.0 .. 24.0)." },
        { "Gain=3dB", "Error: Invalid value '3dB' for parameter 'Gain'" },
        { "EnableClean=0", "" },
        { "EnableClean=2", "Error: Invalid value '2' for parameter 'EnableClean' (Values: 0, 1)." },
        { "EnableClean=yes", "Error: Invalid value 'yes' for parameter 'EnableClean' (Values: 0, 1)." },
        { "GateMode=Threshold Based", "" },
        { "GateMode=1", "" },
        { "GateMode=2", "Error: Invalid value '2' for parameter 'GateMode' (Values: Vocal Detection, Threshold Based)." },
        { "GateMode=threshold based", "Error: Invalid value 'threshold based' for parameter 'GateMode'" },
        { "LowcutMode=Off", "" },
        { "LowcutMode=off", "Error: Invalid value 'off' for parameter 'LowcutMode' (Values: Pitch-based, Custom, Off)." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.param);
        const auto outcome = parse ({ "--input", path ("in.wav"), "--output", path ("out/out.wav"), "--param", c.param });

        // An accepted value leaves the outcome without an exit code, so there is no message to
        // compare and the loop moves on.
        if (juce::String (c.error).isEmpty())
        {
            EXPECT_FALSE (outcome.exitCode.has_value()) << captured->errText();
            continue;
        }

        ASSERT_TRUE (outcome.exitCode.has_value());
        EXPECT_EQ (*outcome.exitCode, cliUsageError);
        // The error must open the stream, but rows that leave off the range or the list of values
        // check only the beginning of the message.
        EXPECT_TRUE (captured->errText().startsWith (c.error)) << captured->errText();
    }

    // Every value --list-params shows as a default must be one the command line takes.
    for (const auto* parameter : AnalysableParameter::getAll())
        if (CliParameters::isAdjustableViaCli (*parameter) && ! parameter->getDefaultValue().isVoid())
            EXPECT_TRUE (CliParameters::isAcceptedValue (*parameter, CliParameters::defaultText (*parameter)))
                << parameter->getId().toString() << " = " << CliParameters::defaultText (*parameter);
}

// Checks which rates get through and that each refusal quotes the rate as it was typed.
TEST_F (CliCommandLineTest, anOutputRateMustBeOneAWavFileCanHold)
{
    struct Case
    {
        const char* rate;
        bool accepted;
    };

    // 0 and -5 pass because they ask for no conversion. Of the positive rates, 8000 up to 10000000
    // pass here, while 0.5 and 2e7 are refused, as are infinity and nan.
    const Case cases[] = { { "48000", true },   { "8000", true },   { "10000000", true }, { "0", true },
                           { "-5", true },      { "inf", false },   { "1e300", false },   { "nan", false },
                           { "0.5", false },    { "2e7", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto outcome = parse ({ "--input", path ("in.wav"), "--output", path ("out/out.wav"), "--sample-rate", c.rate });
        EXPECT_EQ (! outcome.exitCode.has_value(), c.accepted) << captured->errText();

        // The second condition keeps a rate that was wrongly let through from dereferencing an
        // empty exit code; the expectation above has reported it by then.
        if (! c.accepted && outcome.exitCode.has_value())
        {
            EXPECT_EQ (*outcome.exitCode, cliUsageError);
            EXPECT_TRUE (captured->errText().startsWith ("Error: Invalid --sample-rate '" + juce::String (c.rate) + "'."))
                << captured->errText();
        }
    }
}

// A folder input keeps its subfolders below the output folder, and every output takes the
// extension .wav whatever the input had.
TEST_F (CliCommandLineTest, aFolderIsMirroredBelowTheOutputFolder)
{
    const auto outcome = parse ({ "--input", path ("folder"), "--output", path ("out"), "--export-noise",
                                  "--export-regions" });

    ASSERT_FALSE (outcome.exitCode.has_value()) << captured->errText();
    const auto& plan = outcome.options.plan;
    // Two entries, because notes.txt is passed over. The assertion guards the indexing that
    // follows.
    ASSERT_EQ (plan.size(), 2u);

    // Entries come in name order, b.WAV before the folder sub.
    EXPECT_EQ (plan[0].input, temp.child ("folder/b.WAV"));
    EXPECT_EQ (plan[0].output, temp.child ("out/b.wav"));
    EXPECT_EQ (plan[1].input, temp.child ("folder/sub/a.mp3"));
    EXPECT_EQ (plan[1].output, temp.child ("out/sub/a.wav"));
    // Noise and regions files go beside their own output, in the mirrored subfolder.
    EXPECT_EQ (plan[1].noise, temp.child ("out/sub/a_noise.wav"));
    EXPECT_EQ (plan[1].regions, temp.child ("out/sub/a_regions.json"));
    EXPECT_TRUE (temp.child ("out/sub").isDirectory()) << "folders exist before the first file";
}

// Inputs that differ only in their extension both map to take.wav, so the second would replace the
// first; the whole command line is refused before anything runs.
TEST_F (CliCommandLineTest, twoInputsOfOneNameWouldWriteTheSameOutput)
{
    touch ("twins/take.wav");
    touch ("twins/take.flac");

    const auto outcome = parse ({ "--input", path ("twins"), "--output", path ("out") });

    ASSERT_TRUE (outcome.exitCode.has_value());
    EXPECT_EQ (*outcome.exitCode, cliUsageError);
    EXPECT_TRUE (captured->errText().contains ("Error: Two inputs would write the same output file: " + path ("out/take.wav")));
}

TEST_F (CliCommandLineTest, relativePathsAreTakenFromTheWorkingFolder)
{
    // The working folder belongs to the whole process, so the earlier one is kept to be put back.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (temp.get().setAsCurrentWorkingDirectory());

    const auto outcome = parse ({ "--input", "in.wav", "--output", "rel/out.wav" });

    // Restored before the assertion below, which leaves the test on failure and would otherwise
    // pass the temporary folder on to later tests.
    previous.setAsCurrentWorkingDirectory();
    ASSERT_FALSE (outcome.exitCode.has_value()) << captured->errText();
    EXPECT_EQ (outcome.options.plan[0].output, temp.child ("rel/out.wav"));
}

// Uses a path that exists but cannot be resolved, to show that the system's own reason reaches the
// message.
TEST (AccessiblePathValidator, aPathThatCannotBeLookedAtIsReportedWithTheSystemsReason)
{
    qv_test::ScopedTempFolder temp;
    const auto loop = temp.child ("loop").getFullPathName();
    // The link points to itself, so resolving it fails for every user, root included, with no
    // permission bits needed.
    ASSERT_EQ (::symlink (loop.toRawUTF8(), loop.toRawUTF8()), 0);

    // The flag chooses what is accepted: false takes files and folders, true takes files only.
    auto validator = accessiblePathValidator (false);
    std::string text = loop.toStdString();

    EXPECT_EQ (validator (text), "Permission denied: " + text + " (Too many levels of symbolic links)."
                                     + " Check the permissions of the file or folder.");
    EXPECT_EQ (validator.get_description(), "PATH");
    EXPECT_EQ (accessiblePathValidator (true).get_description(), "FILE");

    // An empty string means the path is accepted. The same folder passes as a path and is refused
    // where a file is expected.
    std::string folder = temp.get().getFullPathName().toStdString();
    EXPECT_EQ (validator (folder), "");
    EXPECT_EQ (accessiblePathValidator (true) (folder), "Path is a directory, expected a file: " + folder);
}

// Covers the check of the raw argument bytes, and the same check for a single override.
TEST (CliArguments, argumentsAndOverridesThatAreNotUtf8AreRefusedWithAnError)
{
    // The bytes c3 bc form one valid two-byte character, so text beyond ASCII is not refused as
    // such.
    const char* good[] = { "Brisquel", "--param", "NoiseReduction=f\xc3\xbcnf" };
    EXPECT_TRUE (CliArguments::findBrokenArgument (3, good).isEmpty());

    // The byte e0 opens a three-byte sequence and must be followed by continuation bytes, which
    // another e0 is not; ff does not occur in UTF-8 at all. The number in the message is the index
    // in argv, where 0 is the program.
    const char* broken[] = { "Brisquel", "create-preset", "p\xe0\xe0\xe0\xff'1" };
    EXPECT_TRUE (CliArguments::findBrokenArgument (3, broken).startsWith ("Error: Argument 2 is not valid UTF-8 text: 'p"));
    EXPECT_TRUE (CliArguments::findBrokenArgument (2, broken).isEmpty()); // only what argc counts

    const auto refused = CliArguments::checkOverrideBytes ("\xfc=");
    EXPECT_TRUE (refused.error.startsWith ("Error: Invalid --param")) << refused.error;
    EXPECT_EQ (refused.parameter, nullptr);
    // Text that is valid UTF-8 goes on to the ordinary override check and gives the same error as
    // calling that directly.
    EXPECT_EQ (CliArguments::checkOverrideBytes ("NoSuchKey=1").error,
               CliParameters::checkOverride ("NoSuchKey=1").error);
}

// Walks a folder holding the entries that could block or mislead a listing: pipes, a link back to
// the top, a link to a file, and a folder that may not be read.
TEST_F (CliCommandLineTest, aFolderWalkPassesOverPipesAndReportsFoldersItCannotList)
{
    touch ("walk/a.wav");
    touch ("walk/locked/hidden.wav");
    touch ("walk/open/b.wav");
    ASSERT_EQ (::mkfifo (path ("walk/pipe.wav").toRawUTF8(), 0600), 0);
    // This pipe has no audio extension, so it must be passed over without a word.
    ASSERT_EQ (::mkfifo (path ("walk/open/other pipe.txt").toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink (path ("walk").toRawUTF8(), path ("walk/open/up").toRawUTF8()), 0) << "a loop";
    ASSERT_EQ (::symlink (path ("in.wav").toRawUTF8(), path ("walk/linked.wav").toRawUTF8()), 0);
    // With no permission bits the folder can be seen by its parent but not listed.
    ASSERT_EQ (::chmod (path ("walk/locked").toRawUTF8(), 0), 0);

    CliOutputPlan::Listing listing;
    {
        // Root ignores permission bits, so the listing runs without that privilege. The scope ends
        // right after it, before the folder's mode is put back.
        const qv_test::ScopedUnprivilegedFileAccess unprivileged;
        listing = CliOutputPlan::listInputs (temp.child ("walk"), temp.child ("out"), false, false);
    }
    ::chmod (path ("walk/locked").toRawUTF8(), 0755);

    // Three files and the locked folder, which takes an entry of its own so that the run can
    // report it as a failure.
    ASSERT_EQ (listing.plan.size(), 4u);
    EXPECT_EQ (listing.plan[0].input, temp.child ("walk/a.wav"));
    EXPECT_EQ (listing.plan[1].input, temp.child ("walk/linked.wav")) << "a link to a file is taken";
    EXPECT_EQ (listing.plan[1].output, temp.child ("out/linked.wav"));
    EXPECT_EQ (listing.plan[2].input, temp.child ("walk/locked"));
    EXPECT_EQ (listing.plan[2].folderError, "Permission denied");
    EXPECT_EQ (listing.plan[2].output, juce::File()) << "nothing is written for a folder";
    EXPECT_EQ (listing.plan[3].input, temp.child ("walk/open/b.wav"));

    for (const auto& entry : { listing.plan[0], listing.plan[1], listing.plan[3] })
        EXPECT_TRUE (entry.folderError.isEmpty());

    ASSERT_EQ (listing.notRegular.size(), 1u) << "only pipes with an audio file's name are worth a line";
    EXPECT_EQ (listing.notRegular[0], temp.child ("walk/pipe.wav"));

    // The folder is readable again by now, so the pipe is the only thing left to mention. The
    // skipped line goes to the error stream but does not refuse the command line.
    const auto outcome = parse ({ "--input", path ("walk"), "--output", path ("out") });
    ASSERT_FALSE (outcome.exitCode.has_value()) << captured->errText();
    EXPECT_EQ (captured->errText(), "Skipping " + path ("walk/pipe.wav") + ": not a regular file.\n");
}

// Links into folders walked already sent the walk down every path to them again (a link to
// "/" meets /proc and /sys, where that does not end in a lifetime). Each folder is walked once,
// by the first path in name order.
TEST_F (CliCommandLineTest, aFolderThatManyLinksLeadToIsWalkedOnce)
{
    // Two links from each level to the next: 2^16 paths down to the take.
    constexpr int levels = 16;
    // The only audio file lies in the last level, reachable from links/0 through the links alone.
    touch ("links/" + juce::String (levels) + "/take.wav");
    juce::String firstPath ("links/0");
    for (int i = 0; i < levels; ++i)
    {
        // The links made in this pass point to the next level's folder, which for most levels is
        // created only in the next pass; a symbolic link may be made before its target exists.
        folder ("links/" + juce::String (i));
        for (const auto* name : { "/a", "/b" })
            ASSERT_EQ (::symlink (path ("links/" + juce::String (i + 1)).toRawUTF8(),
                                  (path ("links/" + juce::String (i)) + name).toRawUTF8()),
                       0);
        // "/a" sorts before "/b", so the first path in name order takes a at all sixteen levels.
        firstPath << "/a";
    }

    const auto listing = CliOutputPlan::listInputs (temp.child ("links/0"), temp.child ("out"), false, false);

    // Following every path would list the same take 65536 times.
    ASSERT_EQ (listing.plan.size(), 1u);
    EXPECT_EQ (listing.plan[0].input, temp.child (firstPath + "/take.wav"));
    // The output mirrors the path that was walked, links included: out, then /a sixteen times,
    // then take.wav.
    EXPECT_EQ (listing.plan[0].output, temp.child ("out" + firstPath.fromFirstOccurrenceOf ("links/0", false, false) + "/take.wav"));
}

// A preset is tested by opening it, so a file that exists but may not be read is refused already
// on the command line.
TEST (AccessiblePathValidator, aPresetMustBeARegularFileThatOpensForReading)
{
    qv_test::ScopedTempFolder temp;
    const auto preset = temp.child ("locked.QV");
    ASSERT_TRUE (preset.replaceWithText ("<Analysable/>"));
    ASSERT_EQ (::chmod (preset.getFullPathName().toRawUTF8(), 0), 0);

    std::string text = preset.getFullPathName().toStdString();
    std::string message;
    {
        // Needed when the tests run as root, who could open the file in spite of its mode.
        const qv_test::ScopedUnprivilegedFileAccess unprivileged;
        message = accessiblePathValidator (true) (text);
    }

    EXPECT_EQ (message, "Permission denied: " + text + " (Permission denied). Check the permissions of the file or folder.");
    EXPECT_EQ (accessiblePathValidator (false) (text), "") << "an input is only looked at here; the run reports it";
}
