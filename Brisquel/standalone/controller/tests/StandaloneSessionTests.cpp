/*
 * Checks that a session written by the standalone controller's serialisation manager can be opened
 * again, and that a save or load that fails leaves the open work as it was. Tests build a
 * `ControllerRig`, open an audio file through its controller, then call `saveState` or `loadState`
 * on the manager. `loadState` is called for its effects alone, so its outcome is read from the
 * controller's audio file and analysable and from the manager's current file and last load error.
 * Some tests also parse the saved bytes with protobuf directly, so that a mistake shared by saving
 * and loading cannot hide. Log text serves as evidence where different paths would otherwise look
 * alike.
 */
#include "ControllerTestSupport.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/standalone/controller/StandaloneSerialisationManager.h>

#include <proto/brisquel_state.pb.h>
#include <qv_util/files/ProductFolders.h>

#include <cstdio>

using namespace standalone_test;
using Manager = StandaloneController::StandaloneSerialisationManager;

namespace
{
// Gives each test its own home folder, a log and an existing projects folder. Session files mostly
// go into `projects`, audio files directly into the home folder.
class StandaloneSessionTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first: the projects folder asked for below lies under the home
        // that it sets up.
        qv_test::TempHomeTest::SetUp();
        logger = qv_util::Logger::create ("Brisquel");
        projects = qv_util::folders::getProjectsFolder();
        projects.createDirectory();
    }

    // Writes a steady signal of 0.25 at 48 kHz, so the length is what tells two voices apart. The
    // check is an `EXPECT` because a fatal gtest assertion may only stand in a function returning
    // void; a failed write therefore marks the test but still returns the file.
    juce::File writeVoice (const juce::String& name, double seconds = 1.0)
    {
        auto file = home().getChildFile (name);
        EXPECT_TRUE (qv_test::audio::writeWav (file, constant (48000.0, seconds, 0.25f), 48000.0));
        return file;
    }

    // The cast yields a temporary shared pointer that is gone on return, so the reference is good
    // only while the controller still owns its manager. Keep the rig alive for as long as the
    // reference is used. A manager of another type would make the cast null, and this dereferences
    // it unchecked.
    static Manager& managerOf (StandaloneController& c)
    {
        return *std::dynamic_pointer_cast<Manager> (c.getSerialisationManager());
    }

    // Reads the list back from the application settings instead of asking the manager, so the
    // tests see what was really recorded there.
    static juce::StringArray recentFiles()
    {
        juce::StringArray paths;
        for (const auto& v : ApplicationSettings::getInstance()->getStringList (SettingsKeys::recentFilesAttribute,
                                                                                 SettingsKeys::recentFiles))
            paths.add (v.toString());
        return paths;
    }

    // Held as a member so that the log stays open for the length of the test.
    std::shared_ptr<qv_util::Logger> logger;
    juce::File projects;
};
} // namespace

TEST_F (StandaloneSessionTest, aSavedSessionOpensWithItsAnalysisAndTheOriginalFilesPath)
{
    const auto voice = writeVoice ("voice.wav");
    const auto session = projects.getChildFile ("voice.bqp");
    {
        // This rig ends with its block, before the session is loaded. The second rig below
        // therefore has nothing but the file on disk to take the gain of 3.5 from.
        ControllerRig rig;
        rig.controller->initFromAudioFile (voice);
        rig.controller->getAnalysable()->setParameterValue (bq_params::gain, 3.5, ParameterChangeSource::user);
        // Set by hand so that the flag is known to be true; finding it false after the save then
        // shows that saving cleared it.
        rig.controller->hasUnsavedChanges = true;

        EXPECT_TRUE (managerOf (*rig.controller).saveState (session));
        EXPECT_FALSE (rig.controller->hasUnsavedChanges);
        EXPECT_EQ (managerOf (*rig.controller).getCurrentFile(), std::optional<juce::File> (session));
        // The second save meets a file that already exists. It must replace it without error, and
        // the recent files must still hold the path once, not twice.
        EXPECT_TRUE (managerOf (*rig.controller).saveState (session));
        EXPECT_EQ (recentFiles(), juce::StringArray (session.getFullPathName()));
    }

    brisquel::StandaloneState stored;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (session.loadFileAsData (bytes));
    ASSERT_TRUE (stored.ParseFromArray (bytes.getData(), (int) bytes.getSize()));
    EXPECT_EQ (juce::String (stored.audio_file_path()), voice.getFullPathName());
    EXPECT_TRUE (stored.has_analysable_state());

    ControllerRig rig;
    auto& manager = managerOf (*rig.controller);
    manager.loadState (session);
    auto a = rig.controller->getAnalysable();
    // Has to be fatal, as the pointer is dereferenced two lines further on.
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (rig.controller->getAudioFile(), voice);
    EXPECT_DOUBLE_EQ ((double) a->getParameterValue (bq_params::gain), 3.5);
    EXPECT_EQ (manager.getCurrentFile(), std::optional<juce::File> (session));
    EXPECT_TRUE (rig.controller->hasUnsavedChanges); // offered for saving even unedited
    EXPECT_TRUE (manager.getLastLoadError().isEmpty());
}

// An Ogg file is opened through a transcoded copy. The session has to name the file the user
// chose, since a path to the copy would tie the session to a file the user never picked.
TEST_F (StandaloneSessionTest, aSessionOfATranscodedFileStoresTheUsersFile)
{
    const auto take = home().getChildFile ("take.ogg");
    juce::OggVorbisAudioFormat ogg;
    ASSERT_TRUE (writeFormat (ogg, take, constant (44100.0, 1.0, 0.25f), 44100.0, 16));

    ControllerRig rig;
    rig.controller->initFromAudioFile (take);
    // Without this check the test would prove little: had no copy been made, there would be only
    // one path that could be stored.
    ASSERT_NE (rig.controller->getTranscodedFile(), juce::File());
    // The session is named after the analysable's id, which here is the audio file's name without
    // its extension: `take.ogg` leads to `take.bqp`.
    const auto session = projects.getChildFile (rig.controller->getAnalysable()->getId() + ".bqp");
    EXPECT_EQ (session.getFileName(), "take.bqp");
    ASSERT_TRUE (managerOf (*rig.controller).saveState (session));

    brisquel::StandaloneState stored;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (session.loadFileAsData (bytes));
    ASSERT_TRUE (stored.ParseFromArray (bytes.getData(), (int) bytes.getSize()));
    EXPECT_EQ (juce::String (stored.audio_file_path()), take.getFullPathName());
}

// Each case stops the save at a different point: before there is anything to write, when the
// finished data should replace the target, and when the data cannot be written at all. All three
// must leave the target, the current file and the unsaved flag alone.
TEST_F (StandaloneSessionTest, failedSavesReturnFalseAndKeepTheTarget)
{
    struct Case
    {
        const char* name;
        bool openFile;
        juce::String target; // relative to the home folder
        bool readOnly;
        const char* logText;
    };
    const Case cases[] = {
        { "no file open", false, "a.bqp", false, "no analysable to save" },
        { "read-only target", true, "locked.bqp", true, "Failed to replace the save file: " },
        { "folder that does not exist", true, "missing/folder/b.bqp", false, "Failed to write to save file " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ControllerRig rig;
        if (c.openFile)
            rig.controller->initFromAudioFile (writeVoice ("voice.wav"));
        const auto target = home().getChildFile (c.target);
        if (c.readOnly)
        {
            // The known text lets the end of the case tell an untouched file from one that was
            // emptied or partly written.
            ASSERT_TRUE (target.replaceWithText ("old session"));
            ASSERT_TRUE (target.setReadOnly (true));
        }
        // Starts as true so that a save which clears the flag before it has succeeded would be
        // caught.
        rig.controller->hasUnsavedChanges = true;

        EXPECT_FALSE (managerOf (*rig.controller).saveState (target));
        // The three expected texts differ and none contains another, so a line logged by an
        // earlier case cannot satisfy a later one.
        EXPECT_TRUE (readLogs().contains (c.logText));
        EXPECT_EQ (managerOf (*rig.controller).getCurrentFile(), std::nullopt);
        EXPECT_TRUE (rig.controller->hasUnsavedChanges);
        if (c.readOnly)
            EXPECT_EQ (target.loadFileAsString(), "old session");
        else
            EXPECT_FALSE (target.exists());
        // A failed save must not leave its temporary file beside the target. In the case of the
        // missing folder there is nothing to search, and the list is empty as well.
        EXPECT_TRUE (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
        target.setReadOnly (false);
    }
    // Checked once after the loop: none of the three failures may have added its target to the
    // recent files.
    EXPECT_TRUE (recentFiles().isEmpty());
}

// Every round saves a session for a voice of three seconds, changes that voice on disk, and then
// loads the session into a controller that already has other work open. The load must report an
// error and leave that work as it is.
TEST_F (StandaloneSessionTest, aSessionWhoseAudioFileIsMissingOrNoLongerAudioIsNotTakenAsTheCurrentFile)
{
    enum Change
    {
        deleted,
        nowText,
        nowSixChannels,
        nowShorterAtAnotherRate, // its analysis would write past the end of the audio
        nowLonger                // its end would never be analysed
    };
    // `told` is a part of the message that the error has to contain, in some cases nearly the
    // whole of it.
    struct Case
    {
        Change change;
        const char* told;
    };
    // The last two cases are still readable audio, so only a comparison with the saved length and
    // rate can reject them. The session was made for 3.0 s at 48000 Hz, which is 144000 samples;
    // 2.0 s at 44100 Hz gives 88200, and 4.0 s at 48000 Hz gives 192000.
    for (const auto& c : { Case { deleted, "was not found" }, Case { nowText, "could not open" },
                           Case { nowSixChannels, "Error: More than 2 channels (6): moved.wav" },
                           Case { nowShorterAtAnotherRate, "Error: The session moved.bqp was not opened: its audio file has changed "
                                                           "since it was saved: moved.wav holds 2.0 s at 44100 Hz, the session "
                                                           "was made for 3.0 s at 48000 Hz." },
                           Case { nowLonger, "moved.wav holds 4.0 s at 48000 Hz, the session was made for 3.0 s at 48000 Hz" } })
    {
        // Written anew in each round, because the round before has deleted or altered it.
        const auto moved = writeVoice ("moved.wav", 3.0);
        const auto session = projects.getChildFile ("moved.bqp");
        {
            ControllerRig rig;
            rig.controller->initFromAudioFile (moved);
            rig.controller->getAnalysable()->setParameterValue (bq_params::gain, -2.0, ParameterChangeSource::user);
            ASSERT_TRUE (managerOf (*rig.controller).saveState (session));
        }
        if (c.change == deleted)
            ASSERT_TRUE (moved.deleteFile());
        else if (c.change == nowText)
            ASSERT_TRUE (moved.replaceWithText ("not audio any more"));
        else if (c.change == nowSixChannels)
            ASSERT_TRUE (qv_test::audio::writeWav (moved, qv_test::audio::sine (48000.0, 3.0, 220.0, 0.25f, 6), 48000.0));
        else if (c.change == nowShorterAtAnotherRate)
            ASSERT_TRUE (qv_test::audio::writeWav (moved, constant (44100.0, 2.0, 0.25f), 44100.0));
        else
            ASSERT_TRUE (qv_test::audio::writeWav (moved, constant (48000.0, 4.0, 0.25f), 48000.0));
        // Read after the audio was changed and before any load, to be compared with the file at
        // the end of the round.
        juce::MemoryBlock before;
        ASSERT_TRUE (session.loadFileAsData (before));

        ControllerRig rig;
        auto& manager = managerOf (*rig.controller);
        // The second rig needs an open file and a saved session of its own. With an empty
        // controller, a load that cleared everything would look the same as one that changed
        // nothing.
        const auto other = writeVoice ("other.wav");
        const auto otherSession = projects.getChildFile ("other.bqp");
        rig.controller->initFromAudioFile (other);
        const auto open = rig.controller->getAnalysable();
        // Gives the manager a current file other than the one about to fail, and leaves the
        // unsaved flag false, so a later change of either can only come from the load.
        ASSERT_TRUE (manager.saveState (otherSession));

        manager.loadState (session);
        EXPECT_EQ (rig.controller->getAudioFile(), other) << c.told; // nothing of the session restored
        // Compares the pointers, so the very same analysable must still be open; one rebuilt from
        // the same file would not do.
        EXPECT_EQ (rig.controller->getAnalysable(), open) << c.told;
        EXPECT_EQ (manager.getCurrentFile(), std::optional<juce::File> (otherSession));
        EXPECT_TRUE (manager.getLastLoadError().startsWith ("Error: ")) << manager.getLastLoadError();
        EXPECT_TRUE (manager.getLastLoadError().contains (c.told)) << manager.getLastLoadError();
        // A missing file is reported with its full path, which tells the user where it was looked
        // for. The other messages give only its name.
        EXPECT_TRUE (manager.getLastLoadError().contains (c.change == deleted ? moved.getFullPathName() : moved.getFileName()));
        EXPECT_FALSE (rig.controller->hasUnsavedChanges);

        // "Save" writes to the current file, never over the session that did not open.
        ASSERT_TRUE (manager.saveState (manager.getCurrentFile()));
        juce::MemoryBlock after;
        ASSERT_TRUE (session.loadFileAsData (after));
        EXPECT_EQ (after, before) << c.told;
    }
}

// Writes a session by hand in the older layout, as a plain stream with no protobuf message around
// it, and expects the manager to fall back to reading that.
TEST_F (StandaloneSessionTest, aSessionOfTheOlderStreamFormatOpensAfterTheParseFailureIsLogged)
{
    const auto voice = writeVoice ("voice.wav");
    const auto session = projects.getChildFile ("older.bqp");
    {
        ControllerRig rig;
        rig.controller->initFromAudioFile (voice);
        auto a = rig.controller->getAnalysable();
        a->setParameterValue (bq_params::gain, 4.0, ParameterChangeSource::user);
        // Declared inside the block so that its destructor flushes the data and closes the file
        // before the session is loaded below.
        juce::FileOutputStream out (session);
        ASSERT_TRUE (out.openedOk());
        // The path comes first, ended by a zero byte as `writeString` does, and the analysable's
        // own data follows directly. The fallback reads them back in this order, so the two writes
        // must not be swapped.
        out.writeString (voice.getFullPathName());
        a->serialise (out);
    }

    ControllerRig rig;
    auto& manager = managerOf (*rig.controller);
    manager.loadState (session);
    // Shows that the load really went through the fallback. The values below would look the same
    // if the protobuf parse had accepted the file.
    EXPECT_TRUE (readLogs().contains ("StandaloneSerialisationManager::loadState - Proto parse failed, trying legacy stream format."));
    auto a = rig.controller->getAnalysable();
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (rig.controller->getAudioFile(), voice);
    EXPECT_DOUBLE_EQ ((double) a->getParameterValue (bq_params::gain), 4.0);
    EXPECT_EQ (manager.getCurrentFile(), std::optional<juce::File> (session));
}

TEST_F (StandaloneSessionTest, unreadableOrForeignFilesRestoreNothing)
{
    struct Case
    {
        const char* name;
        juce::String content;
    };
    // The empty file matters because zero bytes are a valid protobuf message with nothing set, as
    // long as no field is required. A successful parse alone is then not enough to accept a
    // session.
    const Case cases[] = {
        { "text", "hello, this is not a session" },
        { "relative path", juce::String ("voice.wav") + juce::String::charToString (0) },
        { "empty", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = projects.getChildFile ("foreign.bqp");
        ASSERT_TRUE (file.replaceWithText (c.content));
        ControllerRig rig;
        auto& manager = managerOf (*rig.controller);
        manager.loadState (file);
        EXPECT_EQ (rig.controller->getAnalysable(), nullptr);
        EXPECT_EQ (manager.getCurrentFile(), std::nullopt);
        // A file that does not exist is tried on the same manager, right after the rejected one,
        // and must not become the current file either.
        manager.loadState (projects.getChildFile ("absent.bqp"));
        EXPECT_EQ (manager.getCurrentFile(), std::nullopt);
    }
}

// A session's audio path is taken as the system takes it, as the command line takes its paths:
// a ".." is the folder reached through it (after a link, the parent of the link's target), and a
// name whose bytes are not UTF-8 is found, opened and stored again under those very bytes.
TEST_F (StandaloneSessionTest, theAudioPathIsTakenAsTheSystemTakesIt)
{
    // Two seconds long, where the voice placed behind the link below has one. The lengths in the
    // error message then tell which of the two was reached.
    const auto voice = writeVoice ("voice.wav", 2.0);
    const auto session = projects.getChildFile ("voice.bqp");
    // Serves as the pattern for all cases: each copies it and changes only the audio path, so a
    // different outcome can only come from the path.
    brisquel::StandaloneState saved;
    {
        ControllerRig rig;
        ASSERT_TRUE (rig.controller->initFromAudioFile (voice).wasOk());
        ASSERT_TRUE (managerOf (*rig.controller).saveState (session));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (session.loadFileAsData (bytes));
        ASSERT_TRUE (saved.ParseFromArray (bytes.getData(), (int) bytes.getSize()));
    }

    // The link's target holds no voice; the folder above it holds another, shorter one.
    const auto elsewhere = home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.getChildFile ("inner").createDirectory());
    ASSERT_TRUE (qv_test::audio::writeWav (elsewhere.getChildFile ("voice.wav"), constant (48000.0, 1.0, 0.25f), 48000.0));
    // `linkdir` points to `elsewhere/inner`, so the system takes `linkdir/../voice.wav` to
    // `elsewhere/voice.wav`, the voice of one second. Shortening the path as text would give the
    // `voice.wav` of the home folder, which fits the session and would open.
    ASSERT_TRUE (elsewhere.getChildFile ("inner").createSymbolicLink (home().getChildFile ("linkdir"), true));
    const auto home8 = home().getFullPathName().toStdString();
    // The byte 0xff never occurs in UTF-8. The file is therefore made with the C calls below,
    // which take the bytes as they are, and not through a `juce::String`. The dot ends the hex
    // escape; a hex digit in its place would become part of it.
    const auto rawName = home8 + "/voice\xff.wav";
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (voice.loadFileAsData (bytes));
        std::FILE* out = std::fopen (rawName.c_str(), "wb");
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (std::fwrite (bytes.getData(), 1, bytes.getSize(), out), bytes.getSize());
        std::fclose (out);
    }

    struct Case
    {
        const char* name;
        std::string path;
        /** Empty when the session opens. */
        juce::String told;
    };
    // The first path also catches shortening as text: `nosuchdir/..` would vanish and leave the
    // existing `voice.wav`, while the system fails at the missing folder. The third goes through a
    // real folder, so both readings agree and the session opens.
    const Case cases[] = {
        { "through a missing folder", home8 + "/nosuchdir/../voice.wav",
          "Error: The audio file of this session was not found: " + home().getFullPathName() + "/nosuchdir/../voice.wav" },
        { "through a link", home8 + "/linkdir/../voice.wav",
          "Error: The session moved.bqp was not opened: its audio file has changed since it was saved: voice.wav holds 1.0 s at "
          "48000 Hz, the session was made for 2.0 s at 48000 Hz." },
        { "through a folder that is there", home8 + "/elsewhere/../voice.wav", {} },
        { "a name that is not UTF-8", rawName, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = saved;
        state.set_audio_file_path (c.path);
        const auto moved = projects.getChildFile ("moved.bqp");
        // The message may hold zero bytes, so it is written by pointer and size and not as text.
        const auto bytes = state.SerializeAsString();
        ASSERT_TRUE (moved.replaceWithData (bytes.data(), bytes.size()));

        ControllerRig rig;
        auto& manager = managerOf (*rig.controller);
        manager.loadState (moved);
        // Compared as a whole, so a session that opens must also leave no error behind.
        EXPECT_EQ (manager.getLastLoadError(), c.told);
        if (c.told.isNotEmpty())
        {
            EXPECT_EQ (rig.controller->getAnalysable(), nullptr);
            continue;
        }
        ASSERT_NE (rig.controller->getAnalysable(), nullptr);

        // Saved again, the session names the file the system reached, by its bytes.
        const auto again = projects.getChildFile ("again.bqp");
        ASSERT_TRUE (manager.saveState (again));
        juce::MemoryBlock savedAgain;
        ASSERT_TRUE (again.loadFileAsData (savedAgain));
        brisquel::StandaloneState reread;
        ASSERT_TRUE (reread.ParseFromArray (savedAgain.getData(), (int) savedAgain.getSize()));
        // The path through `elsewhere/..` comes back as the plain path of the voice. The raw name
        // has to return byte for byte, which is why the comparison is made on `std::string`.
        EXPECT_EQ (reread.audio_file_path(), c.path == rawName ? rawName : voice.getFullPathName().toStdString());
    }
}
