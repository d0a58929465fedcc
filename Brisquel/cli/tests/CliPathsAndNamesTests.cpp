// The built program on paths that mean more than their text (a removed working folder, ".."
// after a link, a preset name beside a device), on names that would steer the terminal, and
// on a volume too small for its output.
#include "CliProgramRun.h"

#include <support/SmallDisk.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class CliPathsAndNamesTest : public qv_test::TempHomeTest
{
protected:
    static cli_program_run::Result run (juce::StringArray arguments, int timeoutMs = 180000)
    {
        return cli_program_run::run (std::move (arguments), timeoutMs);
    }

    static bool tone (const juce::File& file, double seconds)
    {
        file.getParentDirectory().createDirectory();
        return qv_test::audio::writeWav (file, qv_test::audio::sine (16000.0, seconds, 220.0), 16000.0);
    }

    /** The kind of what is at `file` (links not followed); 0 when nothing is there. */
    static mode_t kindAt (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }
};
} // namespace

// A relative output went below the root of the file system once the working folder had been
// removed; ".." was taken away as text with the name before it, so that after a link the run
// read, wrote and loaded other files than ls, sox or ffmpeg open for the same path; and a
// preset made for /dev/full was written beside it, as /dev/full.QV.
TEST_F (CliPathsAndNamesTest, aPathNamesTheFileTheSystemFindsForItOrIsRefused)
{
    const auto work = home().getChildFile ("work");
    const auto deep = work.getChildFile ("deep/a");
    ASSERT_TRUE (deep.getChildFile ("b").createDirectory().wasOk());
    ASSERT_EQ (::symlink ("deep/a/b", work.getChildFile ("L").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (tone (work.getChildFile ("take.wav"), 2.0));
    ASSERT_TRUE (tone (deep.getChildFile ("take.wav"), 1.0));
    ASSERT_EQ (run ({ "create-preset", deep.getChildFile ("p.QV").getFullPathName(), "--param", "Gain=2" }, 60000).exitCode, 0);
    ASSERT_TRUE (work.getChildFile ("p.QV").replaceWithText ("not a preset"));
    ASSERT_EQ (::symlink ("/dev/full", work.getChildFile ("full").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (work.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::mkfifo (work.getChildFile ("q.QV").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("nowhere", work.getChildFile ("d.QV").getFullPathName().toRawUTF8()), 0);

    // Names below the root that a wrong run would write.
    const auto unique = "brisquel-probe-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto gone = work.getChildFile ("gone");

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        bool inRemovedWorkingFolder;
        int exitCode;
        juce::String text;
        juce::File written;     // with its length in seconds when it is audio
        double seconds;
        juce::Array<juce::File> notWritten;
    };
    const auto missingFolderText = "'" + work.getFullPathName() + "/nosuchdir/..' leads to no folder (No such file or directory)";
    const auto noWorkingFolderText = juce::String ("the working folder cannot be found (No such file or directory)");
    const Case cases[] = {
        { "input and output after a link", { "--input", "L/../take.wav", "--output", "L/../o.wav" }, false, 0, "done",
          deep.getChildFile ("o.wav"), 1.0, { work.getChildFile ("o.wav") } },
        { "a preset after a link", { "--input", "take.wav", "--output", "o2.wav", "--preset", "L/../p.QV" }, false, 0, "done",
          work.getChildFile ("o2.wav"), 2.0, {} },
        { "a preset made after a link", { "create-preset", "L/../x" }, false, 0,
          "Created preset: " + deep.getChildFile ("x.QV").getFullPathName(), deep.getChildFile ("x.QV"), 0.0,
          { work.getChildFile ("x.QV") } },
        { "an input through a missing folder", { "--input", "nosuchdir/../take.wav", "--output", "o3.wav" }, false, 1,
          "Path does not exist: nosuchdir/../take.wav", {}, 0.0, { work.getChildFile ("o3.wav") } },
        { "an output through a missing folder", { "--input", "take.wav", "--output", "nosuchdir/../o4.wav" }, false, 1,
          "Error: Cannot use the path 'nosuchdir/../o4.wav': " + missingFolderText, {}, 0.0,
          { work.getChildFile ("o4.wav"), work.getChildFile ("nosuchdir") } },
        { "a preset made through a missing folder", { "create-preset", "nosuchdir/../y" }, false, 1, missingFolderText, {},
          0.0, { work.getChildFile ("y.QV"), work.getChildFile ("nosuchdir") } },
        { "a preset beside a device", { "create-preset", "full" }, false, 1,
          "Error: Cannot create a preset for " + work.getChildFile ("full").getFullPathName() + ": it is a device.", {}, 0.0,
          { work.getChildFile ("full.QV") } },
        { "a preset beside a named pipe", { "create-preset", "pipe" }, false, 1, "it is a named pipe.", {}, 0.0,
          { work.getChildFile ("pipe.QV") } },
        { "a preset in place of a named pipe", { "create-preset", "q.QV" }, false, 1,
          "Error: Cannot write preset file " + work.getChildFile ("q.QV").getFullPathName() + ": it is a named pipe.", {},
          0.0, {} },
        { "a preset in place of a link to nothing", { "create-preset", "d.QV" }, false, 1, "it is a link to nothing.", {},
          0.0, { work.getChildFile ("nowhere") } },
        { "a relative output without a working folder",
          { "--input", work.getChildFile ("take.wav").getFullPathName(), "--output", unique + "/o.wav", "--export-regions" },
          true, 1, "Error: Cannot use the path '" + unique + "/o.wav': " + noWorkingFolderText, {}, 0.0,
          { juce::File ("/" + unique) } },
        { "a relative input without a working folder", { "--input", "take.wav", "--output", work.getChildFile ("o5.wav").getFullPathName() },
          true, 1, "Cannot use the path 'take.wav': " + noWorkingFolderText, {}, 0.0, { work.getChildFile ("o5.wav") } },
        { "a relative preset made without a working folder", { "create-preset", unique }, true, 1, noWorkingFolderText, {}, 0.0,
          { juce::File ("/" + unique + ".QV") } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray command;
        if (c.inRemovedWorkingFolder)
        {
            ASSERT_TRUE (gone.createDirectory().wasOk());
            command = { "sh", "-c", "cd \"$0\" && rmdir \"$0\" && exec \"$@\"", gone.getFullPathName() };
        }
        else
        {
            command = { "env", "-C", work.getFullPathName() };
        }
        command.add (QV_TEST_BRISQUEL_PROGRAM);
        command.addArray (c.arguments);

        const auto result = cli_program_run::runCommand (command, 180000);

        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (c.text)) << result.output;
        if (c.written != juce::File())
            EXPECT_TRUE (c.written.existsAsFile()) << c.written.getFullPathName();
        if (c.seconds > 0.0)
        {
            double rate = 0.0;
            const auto audio = qv_test::audio::readFile (c.written, &rate);
            if (rate > 0.0)
                EXPECT_NEAR (audio.getNumSamples() / rate, c.seconds, 0.01) << "the file the system finds was processed";
        }
        for (const auto& file : c.notWritten)
        {
            EXPECT_FALSE (file.exists()) << file.getFullPathName();
            file.deleteRecursively(); // what a wrong run wrote, outside the test's folders too
        }
    }

    EXPECT_EQ (kindAt (work.getChildFile ("full")), (mode_t) S_IFLNK);
    EXPECT_EQ (kindAt (work.getChildFile ("pipe")), (mode_t) S_IFIFO);
    EXPECT_EQ (kindAt (work.getChildFile ("q.QV")), (mode_t) S_IFIFO) << "the named pipe is not replaced";
    EXPECT_EQ (kindAt (work.getChildFile ("d.QV")), (mode_t) S_IFLNK) << "the link is not replaced";
}

// A file named with an escape sequence cleared the terminal when a folder run printed its
// name; a '\r' or a line end in a name wrote over a line or made one up.
TEST_F (CliPathsAndNamesTest, controlCharactersInNamesArePrintedEscaped)
{
    const auto in = home().getChildFile ("in");
    ASSERT_TRUE (tone (in.getChildFile ("a\x1b[2J\rFAKE.wav"), 0.5));
    ASSERT_TRUE (in.getChildFile ("b\nFAILED.wav").replaceWithText ("not audio"));
    ASSERT_EQ (::mkfifo (in.getChildFile (juce::String::fromUTF8 ("c\xc2\x9b" "2J.wav")).getFullPathName().toRawUTF8(), 0600), 0);
    const auto out = home().getChildFile ("out");

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        int exitCode;
        juce::StringArray texts;
    };
    const Case cases[] = {
        { "a folder run", { "--input", in.getFullPathName(), "--output", out.getFullPathName() }, 6,
          { "Skipping " + in.getFullPathName() + "/c\\u009b2J.wav: not a regular file.",
            "[1/2] Processing a\\x1b[2J\\rFAKE.wav... done", "[2/2] FAILED - Cannot read: b\\nFAILED.wav" } },
        { "a path that does not exist", { "--input", in.getFullPathName() + "/\x1b[2Jnone.wav", "--output", "o.wav" }, 1,
          { "Path does not exist: " + in.getFullPathName() + "/\\x1b[2Jnone.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = run (c.arguments);

        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        for (const auto& text : c.texts)
            EXPECT_TRUE (result.output.contains (text)) << text << "\n" << result.output;
        for (auto chars = result.output.getCharPointer(); ! chars.isEmpty(); ++chars)
        {
            const auto character = *chars;
            EXPECT_TRUE (character == '\n' || ! (character < 0x20 || (character >= 0x7f && character <= 0x9f)))
                << "a control character reached the terminal: " << (int) character;
        }
    }

    EXPECT_TRUE (out.getChildFile ("a\x1b[2J\rFAKE.wav").existsAsFile()) << "the output keeps the input's name";
}

// A save that would leave its volume with less than its reserve writes nothing, and the run
// said only "could not write": a user with a 1000 MB disk could not tell why.
TEST_F (CliPathsAndNamesTest, anOutputOnAVolumeWithoutRoomForItSaysSo)
{
    const auto input = home().getChildFile ("in/take.wav");
    ASSERT_TRUE (tone (input, 0.5));
    const qv_test::SmallDisk disk (home().getChildFile ("small disk"), 8192);
    if (! disk.isMounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    const auto output = disk.getFolder().getChildFile ("take.wav");

    const auto result = run ({ "--input", input.getFullPathName(), "--output", output.getFullPathName() });

    EXPECT_EQ (result.exitCode, 4) << result.output;
    EXPECT_TRUE (result.output.contains ("Processing take.wav... FAILED (could not write " + output.getFullPathName()
                                         + ": not enough room on its volume: 1.0 GB needed (of which 1.0 GB is kept free), "))
        << result.output;
    EXPECT_TRUE (result.output.contains (" MB free)")) << result.output;
    EXPECT_EQ (disk.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0)
        << "nothing is written";
}
