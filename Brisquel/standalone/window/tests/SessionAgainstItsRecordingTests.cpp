// Before the X headers, which define Status.
#include <proto/brisquel_state.pb.h>

#include "program/BuiltProgram.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>

#include <gtest/gtest.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>
#include <support/TimingFactor.h>
#include <support/WireBytes.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include <unistd.h>

using namespace qv_test;

// Sessions the program saved itself, then altered, each opened with File ▸ Open…: every one is
// measured against the recording it names as that file is now, before anything of it is built.
// Each is refused in the program's popup with its reason, the program's memory grows by little
// more than the file's bytes, and the window answers afterwards with the recording kept. A
// session of a recording below 1 kHz, which the window imports and saves, opens again.
namespace
{
class SessionAgainstItsRecording : public BuiltProgramTest
{
};

/** More of the session's analysis (field 2), which the parser merges into the analysis stored
    before it: `count` empty entries of one of its repeated fields (chunks 8, detected ranges 10). */
std::string emptyEntries (char tag, int count)
{
    return wire::field ('\x12', wire::emptyEntries (tag, count));
}

constexpr char chunkTag = '\x42', detectedRangeTag = '\x52';

std::string changed (const std::string& saved, const std::function<void (brisquel::StandaloneState&)>& change)
{
    brisquel::StandaloneState state;
    state.ParseFromString (saved);
    change (state);
    return state.SerializeAsString();
}

std::string withAudioPath (const std::string& saved, const juce::String& path)
{
    return changed (saved, [&] (auto& state) { state.set_audio_file_path (path.toStdString()); });
}

/** Makes an MP3 of the WAV with ffmpeg, as a user's tools make one. */
bool encodeMp3 (const juce::File& wav, const juce::File& mp3)
{
    juce::ChildProcess ffmpeg;
    return ffmpeg.start (juce::StringArray { "ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", wav.getFullPathName(), "-c:a",
                                             "libmp3lame", "-b:a", "128k", mp3.getFullPathName() })
        && ffmpeg.waitForProcessToFinish (60000) && ffmpeg.getExitCode() == 0 && mp3.getSize() > 0;
}

/** A copy of the file under a name of raw bytes, which no juce::File can name. */
bool copyToRawName (const juce::File& from, const std::string& to)
{
    juce::MemoryBlock bytes;
    if (! from.loadFileAsData (bytes))
        return false;
    std::ofstream out (to, std::ios::binary);
    out.write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());
    return out.good();
}

/** A figure of the process's status in MiB (VmRSS, VmHWM). */
double statusMib (int pid, const char* key)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (key, 0) == 0)
            return std::stod (line.substr (std::strlen (key) + 1)) / 1024.0;
    return 0.0;
}

/** The peak starts over from the memory resident now. */
void resetPeak (int pid)
{
    std::ofstream ("/proc/" + std::to_string (pid) + "/clear_refs") << "5";
}

struct Sessions
{
    std::string ofTake, ofMp3;
};

struct Case
{
    const char* name;
    /** The session opened, made from those the program saved; it may change the world too. */
    std::function<std::string (const Sessions&)> make;
    /** What the popup says. */
    juce::String said;
};

// The session's own bytes, read once, and nothing of it built: about the file's size. A
// sanitizer's build (a timing factor above 1) holds what the program frees for a while: its peak
// runs up to a few hundred MiB higher. ThreadSanitizer's shadow also grows with every byte the
// program touches, about ten times the file's bytes here. Either stays well below what building
// the session's ten million entries takes (about 650 MiB in the ordinary build, and several
// times that under the sanitizer).
double mostAddedMib (double fileMib)
{
#if defined(__SANITIZE_THREAD__)
    return 480.0 + 10.0 * fileMib;
#else
    return (qv_test::timingFactor() > 1 ? 480.0 : 160.0) + fileMib;
#endif
}
} // namespace

TEST_F (SessionAgainstItsRecording, isMeasuredBeforeItIsBuiltAndRefusedInThePopup)
{
    const auto take = home().getChildFile ("take.wav");
    ASSERT_TRUE (audio::writeWav (take, audio::sine (48000.0, 4.0, 220.0, 0.3f, 1), 48000.0));
    const auto mp3 = home().getChildFile ("take.mp3");
    ASSERT_TRUE (encodeMp3 (take, mp3)) << "ffmpeg made no MP3";
    const auto shortWav = home().getChildFile ("short.wav");
    ASSERT_TRUE (audio::writeWav (shortWav, audio::sine (48000.0, 2.0, 330.0, 0.3f, 1), 48000.0));
    const auto shortMp3 = home().getChildFile ("short.mp3");
    ASSERT_TRUE (encodeMp3 (shortWav, shortMp3)) << "ffmpeg made no MP3";
    const auto low = home().getChildFile ("low.wav");
    ASSERT_TRUE (audio::writeWav (low, audio::sine (800.0, 4.0, 100.0, 0.3f, 1), 800.0));
    const auto folder = home().getChildFile ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto empty = home().getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());
    auto oneFrameMore = audio::sine (48000.0, 4.0, 220.0, 0.3f, 1);
    oneFrameMore.setSize (1, oneFrameMore.getNumSamples() + 1, true, true);
    const auto longer = home().getChildFile ("longer.wav");
    ASSERT_TRUE (audio::writeWav (longer, oneFrameMore, 48000.0));
    // A link to a folder: through its "..", the system reaches the folder above its target,
    // which holds a take of its own.
    const auto elsewhere = home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.getChildFile ("inner").createDirectory());
    ASSERT_TRUE (audio::writeWav (elsewhere.getChildFile ("take.wav"), audio::sine (48000.0, 2.0, 330.0, 0.3f, 1), 48000.0));
    ASSERT_TRUE (elsewhere.getChildFile ("inner").createSymbolicLink (home().getChildFile ("linkdir"), true));
    const auto throughLink = home().getFullPathName() + "/linkdir/../take.wav";
    const auto throughMissing = home().getFullPathName() + "/nosuchdir/../take.wav";

    constexpr juce::int64 week = 48000LL * 7 * 24 * 3600, twoHours = 48000LL * 2 * 3600;
    const auto notOpened = [] (const char* name, const juce::String& why)
    { return "Error: The session " + juce::String (name) + ".bqp was not opened: " + why + "."; };
    const Case cases[] = {
        { "relative_path", [] (const Sessions& s) { return withAudioPath (s.ofTake, "short.wav") + emptyEntries (chunkTag, 10000000); },
          "Error: The file is not a session: relative_path.bqp." },
        { "empty_path", [] (const Sessions& s) { return withAudioPath (s.ofTake, {}) + emptyEntries (chunkTag, 10000000); },
          "Error: The file is not a session: empty_path.bqp." },
        { "claims_a_week",
          [] (const Sessions& s)
          {
              return changed (s.ofTake, [] (auto& state)
                              {
                                  state.mutable_analysable_state()->set_length_in_samples (week);
                                  state.mutable_analysable_state()->clear_detected_ranges();
                              })
                   + emptyEntries (detectedRangeTag, 10000000);
          },
          notOpened ("claims_a_week", "it holds 10000000 detected ranges, where a recording of 4.0 s holds at most 4064") },
        { "mp3_claims_two_hours",
          [] (const Sessions& s)
          { return changed (s.ofMp3, [] (auto& state) { state.mutable_analysable_state()->set_length_in_samples (twoHours); }); },
          notOpened ("mp3_claims_two_hours", "its audio file has changed since it was saved: take.mp3 holds 4.0 s at 48000 Hz, the "
                                             "session was made for 7200.0 s at 48000 Hz") },
        { "mp3_now_shorter",
          [&] (const Sessions& s)
          {
              EXPECT_TRUE (shortMp3.copyFileTo (mp3));
              return s.ofMp3;
          },
          notOpened ("mp3_now_shorter", "its audio file has changed since it was saved: take.mp3 holds 2.0 s at 48000 Hz, the session "
                                        "was made for 4.0 s at 48000 Hz") },
        { "audio_folder", [&] (const Sessions& s) { return withAudioPath (s.ofTake, folder.getFullPathName()); },
          "Error: The audio file of this session is a folder, not an audio file: " + folder.getFullPathName() },
        { "audio_empty", [&] (const Sessions& s) { return withAudioPath (s.ofTake, empty.getFullPathName()); },
          "Error: The audio file of this session is empty (0 bytes): " + empty.getFullPathName() },
        { "long_curve",
          [] (const Sessions& s)
          {
              return changed (s.ofTake, [] (auto& state)
                              { state.mutable_analysable_state()->mutable_chunks (0)->mutable_analysis_cache()->mutable_ride_gain_db()->Resize (25000000, 0.0f); });
          },
          notOpened ("long_curve", "it holds a curve of 25000000 values in one chunk, where a recording of 4.0 s holds at most 402") },
        { "huge_parameter_tree",
          [] (const Sessions& s)
          {
              std::string tree ("<PARAMETERS>");
              for (int i = 0; i < 5000000; ++i)
                  tree += "<P/>";
              tree += "</PARAMETERS>";
              return changed (s.ofTake, [&] (auto& state) { state.mutable_analysable_state()->set_parameter_tree_xml (tree); });
          },
          notOpened ("huge_parameter_tree", "it holds a parameter tree of 5000001 elements, where the parameters make 8 at most") },
        { "one_frame_more", [&] (const Sessions& s) { return withAudioPath (s.ofTake, longer.getFullPathName()); },
          notOpened ("one_frame_more", "its audio file has changed since it was saved: longer.wav holds 4.0 s (192001 frames) at 48000 Hz, "
                                       "the session was made for 4.0 s (192000 frames) at 48000 Hz") },
        { "through_a_missing_folder", [&] (const Sessions& s) { return withAudioPath (s.ofTake, throughMissing); },
          "Error: The audio file of this session was not found: " + throughMissing },
        { "through_a_link", [&] (const Sessions& s) { return withAudioPath (s.ofTake, throughLink); },
          notOpened ("through_a_link", "its audio file has changed since it was saved: take.wav holds 2.0 s at 48000 Hz, the session "
                                       "was made for 4.0 s at 48000 Hz") },
    };

    // A user who answered the consent question on an earlier start.
    ApplicationSettings().setValue (SettingsKeys::cookieChoiceSelected, true);
    // The program logs what its popups say from warnings up.
    EnvironmentOverrides environment;
    environment.set ("QV_LOG_LEVEL", "WARN");
    const auto session = [this] (const juce::String& name) { return home().getChildFile (name + ".bqp"); };
    const auto read = [] (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    };
    const auto openThroughTheFileMenu = [] (XConnection& x, Window window, const juce::File& file, const juce::String& name)
    {
        const auto dialog = chooseUntilWindowOpens (x, window, { XK_Down, XK_Down }, "measured_open_" + name, "Please select the input file");
        ASSERT_TRUE (dialog.has_value()) << "the open dialog opened";
        typeIntoFileDialog (x, *dialog, file, "measured_open_dialog_" + name);
    };

    runOnce ("measured_sessions",
             [&] (XConnection& x, Window window)
             {
                 const auto pid = findStartedProgram();
                 ASSERT_TRUE (pid.has_value()) << "the program's process is found";

                 // Saved by the program, the take last: it is the recording open during the table.
                 Sessions saved;
                 struct Made
                 {
                     juce::File audio;
                     const char* name;
                     std::string* bytes;
                 };
                 for (const auto& made : { Made { mp3, "of_mp3", &saved.ofMp3 }, Made { low, "of_low", nullptr },
                                           Made { take, "of_take", &saved.ofTake } })
                 {
                     importThroughTheFileMenu (x, window, made.audio);
                     pause (2000);
                     ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, session (made.name), juce::String ("measured_save_") + made.name));
                     if (made.bytes != nullptr)
                         *made.bytes = read (session (made.name));
                 }

                 for (const auto& c : cases)
                 {
                     SCOPED_TRACE (c.name);
                     const auto file = session (c.name);
                     const auto bytes = c.make (saved);
                     ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

                     pause (500);
                     resetPeak (*pid);
                     const auto resident = statusMib (*pid, "VmRSS:");
                     openThroughTheFileMenu (x, window, file, c.name);
                     const auto popup = waitForWindow (x, "Session not opened", 20000);
                     ASSERT_TRUE (popup.has_value()) << "the program answers with its popup";
                     const auto added = statusMib (*pid, "VmHWM:") - resident;
                     std::cout << "[ measured ] " << c.name << ": " << juce::String ((double) bytes.size() / (1 << 20), 1) << " MiB file, peak "
                               << juce::String (added, 0) << " MiB above " << juce::String (resident, 0) << " MiB" << std::endl;
                     EXPECT_LT (added, mostAddedMib ((double) bytes.size() / (1 << 20))) << "nothing of the session was built";

                     pause (500);
                     x.saveScreenshot (*popup, programScreenshot (juce::String ("measured_") + c.name + ".png"));
                     EXPECT_TRUE (pressOkOnPopup (x, *popup, "Session not opened"));
                 }

                 // The window still answers, and what it saves now is the recording opened last.
                 const auto after = session ("after");
                 ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, after, "measured_after"));
                 EXPECT_TRUE (juce::String (read (after)).contains (take.getFullPathName())) << "the session of the take";

                 // The 800 Hz recording's session opens as it was saved.
                 openThroughTheFileMenu (x, window, session ("of_low"), "of_low");
                 pause (3000);
                 EXPECT_TRUE (x.windowsNamed ("Session not opened").empty()) << "no popup for the session of an 800 Hz recording";
                 const auto reopened = session ("after_low");
                 ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, reopened, "measured_after_low"));
                 EXPECT_TRUE (juce::String (read (reopened)).contains (low.getFullPathName())) << "the session of the 800 Hz recording";

                 // A recording whose name is not UTF-8 is found, and saved again under its own bytes.
                 const auto rawName = home().getFullPathName().toStdString() + "/take\xff.wav";
                 ASSERT_TRUE (copyToRawName (take, rawName));
                 const auto ofRaw = session ("of_raw_name");
                 const auto rawBytes = changed (saved.ofTake, [&] (auto& state) { state.set_audio_file_path (rawName); });
                 ASSERT_TRUE (ofRaw.replaceWithData (rawBytes.data(), rawBytes.size()));
                 openThroughTheFileMenu (x, window, ofRaw, "of_raw_name");
                 pause (3000);
                 EXPECT_TRUE (x.windowsNamed ("Session not opened").empty()) << "no popup for a recording whose name is not UTF-8";
                 const auto afterRaw = session ("after_raw_name");
                 ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, afterRaw, "measured_after_raw_name"));
                 brisquel::StandaloneState savedAgain;
                 ASSERT_TRUE (savedAgain.ParseFromString (read (afterRaw)));
                 EXPECT_EQ (savedAgain.audio_file_path(), rawName) << "the recording's own name";
                 closeWithoutSaving (x, window);
             });

    // What each popup said, as the log keeps it once the program has ended.
    const auto log = programLog();
    for (const auto& c : cases)
    {
        const auto logged = "StandaloneSerialisationManager::loadState - " + c.said;
        EXPECT_TRUE (log.contains (logged)) << "the popup says why: " << logged;
    }
    EXPECT_FALSE (log.contains ("of_low.bqp was not opened"));
}

namespace
{
/** A long MP3 made with ffmpeg, as a user's tools make one. */
bool encodeLongMp3 (const juce::File& mp3, int seconds)
{
    juce::ChildProcess ffmpeg;
    return ffmpeg.start (juce::StringArray { "ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                             "sine=frequency=220:sample_rate=44100:duration=" + juce::String (seconds), "-ac", "1",
                                             "-c:a", "libmp3lame", "-b:a", "32k", mp3.getFullPathName() })
        && ffmpeg.waitForProcessToFinish (180000) && ffmpeg.getExitCode() == 0 && mp3.getSize() > 0;
}

/** The fields of the process's first thread, its message thread, after its name: the state
    (field 3) first, user and system time (fields 14 and 15) among them. */
std::vector<std::string> messageThreadStat (int pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/task/" + std::to_string (pid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind (')');
    std::istringstream fields (afterName == std::string::npos ? std::string() : text.substr (afterName + 2));
    std::vector<std::string> found;
    for (std::string field; fields >> field;)
        found.push_back (field);
    return found;
}

char messageThreadState (int pid)
{
    const auto fields = messageThreadStat (pid);
    return fields.empty() || fields[0].empty() ? '?' : fields[0][0];
}

/** The processor time the message thread has used so far. */
double messageThreadCpuSeconds (int pid)
{
    const auto fields = messageThreadStat (pid);
    if (fields.size() < 13)
        return 0.0;
    return (std::stod (fields[11]) + std::stod (fields[12])) / (double) ::sysconf (_SC_CLK_TCK);
}

/** The session's audio path and stored length, as a save wrote them. */
std::pair<std::string, juce::int64> storedRecording (const juce::File& session)
{
    juce::MemoryBlock bytes;
    brisquel::StandaloneState state;
    if (! session.loadFileAsData (bytes) || ! state.ParseFromArray (bytes.getData(), (int) bytes.getSize()))
        return {};
    return { state.audio_file_path(), state.analysable_state().length_in_samples() };
}

/** Waits for the progress window `title` to show and go, while the decode it shows runs beside
    the message thread, which waits in the window's loop for it between the events it handles:
    it is seen asleep (a decode on it kept it running throughout). */
void expectTheMessageThreadAsleepWhileShown (XConnection& x, int pid, const juce::String& title, const juce::String& name)
{
    const auto progress = waitForWindow (x, title, 20000);
    ASSERT_TRUE (progress.has_value()) << "the window shows that the recording is being decoded";
    pause (300); // its first paint follows its mapping
    x.saveScreenshot (*progress, programScreenshot ("long_progress_" + name + ".png"));

    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    const auto startedCpu = messageThreadCpuSeconds (pid);
    int seen = 0, asleep = 0;
    const auto ended = comesAbout ([&]
    {
        ++seen;
        asleep += messageThreadState (pid) == 'S' ? 1 : 0;
        return x.windowsNamed (title).empty();
    }, 120000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - startedAt) / 1000.0;
    const auto busy = messageThreadCpuSeconds (pid) - startedCpu;
    std::cout << "[ measured ] " << name << ": the message thread worked " << juce::String (busy, 2) << " s of the "
              << juce::String (seconds, 2) << " s the decode was shown, asleep at " << asleep << " of " << seen << " looks" << std::endl;
    EXPECT_TRUE (ended) << "the decode ends";
    EXPECT_GT (asleep, 0) << "the message thread waits while the recording is decoded";
}
} // namespace

// A long MP3 imported with File ▸ Import…, and its session opened with File ▸ Open…: each time
// the recording is decoded once, on a thread of its own, while the window shows its progress and
// keeps painting (the import decoded it on the message thread); what the session is measured
// from is what it is built from, even when the link it names is swapped to a short MP3 during
// the decode.
TEST_F (SessionAgainstItsRecording, ofALongMp3OpensFromOneDecodeWhileTheWindowAnswers)
{
    const auto longMp3 = home().getChildFile ("long.mp3");
    ASSERT_TRUE (encodeLongMp3 (longMp3, 1800)) << "ffmpeg made no MP3";
    const auto shortMp3 = home().getChildFile ("short.mp3");
    ASSERT_TRUE (encodeLongMp3 (shortMp3, 4)) << "ffmpeg made no MP3";
    const auto current = home().getChildFile ("current.mp3");
    ASSERT_TRUE (longMp3.createSymbolicLink (current, true));

    ApplicationSettings().setValue (SettingsKeys::cookieChoiceSelected, true);
    EnvironmentOverrides environment;
    environment.set ("QV_LOG_LEVEL", "WARN");
    const auto session = home().getChildFile ("long.bqp");

    runOnce ("long_mp3_session",
             [&] (XConnection& x, Window window)
             {
                 const auto pid = findStartedProgram();
                 ASSERT_TRUE (pid.has_value()) << "the program's process is found";
                 importThroughTheFileMenu (x, window, current);
                 expectTheMessageThreadAsleepWhileShown (x, *pid, "Importing Audio", "import");
                 pause (2000);
                 ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, session, "long_mp3_save"));
                 const auto saved = storedRecording (session);
                 ASSERT_EQ (saved.first, current.getFullPathName().toStdString());
                 ASSERT_GT (saved.second, 44100LL * 1799);

                 struct Case
                 {
                     const char* name;
                     bool swapsTheLink;
                 };
                 for (const auto& c : { Case { "as_saved", false }, Case { "link_swapped", true } })
                 {
                     SCOPED_TRACE (c.name);
                     const auto dialog = chooseUntilWindowOpens (x, window, { XK_Down, XK_Down }, juce::String ("long_open_") + c.name,
                                                                 "Please select the input file");
                     ASSERT_TRUE (dialog.has_value()) << "the open dialog opened";
                     typeIntoFileDialog (x, *dialog, session, juce::String ("long_open_dialog_") + c.name);

                     if (c.swapsTheLink)
                     {
                         ASSERT_TRUE (waitForWindow (x, "Opening Session", 20000).has_value());
                         ASSERT_TRUE (shortMp3.createSymbolicLink (current, true));
                     }
                     expectTheMessageThreadAsleepWhileShown (x, *pid, "Opening Session", c.name);
                     pause (1000);
                     EXPECT_TRUE (x.windowsNamed ("Session not opened").empty()) << "the session opened";

                     // What was opened is the recording the session was measured from: the long one.
                     const auto reopened = home().getChildFile (juce::String ("after_") + c.name + ".bqp");
                     ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, reopened, juce::String ("long_after_") + c.name));
                     EXPECT_EQ (storedRecording (reopened), saved);
                 }
                 closeWithoutSaving (x, window);
             });

    const auto log = programLog();
    EXPECT_FALSE (log.contains ("Analysis failed"));
    EXPECT_FALSE (log.contains ("was not opened"));
}
