#include "CliTestSupport.h"

#include <Brisquel/cli/AccessiblePathValidator.h>
#include <Brisquel/cli/CliArguments.h>
#include <Brisquel/cli/CliCommandLine.h>
#include <Brisquel/cli/CliExitCode.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
class CliCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        touch ("in.wav");
        touch ("folder/sub/a.mp3");
        touch ("folder/b.WAV");
        touch ("folder/notes.txt");
        touch ("compressed/a.m4a");
        touch ("compressed/b.mp4");
        touch ("inplace/x.wav");
        folder ("empty");
        folder ("presets");
    }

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

    CliCommandLine::Outcome parse (const juce::StringArray& arguments)
    {
        captured = std::make_unique<CapturedConsole>();
        return CliCommandLine::parseArguments (arguments, captured->console, {});
    }

    qv_test::ScopedTempFolder temp;
    std::unique_ptr<CapturedConsole> captured;
};
} // namespace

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
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = parse (c.arguments);
        ASSERT_TRUE (outcome.exitCode.has_value());
        EXPECT_EQ (*outcome.exitCode, c.code);
        const auto stream = c.onErrorStream ? captured->errText() : captured->outText();
        EXPECT_TRUE (stream.contains (c.text)) << stream;
    }

    EXPECT_FALSE (temp.child ("out").exists()) << "no folder is made for a refused command line";
}

TEST_F (CliCommandLineTest, aValidFileCommandLineKeepsEveryOption)
{
    const auto preset = touch ("presets/calm.QV");
    const auto outcome = parse ({ "--input", path ("in.wav"), "--output", path ("out/Take.WAV"), "--preset",
                                  preset.getFullPathName(), "--param", "Gain=1=2", "--param", "EnableClean=0",
                                  "--param", "EnablePops=1", "--param", "Gain=-3", "--sample-rate", "-5",
                                  "--regions-only" });

    ASSERT_FALSE (outcome.exitCode.has_value()) << captured->errText();
    const auto& o = outcome.options;
    EXPECT_EQ (o.input, temp.child ("in.wav"));
    EXPECT_EQ (o.output, temp.child ("out/Take.WAV"));
    EXPECT_EQ (o.preset, preset);
    EXPECT_EQ (o.sampleRate, -5.0);
    EXPECT_TRUE (o.regionsOnly);
    EXPECT_TRUE (o.exportRegions) << "regions only implies the regions export";
    EXPECT_FALSE (o.exportNoise);

    const std::vector<std::pair<juce::String, juce::String>> overrides {
        { "Gain", "1=2" }, { "EnableClean", "0" }, { "EnablePops", "1" }, { "Gain", "-3" } };
    EXPECT_EQ (o.parameterOverrides, overrides);

    ASSERT_EQ (o.plan.size(), 1u);
    EXPECT_EQ (o.plan[0].input, temp.child ("in.wav"));
    EXPECT_EQ (o.plan[0].noise, juce::File());
    EXPECT_EQ (o.plan[0].regions, temp.child ("out/Take_regions.json"));
    EXPECT_TRUE (temp.child ("out").isDirectory());
    EXPECT_TRUE (captured->outText().isEmpty());
    EXPECT_TRUE (captured->errText().isEmpty());
}

TEST_F (CliCommandLineTest, aFolderIsMirroredBelowTheOutputFolder)
{
    const auto outcome = parse ({ "--input", path ("folder"), "--output", path ("out"), "--export-noise",
                                  "--export-regions" });

    ASSERT_FALSE (outcome.exitCode.has_value()) << captured->errText();
    const auto& plan = outcome.options.plan;
    ASSERT_EQ (plan.size(), 2u);

    EXPECT_EQ (plan[0].input, temp.child ("folder/b.WAV"));
    EXPECT_EQ (plan[0].output, temp.child ("out/b.wav"));
    EXPECT_EQ (plan[1].input, temp.child ("folder/sub/a.mp3"));
    EXPECT_EQ (plan[1].output, temp.child ("out/sub/a.wav"));
    EXPECT_EQ (plan[1].noise, temp.child ("out/sub/a_noise.wav"));
    EXPECT_EQ (plan[1].regions, temp.child ("out/sub/a_regions.json"));
    EXPECT_TRUE (temp.child ("out/sub").isDirectory()) << "folders exist before the first file";
}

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
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (temp.get().setAsCurrentWorkingDirectory());

    const auto outcome = parse ({ "--input", "in.wav", "--output", "rel/out.wav" });

    previous.setAsCurrentWorkingDirectory();
    ASSERT_FALSE (outcome.exitCode.has_value()) << captured->errText();
    EXPECT_EQ (outcome.options.plan[0].output, temp.child ("rel/out.wav"));
}

TEST (AccessiblePathValidator, aPathThatCannotBeLookedAtIsReportedWithTheSystemsReason)
{
    qv_test::ScopedTempFolder temp;
    const auto loop = temp.child ("loop").getFullPathName();
    ASSERT_EQ (::symlink (loop.toRawUTF8(), loop.toRawUTF8()), 0);

    auto validator = accessiblePathValidator (false);
    std::string text = loop.toStdString();

    EXPECT_EQ (validator (text), "Permission denied: " + text + " (Too many levels of symbolic links)."
                                     + " Check the permissions of the file or folder.");
    EXPECT_EQ (validator.get_description(), "PATH");
    EXPECT_EQ (accessiblePathValidator (true).get_description(), "FILE");

    std::string folder = temp.get().getFullPathName().toStdString();
    EXPECT_EQ (validator (folder), "");
    EXPECT_EQ (accessiblePathValidator (true) (folder), "Path is a directory, expected a file: " + folder);
}

TEST (CliArguments, argumentsAndOverridesThatAreNotUtf8AreRefusedWithAnError)
{
    const char* good[] = { "Brisquel", "--param", "NoiseReduction=f\xc3\xbcnf" };
    EXPECT_TRUE (CliArguments::findBrokenArgument (3, good).isEmpty());

    const char* broken[] = { "Brisquel", "create-preset", "p\xe0\xe0\xe0\xff'1" };
    EXPECT_TRUE (CliArguments::findBrokenArgument (3, broken).startsWith ("Error: Argument 2 is not valid UTF-8 text: 'p"));
    EXPECT_TRUE (CliArguments::findBrokenArgument (2, broken).isEmpty()); // only what argc counts

    const auto refused = CliArguments::checkOverrideBytes ("\xfc=");
    EXPECT_TRUE (refused.error.startsWith ("Error: Invalid --param")) << refused.error;
    EXPECT_EQ (refused.parameter, nullptr);
    EXPECT_EQ (CliArguments::checkOverrideBytes ("NoSuchKey=1").error,
               CliParameters::checkOverride ("NoSuchKey=1").error);
}
