#include "CliTestSupport.h"

#include <Brisquel/cli/CliPath.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <unistd.h>

// A name from a folder listing reached the terminal as it was: an escape sequence in it
// cleared the screen, a '\r' wrote over the line before it.
TEST (CliConsole, controlCharactersArePrintedAsEscapes)
{
    struct Case
    {
        const char* name;
        juce::String text, shown;
    };
    const Case cases[] = {
        { "plain text", "take 1.wav", "take 1.wav" },
        { "an escape sequence and a carriage return", "a\x1b[2J\rFAKE.wav", "a\\x1b[2J\\rFAKE.wav" },
        { "a line end and a tab", "b\nFAILED\t.wav", "b\\nFAILED\\t.wav" },
        { "a bell and delete", "c\x07\x7f", "c\\x07\\x7f" },
        { "a control character of the C1 set (CSI)", juce::String::fromUTF8 ("d\xc2\x9b" "2J"), "d\\u009b2J" },
        { "letters beyond ASCII and a backslash", juce::String::fromUTF8 ("f\xc3\xbcnf\\x.wav"),
          juce::String::fromUTF8 ("f\xc3\xbcnf\\x.wav") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (CliConsole::printable (c.text), c.shown);

        CapturedConsole captured;
        captured.console.printMessage (c.text);
        captured.console.printError (c.text);
        captured.console.printPart (c.text);
        EXPECT_EQ (captured.outText(), c.shown + "\n" + c.shown);
        EXPECT_EQ (captured.errText(), c.shown + "\n");
    }
}

namespace
{
/** The working folder of the test program, put back at the end. */
class ScopedWorkingFolder
{
public:
    explicit ScopedWorkingFolder (const juce::File& folder)
    {
        EXPECT_EQ (::chdir (folder.getFullPathName().toRawUTF8()), 0);
    }
    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }

private:
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
};
} // namespace

// ".." was taken away as text with the name before it: after a link the run read and wrote
// other files than ls, sox or ffmpeg open for the same path, and a path through a missing
// folder was taken.
TEST (CliPath, aPathIsResolvedAsTheSystemResolvesIt)
{
    qv_test::ScopedTempFolder temp;
    const auto work = temp.child ("work");
    ASSERT_TRUE (work.getChildFile ("deep/a/b").createDirectory().wasOk());
    ASSERT_EQ (::symlink ("deep/a/b", work.getChildFile ("L").getFullPathName().toRawUTF8()), 0);
    const ScopedWorkingFolder inWork (work);

    struct Case
    {
        const char* text;
        juce::String file; // below the working folder; empty: refused
        bool missing;
    };
    const Case cases[] = {
        { "take.wav", "take.wav", false },
        { "./new/take.wav", "new/take.wav", false },
        { "L/../take.wav", "deep/a/take.wav", false },
        { "L/..", "deep/a", false },
        { "L/../../a/../take.wav", "deep/take.wav", false },
        { "L/../new/folders/take.wav", "deep/a/new/folders/take.wav", false },
        { "~/../take.wav", {}, true }, // "~" is a name, here of no folder
        { "nosuchdir/../take.wav", {}, true },
        { "L/../nosuchdir/../take.wav", {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto resolved = CliPath::resolve (c.text);
        EXPECT_EQ (resolved.missing, c.missing);
        EXPECT_EQ (resolved.failed(), c.missing) << resolved.failure;
        if (! c.missing)
            EXPECT_EQ (resolved.file.getFullPathName(), work.getFullPathName() + "/" + c.file);
        else
            EXPECT_EQ (resolved.file, juce::File());
    }

    const auto absolute = work.getFullPathName() + "/L/../x.wav";
    EXPECT_EQ (CliPath::resolve (absolute.toStdString()).file, work.getChildFile ("deep/a/x.wav"));
    EXPECT_EQ (CliPath::resolve ("").file, juce::File());
    EXPECT_FALSE (CliPath::resolve ("").failed());
}

// With the working folder removed, JUCE's working folder is an empty path: a relative output
// went below the root of the file system.
TEST (CliPath, aRelativePathIsRefusedWhenTheWorkingFolderIsGone)
{
    qv_test::ScopedTempFolder temp;
    const auto gone = temp.child ("gone");
    ASSERT_TRUE (gone.createDirectory().wasOk());
    CliPath::Resolved relative, full;
    {
        const ScopedWorkingFolder inGone (gone);
        ASSERT_EQ (::rmdir (gone.getFullPathName().toRawUTF8()), 0);
        relative = CliPath::resolve ("probe/o.wav");
        full = CliPath::resolve (temp.child ("o.wav").getFullPathName().toStdString());
    }

    EXPECT_TRUE (relative.failed());
    EXPECT_FALSE (relative.missing);
    EXPECT_EQ (relative.file, juce::File());
    EXPECT_EQ (CliPath::describeFailure ("probe/o.wav", relative),
               "Cannot use the path 'probe/o.wav': the working folder cannot be found (No such file or directory), so a "
               "relative path names nothing; give a full path.");
    EXPECT_EQ (full.file, temp.child ("o.wav")) << "a full path needs no working folder";
}
