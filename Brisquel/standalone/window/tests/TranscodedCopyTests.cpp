// The WAV that the built program decodes a compressed recording into, as the window imports
// one and as a signal or the user ends the program.
#include "program/BuiltProgram.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>

#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
class TranscodedCopy : public qv_test::BuiltProgramTest
{
protected:
    juce::File transcodeFolder() const { return home().getChildFile (".config/Quorvane/Brisquel/temp/transcoded"); }

    /** The temp_*.wav files in the folder, the transcoder's names. */
    static juce::StringArray transcodesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "temp_*.wav"))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    /** A process id that has ended: a child's, reaped. */
    static int endedProcess()
    {
        const auto child = ::fork();
        if (child == 0)
            ::_exit (0);
        ::waitpid (child, nullptr, 0);
        return (int) child;
    }
};
} // namespace

// The decoded WAV of a one-hour MP3 session (952 MB) stayed in the system's temporary folder
// when the window was ended by SIGTERM: eleven were left in an hour of runs. It is made in the
// program's own folder, its name goes as soon as the analysis holds it, and what a program
// killed while decoding leaves there is removed at the next start; a running program's stays.
TEST_F (TranscodedCopy, leavesNoFileWhenTheWindowIsEndedBySigtermAndLeftoversGoAtTheNextStart)
{
    const auto ogg = home().getChildFile ("take.ogg");
    ASSERT_TRUE (qv_test::audio::writeOgg (ogg, qv_test::audio::sine (44100.0, 60.0, 220.0), 44100.0));
    const auto systemTemporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto systemBefore = transcodesIn (systemTemporary);

    ASSERT_TRUE (transcodeFolder().createDirectory());
    const auto leftover = transcodeFolder().getChildFile ("temp_" + juce::String (endedProcess()) + "_00ff.wav");
    const auto ofARunningProgram = transcodeFolder().getChildFile ("temp_" + juce::String ((int) ::getpid()) + "_00aa.wav");
    ASSERT_TRUE (leftover.replaceWithText ("RIFF"));
    ASSERT_TRUE (ofARunningProgram.replaceWithText ("RIFF"));

    // A user who answered the consent question on an earlier start.
    ApplicationSettings().setValue (SettingsKeys::cookieChoiceSelected, true);
    const auto cache = home().getChildFile (".config/Quorvane/Brisquel/analysable_cache");
    runOnce ("transcoded_copy_sigterm",
             [&] (qv_test::XConnection& x, Window window)
             {
                 EXPECT_TRUE (qv_test::comesAbout ([&] { return ! leftover.exists(); }, 30000)) << "the leftover goes at the start";
                 qv_test::importThroughTheFileMenu (x, window, ogg);
                 // Analysing: the decoded WAV is read from here on.
                 EXPECT_TRUE (qv_test::comesAbout (
                     [&] { return cache.findChildFiles (juce::File::findFiles, true, "iso_*.wav").size() >= 1; }, 120000))
                     << qv_test::programLog();
                 EXPECT_EQ (transcodesIn (transcodeFolder()), juce::StringArray (ofARunningProgram.getFileName()))
                     << "the decoded WAV keeps no name while it is read";

                 const auto program = qv_test::findStartedProgram();
                 ASSERT_TRUE (program.has_value());
                 ::kill (*program, SIGTERM);
                 // Ended, and waiting to be reaped by the test's process (runOnce then does).
                 const auto state = juce::File ("/proc/" + juce::String (*program) + "/stat");
                 EXPECT_TRUE (qv_test::comesAbout (
                     [&] { return state.loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z"); }, 30000))
                     << "SIGTERM ended it";
             });

    EXPECT_EQ (transcodesIn (transcodeFolder()), juce::StringArray (ofARunningProgram.getFileName()));
    EXPECT_EQ (transcodesIn (systemTemporary), systemBefore) << "nothing in the system's temporary folder";
}
