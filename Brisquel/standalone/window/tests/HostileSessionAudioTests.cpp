// Before the X headers, which define Status.
#include <proto/brisquel_state.pb.h>

#include "program/BuiltProgram.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>

#include <gtest/gtest.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>
#include <support/WireBytes.h>

#include <limits>

#include <sys/stat.h>

using namespace qv_test;

// Sessions the program saved itself, then altered: their audio file a named pipe or a link to
// a device, or small files that claim millions of regions or chunks or a format no recording
// has; and a named pipe given to File ▸ Import…. Each is refused at once in the program's
// popup with its reason, and the recording open before stays open in a window that answers.
namespace
{
class HostileSessionAudio : public BuiltProgramTest
{
};

/** More of the session's analysis (field 2), which the parser merges into the analysis stored
    before it: empty chunks (field 8) or empty entries (field 1) of the Main lane (field 6). */
std::string emptyChunks (int count)
{
    return wire::field ('\x12', wire::emptyEntries ('\x42', count));
}

std::string emptyRegions (int count)
{
    return wire::field ('\x12', wire::field ('\x32', wire::emptyEntries ('\x0a', count)));
}

enum class Road
{
    open,       // File ▸ Open…, the session typed into the dialog
    openRecent, // saved by the program under its name, altered, then File ▸ Open Recent
    import      // File ▸ Import…, the file typed into the dialog
};

struct Case
{
    const char* name;
    Road road;
    /** What becomes of the session the program saved; unused for an import. */
    std::function<std::string (const std::string& saved)> alter;
    /** The file imported, or the session's name. */
    juce::File file;
    /** What the popup says. */
    juce::String said;
};
} // namespace

TEST_F (HostileSessionAudio, isRefusedAtOnceInThePopupAndTheOpenRecordingStays)
{
    const auto take = home().getChildFile ("take.wav");
    ASSERT_TRUE (audio::writeWav (take, audio::sine (48000.0, 4.0, 220.0, 0.3f, 1), 48000.0));
    const auto fifo = home().getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = home().getChildFile ("zero.mp3");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));

    const auto withAudio = [] (const juce::File& audio)
    {
        return [audio] (const std::string& saved)
        {
            brisquel::StandaloneState state;
            state.ParseFromString (saved);
            state.set_audio_file_path (audio.getFullPathName().toStdString());
            return state.SerializeAsString();
        };
    };
    const auto withAnalysis = [] (const std::function<void (brisquel::AnalysableState&)>& change)
    {
        return [change] (const std::string& saved)
        {
            brisquel::StandaloneState state;
            state.ParseFromString (saved);
            change (*state.mutable_analysable_state());
            return state.SerializeAsString();
        };
    };
    const auto session = [this] (const char* name) { return home().getChildFile (juce::String (name) + ".bqp"); };

    const auto notOpened = [] (const char* name, const juce::String& why)
    { return "Error: The session " + juce::String (name) + ".bqp was not opened: it " + why + "."; };
    const auto couldNotOpen = [] (const char* name, const juce::String& why)
    { return "Error: Brisquel could not open \"" + juce::String (name) + "\": it " + why + "."; };
    const Case cases[] = {
        { "many_regions", Road::open, [] (const std::string& saved) { return saved + emptyRegions (300000); }, session ("many_regions"),
          notOpened ("many_regions", "holds 300001 regions in one lane, where a recording of 4.0 s holds at most 4064") },
        { "many_chunks", Road::openRecent, [] (const std::string& saved) { return saved + emptyChunks (10000000); }, session ("many_chunks"),
          notOpened ("many_chunks", "holds 10000001 chunks of analysis, where a recording of 4.0 s has 1") },
        { "rate_nan", Road::open,
          withAnalysis ([] (brisquel::AnalysableState& a) { a.set_sample_rate (std::numeric_limits<double>::quiet_NaN()); }),
          session ("rate_nan"), notOpened ("rate_nan", "stores an audio format that no recording has: nan Hz, 1 channel, 192000 samples") },
        { "channels_65535", Road::openRecent, withAnalysis ([] (brisquel::AnalysableState& a) { a.set_num_channels (65535); }),
          session ("channels_65535"),
          notOpened ("channels_65535", "stores an audio format that no recording has: 48000 Hz, 65535 channels, 192000 samples") },
        { "audio_pipe", Road::open, withAudio (fifo), session ("audio_pipe"), couldNotOpen ("fifo.wav", "is a named pipe, not a regular file") },
        { "audio_device", Road::openRecent, withAudio (zero), session ("audio_device"),
          couldNotOpen ("zero.mp3", "is a device, not a regular file") },
        { "import_pipe", Road::import, {}, fifo, couldNotOpen ("fifo.wav", "is a named pipe, not a regular file") },
    };

    // A user who answered the consent question on an earlier start.
    ApplicationSettings().setValue (SettingsKeys::cookieChoiceSelected, true);
    // The program logs what its popups say from warnings up.
    EnvironmentOverrides environment;
    environment.set ("QV_LOG_LEVEL", "WARN");
    const auto made = home().getChildFile ("made.bqp");
    const auto after = home().getChildFile ("after.bqp");
    std::string saved;
    runOnce ("hostile_sessions",
             [&] (XConnection& x, Window window)
             {
                 importThroughTheFileMenu (x, window, take);
                 pause (2000);
                 ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, made, "hostile_made"));
                 juce::MemoryBlock bytes;
                 ASSERT_TRUE (made.loadFileAsData (bytes));
                 saved.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());

                 for (const auto& c : cases)
                 {
                     SCOPED_TRACE (c.name);
                     std::optional<Window> popup;
                     const auto title = c.road == Road::import ? "File Not Opened" : "Session not opened";
                     const auto write = [&]
                     {
                         const auto altered = c.alter (saved);
                         return c.file.replaceWithData (altered.data(), altered.size());
                     };

                     if (c.road == Road::open)
                     {
                         ASSERT_TRUE (write());
                         const auto dialog = chooseUntilWindowOpens (x, window, { XK_Down, XK_Down }, juce::String ("hostile_open_") + c.name,
                                                                     "Please select the input file");
                         ASSERT_TRUE (dialog.has_value()) << "the open dialog opened";
                         typeIntoFileDialog (x, *dialog, c.file, juce::String ("hostile_open_dialog_") + c.name);
                         popup = waitForWindow (x, title, 10000);
                     }
                     else if (c.road == Road::openRecent)
                     {
                         // Saved by the program, it heads the recent list; then it is altered.
                         ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, c.file, juce::String ("hostile_save_") + c.name));
                         ASSERT_TRUE (write());
                         popup = chooseUntilWindowOpens (x, window, { XK_Down, XK_Down, XK_Down, XK_Right },
                                                         juce::String ("hostile_recent_") + c.name, title);
                     }
                     else
                     {
                         importThroughTheFileMenu (x, window, c.file);
                         popup = waitForWindow (x, title, 10000);
                     }

                     ASSERT_TRUE (popup.has_value()) << "the program answers at once";
                     pause (500);
                     x.saveScreenshot (*popup, programScreenshot (juce::String ("hostile_") + c.name + ".png"));
                     EXPECT_TRUE (pressOkOnPopup (x, *popup, title));
                 }

                 // The window still answers, and what it saves now is the recording opened first.
                 ASSERT_TRUE (saveAsThroughTheFileMenu (x, window, after, "hostile_after"));
                 juce::MemoryBlock kept;
                 ASSERT_TRUE (after.loadFileAsData (kept));
                 EXPECT_TRUE (kept.toString().contains (take.getFullPathName())) << "the session of the take";
                 closeWithoutSaving (x, window);
             });

    // What each popup said, as the log keeps it once the program has ended.
    const auto log = programLog();
    for (const auto& c : cases)
    {
        const auto logged = (c.road == Road::import ? "StandaloneController::openAudioFile - " : "StandaloneSerialisationManager::loadState - ")
                            + c.said;
        EXPECT_TRUE (log.contains (logged)) << "the popup says why: " << logged;
    }
}
