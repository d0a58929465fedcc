// The built program on machines set up in ways a user's may be: an install without the
// inference worker, a pipe name that cannot be used, a link in the product's own folders.
#include "CliProgramRun.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using cli_program_run::Result;

Result run (const juce::StringArray& command)
{
    return cli_program_run::runCommand (command, 600000);
}

/** The command run where the program-data folder is empty: an install that lost the worker,
    made for the run's own mount namespace by laying an empty folder over the real one. */
Result runWithoutProgramData (const juce::File& empty, const juce::StringArray& arguments)
{
    // $0 is the empty folder and $1 the program-data folder; the rest is the command.
    juce::StringArray command { "unshare", "--mount", "--propagation", "private", "sh", "-c",
                                "mount --bind \"$0\" \"$1\" || exit 99; shift; exec \"$@\"",
                                empty.getFullPathName(), QV_TEST_PROGRAM_DATA_DIR };
    command.addArray (arguments);
    return run (command);
}

int count (const juce::String& text, const juce::String& part)
{
    int n = 0;
    for (auto i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
        ++n;
    return n;
}

juce::String logOf (const juce::File& home)
{
    juce::String text;
    for (const auto& f : home.getChildFile (".config/Quorvane/Brisquel/logs").findChildFiles (juce::File::findFiles, false, "*.log"))
        text << f.loadFileAsString();
    return text;
}
} // namespace

// Every file of a folder run waited the client's whole connection budget before it failed.
// Once a wait after a failed start has shown that no worker comes, the later files fail at
// once with the same message; the start is still tried for each, so an installed worker
// would be taken up.
TEST (CliWithoutWorker, aFolderRunFailsEachFileWithTheSameMessageAndWaitsOnlyOnce)
{
    const qv_test::ScopedTempHome home;
    const auto empty = home.getFolder().getChildFile ("empty program data");
    ASSERT_TRUE (empty.createDirectory().wasOk());
    if (runWithoutProgramData (empty, { "true" }).exitCode != 0)
        GTEST_SKIP() << "a mount namespace of its own needs root";

    const auto in = home.getFolder().getChildFile ("in");
    ASSERT_TRUE (in.createDirectory().wasOk());
    const juce::StringArray names { "a.wav", "b.wav", "c.wav" };
    for (const auto& name : names)
        ASSERT_TRUE (qv_test::audio::writeWav (in.getChildFile (name), qv_test::audio::sine (16000.0, 1.0, 200.0), 16000.0));

    const qv_test::ScopedEnvironment debugLog ("QV_LOG_LEVEL", "DEBUG");
    const auto result = runWithoutProgramData (empty, { QV_TEST_BRISQUEL_PROGRAM, "--input", in.getFullPathName(), "--output",
                                                        home.getFolder().getChildFile ("out").getFullPathName() });

    EXPECT_EQ (result.exitCode, 4) << result.output;
    EXPECT_TRUE (result.output.contains ("Completed: 0/3 succeeded, 3 failed.")) << result.output;
    int from = 0;
    for (const auto& name : names)
    {
        const auto at = result.output.indexOf (from, "FAILED (analysis error) - " + name);
        EXPECT_GE (at, from) << name << " failed in its turn:\n" << result.output;
        from = juce::jmax (from, at);
    }

    const auto log = logOf (home.getFolder());
    juce::StringArray failures;
    for (const auto& line : juce::StringArray::fromLines (log))
        if (line.contains ("Failed to connect to pipe after "))
            failures.addIfNotAlreadyThere (line.fromFirstOccurrenceOf ("Failed to connect", true, false));
    EXPECT_EQ (failures.size(), 1) << "one message for every file: " << failures.joinIntoString ("\n");
    EXPECT_GE (count (log, "Failed to connect to pipe after "), 3) << log;
    EXPECT_EQ (count (log, "Connecting to pipe: "), 1) << "only the first connection waits";
    EXPECT_GE (count (log, "Inference executable not found at path: "), 4) << "the start is tried at each connection";
}

// A QV_PIPE_NAME that no wait makes usable: a name that is refused, or one whose pipe files
// something else is in the way of. A refused name was looked up again every 100 ms of the
// client's two connection waits (30 s and 304 copies of the same log line for a file), a file
// in the way cost the connection's whole wait (20 s); the console said only "analysis error"
// or that the connection timed out. Each file now fails at once and says why.
TEST (CliWithAPipeNameThatCannotBeUsed, eachFileFailsAtOnceWithTheReasonOnTheConsole)
{
    enum class InTheWay
    {
        nothing,
        file,
        folder,
        link
    };
    struct Case
    {
        const char* name;
        const char* pipeName;
        const char* end; // of the pipe's file that something is in the way of
        InTheWay thing;
    };
    const Case cases[] = {
        { "a refused name", "no/such/pipe", "", InTheWay::nothing },
        { "a file in place of the worker's end", "taken", "_in", InTheWay::file },
        { "a folder in place of the client's end", "taken", "_out", InTheWay::folder },
        { "a link in place of the worker's end", "taken", "_in", InTheWay::link },
        { "a folder in place of the lock file", "taken", "_lock", InTheWay::folder },
        { "a link in place of the lock file", "taken", "_lock", InTheWay::link },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const qv_test::ScopedTempHome home;
        const auto in = home.getFolder().getChildFile ("in");
        ASSERT_TRUE (in.createDirectory().wasOk());
        for (const auto* name : { "a.wav", "b.wav" })
            ASSERT_TRUE (qv_test::audio::writeWav (in.getChildFile (name), qv_test::audio::sine (16000.0, 1.0, 200.0), 16000.0));

        // The pipe folder as the program makes it: private to the user.
        const auto pipes = home.getFolder().getChildFile (".config/Quorvane/Brisquel/pipes");
        ASSERT_TRUE (pipes.getParentDirectory().createDirectory().wasOk());
        ASSERT_EQ (::mkdir (pipes.getFullPathName().toRawUTF8(), 0700), 0);
        const auto blocked = pipes.getChildFile (juce::String (c.pipeName) + c.end);
        const auto elsewhere = home.getFolder().getChildFile ("elsewhere");
        ASSERT_TRUE (elsewhere.replaceWithText ("not a pipe"));
        if (c.thing == InTheWay::file)
            ASSERT_TRUE (blocked.replaceWithText ("not a pipe"));
        if (c.thing == InTheWay::folder)
            ASSERT_TRUE (blocked.createDirectory().wasOk());
        if (c.thing == InTheWay::link)
            ASSERT_TRUE (elsewhere.createSymbolicLink (blocked, false));

        const qv_test::ScopedEnvironment pipe ("QV_PIPE_NAME", c.pipeName);
        const auto result = run ({ QV_TEST_BRISQUEL_PROGRAM, "--input", in.getFullPathName(), "--output",
                                   home.getFolder().getChildFile ("out").getFullPathName() });

        EXPECT_EQ (result.exitCode, 4) << result.output;
        const juce::String reason = c.thing == InTheWay::nothing
                                        ? "Error: QV_PIPE_NAME 'no/such/pipe' is refused: a pipe name holds only letters, digits, '_', "
                                          "'-' and '.'."
                                        : "Error: QV_PIPE_NAME 'taken' cannot be used: something other than "
                                              + juce::String (juce::String (c.end) == "_lock" ? "a lock file" : "a pipe")
                                              + " is in the way: " + blocked.getFullPathName() + ".";
        for (const auto* name : { "a.wav", "b.wav" })
            EXPECT_TRUE (result.output.contains ("FAILED (analysis error) - " + juce::String (name) + "\n" + reason))
                << result.output;

        const auto log = logOf (home.getFolder());
        EXPECT_FALSE (log.contains ("Failed to connect to pipe after ")) << "no connection was waited for:\n" << log;
        if (c.thing == InTheWay::nothing)
            EXPECT_EQ (count (log, "no/such/pipe"), 1) << log;
        else
            EXPECT_TRUE (blocked.exists() || blocked.isSymbolicLink()) << "what was in the way is left as it was";
    }
}

// Every run, even one that only lists the parameters, tidies the hand-off folder. With a link
// in its place it deleted the old files of the folder the link named.
TEST (CliLinkInTheProductsFolders, aRunDeletesNothingThroughALinkInPlaceOfTheHandOffFolder)
{
    const qv_test::ScopedTempHome home;
    const auto victim = home.getFolder().getChildFile ("victim");
    const auto ownTemp = home.getFolder().getChildFile (".config/Quorvane/Brisquel/temp");
    ASSERT_TRUE (victim.createDirectory().wasOk() && ownTemp.createDirectory().wasOk());
    const auto old = victim.getChildFile ("old-document.odt");
    ASSERT_TRUE (old.replaceWithText ("old") && victim.getChildFile ("new-document.odt").replaceWithText ("new"));
    ASSERT_TRUE (old.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (2)));
    ASSERT_TRUE (victim.createSymbolicLink (ownTemp.getChildFile ("ipc_cache"), false));

    const auto result = run ({ QV_TEST_BRISQUEL_PROGRAM, "--list-params" });

    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (old.existsAsFile());
    EXPECT_TRUE (victim.getChildFile ("new-document.odt").existsAsFile());
}
