#include "program/BuiltProgram.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>

#include <gtest/gtest.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>
#include <support/TimingFactor.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace qv_test;

// The built program's window, started and closed as a user does.
namespace
{
class StandaloneWindow : public BuiltProgramTest
{
};

TEST_F (StandaloneWindow, opensAtTheSizeItWasLeftAtStartAfterStart)
{
    const auto first = runOnce ("1_first_start");
    ASSERT_GT (first.width, 0);
    EXPECT_EQ (first.width, 1280) << "a fresh installation opens at the editor's first size";
    EXPECT_GT (first.height, 780) << "the editor's 780 pixels with the menu bar above them";

    // The user makes the window larger; the next starts open at that size, every time.
    const int wantedWidth = 1200, wantedHeight = first.height + 40;
    const auto second = runOnce ("2_after_resizing",
                                 [&] (XConnection& x, Window window)
                                 {
                                     x.resize (window, wantedWidth, wantedHeight);
                                     const auto until = juce::Time::getMillisecondCounter() + 3000;
                                     while (x.look (window).height != wantedHeight && juce::Time::getMillisecondCounter() < until)
                                         pause (100);
                                     pause (500);
                                 });
    EXPECT_EQ (second.width, first.width) << "the second start opens as the first left it";
    EXPECT_EQ (second.height, first.height);

    for (int start = 3; start <= 4; ++start)
    {
        const auto seen = runOnce (juce::String (start) + "_start");
        EXPECT_EQ (seen.width, wantedWidth) << "start " << start;
        EXPECT_EQ (seen.height, wantedHeight) << "start " << start << ": the window kept its size, no menu bar's height lost";
    }
}

TEST_F (StandaloneWindow, tellsTheWindowManagerItsSmallestSize)
{
    const auto seen = runOnce ("smallest_size_hints");
    ASSERT_GT (seen.height, 0);
    ASSERT_NE (seen.hints.flags & PMinSize, 0) << "the window gives a smallest size";
    // The editor's smallest layout is 1040 x 600; the menu bar sits above it.
    const int menuBar = seen.height - 780;
    EXPECT_GT (menuBar, 0);
    EXPECT_EQ (seen.hints.min_width, 1040);
    EXPECT_EQ (seen.hints.min_height, 600 + menuBar);
    ASSERT_NE (seen.hints.flags & PMaxSize, 0);
    EXPECT_GE (seen.hints.max_width, 4160);
}
// Without a display there is no window to ask anything of: the program says how to work
// headless and ends with the usage error code, instead of running unseen until it is killed.
TEST_F (StandaloneWindow, withoutADisplayItSaysHowToRunHeadlessAndEndsWithTheUsageCode)
{
    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray { "env", "-u", "DISPLAY", QV_TEST_BRISQUEL_PROGRAM },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const bool ended = program.waitForProcessToFinish (scaledTimeoutMs (20000));
    if (! ended)
        program.kill();
    ASSERT_TRUE (ended) << "the program ended by itself";
    EXPECT_EQ (program.getExitCode(), 1u) << "the usage error code";

    const auto said = program.readAllProcessOutput();
    EXPECT_TRUE (said.contains ("needs a display")) << said;
    EXPECT_TRUE (said.contains ("Brisquel --input <file or folder> --output <file or folder>")) << said;
    EXPECT_TRUE (said.contains ("Brisquel --help")) << said;
}

/** The mean brightness (0..255) of the image's rows from top to bottom, all columns. */
double brightness (const juce::Image& image, int top, int bottom)
{
    double sum = 0.0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.getWidth(); x += 2, ++count)
            sum += image.getPixelAt (x, y).getPerceivedBrightness() * 255.0;
    return count > 0 ? sum / count : 0.0;
}

TEST_F (StandaloneWindow, theSettingsDialogDimsTheEditorAndLeavesTheMenuBarAsItWas)
{
    // A user who answered the consent question on an earlier start.
    ApplicationSettings().setValue (SettingsKeys::cookieChoiceSelected, true);
    runOnce ("settings_dialog",
             [] (XConnection& x, Window window)
             {
                 const auto before = x.grab (window);
                 ASSERT_TRUE (before.isValid());
                 const int menuBar = before.getHeight() - 780;
                 ASSERT_GT (menuBar, 0);
                 // The dialog's fade-in is a quarter of a second; a loaded machine takes longer.
                 // A shortcut that had no effect after a few seconds is pressed again, as a user
                 // would (opening the dialog once more only keeps it open).
                 const auto dimmed = [&] (const juce::Image& image)
                 { return brightness (image, menuBar, image.getHeight()) < 0.8 * brightness (before, menuBar, before.getHeight()); };
                 juce::Image after;
                 for (int press = 0; press < 2 && ! (after.isValid() && dimmed (after)); ++press)
                 {
                     x.typeWithControl (window, XK_comma);
                     const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (4000);
                     do
                     {
                         pause (250);
                         after = x.grab (window);
                     } while (after.isValid() && ! dimmed (after) && juce::Time::getMillisecondCounter() < until);
                 }
                 ASSERT_TRUE (after.isValid());
                 pause (500); // the fade-in's end
                 after = x.grab (window);
                 x.saveScreenshot (window, programScreenshot ("settings_dialog_open.png"));
                 EXPECT_TRUE (dimmed (after)) << "the dialog's scrim dims the editor";
                 EXPECT_NEAR (brightness (after, 0, menuBar), brightness (before, 0, menuBar), 1.0) << "the menu bar is not dimmed";
             });
}
} // namespace

TEST_F (StandaloneWindow, closingWithUnsavedWorkAsksInTheProductsPopupStyle)
{
    ApplicationSettings().setValue (SettingsKeys::cookieChoiceSelected, true);
    const auto take = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (take, qv_test::audio::sine (48000.0, 4.0, 220.0, 0.3f, 1), 48000.0));
    runOnce ("unsaved_changes",
             [&] (XConnection& x, Window window)
             {
                 importThroughTheFileMenu (x, window, take);
                 // The import queues the recording's analysis; the session holds unsaved work
                 // once the analysis has moved on from there. Its end shows in the status box
                 // at the window's foot: "Analysis failed" in red when the program finds no
                 // worker (after the client's connection budget), or a full grey bar beside
                 // "Analysis complete" (a running analysis fills it in white, none leaves it dark).
                 const auto analysisEnded = [&]
                 {
                     const auto image = x.grab (window);
                     const juce::Colour fullBar (0xff6f6d66);
                     int red = 0, longestGreyRun = 0;
                     for (int y = juce::jmax (0, image.getHeight() - 40); y < image.getHeight(); ++y)
                         for (int column = image.getWidth() * 3 / 4, run = 0; column < image.getWidth(); ++column)
                         {
                             const auto c = image.getPixelAt (column, y);
                             red += c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 40 ? 1 : 0;
                             run = distance (c, fullBar) <= 12 ? run + 1 : 0;
                             longestGreyRun = juce::jmax (longestGreyRun, run);
                         }
                     return red > 8 || longestGreyRun >= 40;
                 };
                 const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (120000);
                 bool ended = analysisEnded();
                 for (; ! ended && juce::Time::getMillisecondCounter() < until; ended = analysisEnded())
                     pause (250);
                 x.saveScreenshot (window, programScreenshot ("unsaved_changes_imported.png"));
                 EXPECT_TRUE (ended) << "the imported recording's analysis ended";

                 // The window's close button, as the window manager passes it on.
                 x.askToClose (window);
                 std::vector<ButtonSeen> buttons;
                 for (int look = 0; look < 20 * qv_test::timingFactor() && buttons.size() != 3; ++look)
                 {
                     pause (500); // the popup fades in
                     buttons = popupButtons (x.grab (window));
                 }
                 x.saveScreenshot (window, programScreenshot ("unsaved_changes_question.png"));
                 ASSERT_EQ (buttons.size(), 3u) << "Don't Save, Cancel and Save on the popup; seen: " << describe (buttons);
                 EXPECT_FALSE (buttons[0].filled) << "Don't Save is outlined";
                 EXPECT_FALSE (buttons[1].filled) << "Cancel is outlined";
                 EXPECT_TRUE (buttons[2].filled) << "Save, the main button, is filled";

                 // Don't Save: the program ends.
                 x.click (window, { (buttons[0].columns.getStart() + buttons[0].columns.getEnd()) / 2, buttons[0].row });
             });
}

// Sessions in the recent list that are no session file at all, or larger than any: each is
// refused at once with its reason in the program's popup, and the open recording stays open.
TEST_F (StandaloneWindow, aRecentSessionThatIsAPipeADeviceOrTooLargeIsRefusedAtOnceAndTheOpenRecordingStays)
{
    const auto take = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (take, qv_test::audio::sine (48000.0, 4.0, 220.0, 0.3f, 1), 48000.0));
    const auto pipe = home().getChildFile ("pipe.bqp");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = home().getChildFile ("zero.bqp");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    // Sparse: it takes no room on the disk.
    const auto large = home().getChildFile ("large.bqp");
    const juce::int64 largeSize = juce::int64 (1536) << 20;
    ASSERT_TRUE (large.create());
    ASSERT_EQ (::truncate (large.getFullPathName().toRawUTF8(), (off_t) largeSize), 0);

    struct Case
    {
        juce::File session;
        juce::String why;
    };
    const Case cases[] = {
        { pipe, "it is not a regular file" },
        { zero, "it is not a regular file" },
        { large, "it is 1.5 GB, larger than any session (at most 1.0 GB)" },
    };
    {
        ApplicationSettings settings;
        settings.setValue (SettingsKeys::cookieChoiceSelected, true);
        // Saved in this order: Open Recent shows the last first.
        for (int i = (int) std::size (cases); --i >= 0;)
            settings.addToStringList (SettingsKeys::recentFilesAttribute, cases[i].session.getFullPathName(), SettingsKeys::recentFiles);
    }

    // The program logs what its popups say from warnings up.
    qv_test::EnvironmentOverrides environment;
    environment.set ("QV_LOG_LEVEL", "WARN");
    const auto saved = home().getChildFile ("after.bqp");
    runOnce ("refused_sessions",
             [&] (XConnection& x, Window window)
             {
                 importThroughTheFileMenu (x, window, take);
                 pause (2000);

                 for (int position = 0; position < (int) std::size (cases); ++position)
                 {
                     const auto& c = cases[position];
                     SCOPED_TRACE (c.session.getFileName());
                     std::vector<KeySym> keys { XK_Down, XK_Down, XK_Down, XK_Right };
                     keys.insert (keys.end(), (size_t) position, XK_Down);
                     const auto popup = chooseUntilWindowOpens (x, window, keys, "refused_open_recent_" + juce::String (position),
                                                                "Session not opened");
                     ASSERT_TRUE (popup.has_value()) << "the program answers at once";
                     pause (500);
                     x.saveScreenshot (*popup, programScreenshot ("refused_" + c.session.getFileNameWithoutExtension() + ".png"));

                     EXPECT_TRUE (pressOkOnPopup (x, *popup, "Session not opened"));
                 }

                 // Saved now, the session is the recording opened before.
                 ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, saved, "refused_save_as"));
                 juce::MemoryBlock bytes;
                 ASSERT_TRUE (saved.loadFileAsData (bytes));
                 EXPECT_TRUE (bytes.toString().contains (take.getFullPathName())) << "the session of the take";
                 closeWithoutSaving (x, window);
             });

    // What each popup said, as the log keeps it once the program has ended.
    const auto log = programLog();
    for (const auto& c : cases)
    {
        const auto shown = "Error: The session " + c.session.getFileName() + " was not opened: " + c.why + ".";
        EXPECT_TRUE (log.contains ("StandaloneSerialisationManager::loadState - " + shown)) << "the popup says why: " << shown;
    }
}
