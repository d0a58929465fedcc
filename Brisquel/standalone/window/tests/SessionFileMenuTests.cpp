// The File menu's session items in the standalone window: what the user is told when a file
// is no session, when a session cannot be written, and that a session holding paths from
// nowhere opens without harm. The real editor runs in a window; only the user's choice of a
// file in the chooser is typed in for them.
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisPending.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/standalone/controller/StandaloneSerialisationManager.h>
#include <Brisquel/standalone/window/MenuBarModel.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/workspace/Workspace.h>

#include <proto/brisquel_state.pb.h>

#include <support/FileDialogAnswer.h>
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Only builds the path and writes nothing. "session_not_saved" becomes session_not_saved.png in
// this program's own screenshot folder.
juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_standalone_window_tests").getChildFile (name + ".png");
}

// Runs the message loop in 20 ms slices between checks instead of sleeping, because what the tests
// wait for is delivered on this same thread. The condition is tested before the clock, so one that
// already holds returns at once without dispatching anything.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return true;
}

// Null both when nothing is modal and when the modal component is of another kind, so a test can
// wait for non-null or take null as proof that no alert is up.
juce::AlertWindow* shownAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** Saves the alert as the user sees it, then presses its button. */
void closeAlert (juce::AlertWindow& alert, const juce::String& name)
{
    juce::PNGImageFormat png;
    const auto file = screenshot (name);
    // A juce::FileOutputStream on an existing file writes on from its end, so a picture left by an
    // earlier run must go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    png.writeImageToStream (alert.createComponentSnapshot (alert.getLocalBounds()), out);
    if (auto* ok = qv_test::findTextButton (alert, "OK"))
        ok->triggerClick();
    // triggerClick only posts the click. The button acts while this loop runs, so without it the
    // alert would still be up when the caller goes on.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

// Builds the processor, editor, window and menu anew for each test. The menu is driven by calling
// menuItemSelected directly, and outcomes are read from the controller and the session manager.
class SessionFileMenu : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        processor = std::make_unique<AudioProcessor> (HostWrapper::standalone);
        // Each object is given a reference or pointer to one made before it, which fixes this
        // order.
        editor = std::make_unique<AudioProcessorEditor> (processor->getInstanceController());
        window = std::make_unique<qv_test::GuiTestWindow> (*editor, 1280, 780);
        menuBar = std::make_unique<MenuBarModel> (processor.get());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    void TearDown() override
    {
        // The reverse of SetUp: the menu and the editor refer to the processor, and the window to
        // the editor, so each goes before what it refers to. The temporary home ends last.
        menuBar.reset();
        window.reset();
        editor.reset();
        processor.reset();
        TempHomeTest::TearDown();
    }

    // Finds the controller by visiting the processor's nodes and keeping the first that is a
    // StandaloneController; later matches are ignored. The pointer is used right after broadcast,
    // so the visit has to be finished when that call returns.
    StandaloneController& controller()
    {
        StandaloneController* found = nullptr;
        processor->broadcast ([&found] (PluginModelObject* node)
                              {
                                  if (found == nullptr)
                                      found = dynamic_cast<StandaloneController*> (node);
                              });
        return *found;
    }

    // The shared pointer made by the cast ends with this statement, so the reference is good only
    // while the processor keeps its manager. The tests use it within one expression and do not
    // store it.
    StandaloneController::StandaloneSerialisationManager& sessions()
    {
        return *std::dynamic_pointer_cast<StandaloneController::StandaloneSerialisationManager> (processor->getSerialisationManager());
    }

    /** File > Open..., the user choosing `file`. */
    void open (const juce::File& file)
    {
        // The answer must be waiting before the menu item opens the chooser, and the chooser must
        // be finished when menuItemSelected returns. What the choice leads to may come later, so
        // callers wait for the alert or the recording themselves.
        qv_test::FileDialogAnswer answer (file, "Open");
        menuBar->menuItemSelected (MenuBarModel::openItem, 0);
        EXPECT_TRUE (answer.wasAnswered());
    }

    /** File > Save As..., the user choosing `file`. */
    void saveAs (const juce::File& file)
    {
        qv_test::FileDialogAnswer answer (file, "Save");
        menuBar->menuItemSelected (MenuBarModel::saveAsItem, 0);
        EXPECT_TRUE (answer.wasAnswered());
    }

    /** A short recording dropped on the editor, as the window delivers a drop. */
    void dropRecording (const juce::File& wav)
    {
        // Three seconds at 48000 Hz, so 144000 samples. A failed ASSERT leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE (qv_test::audio::writeWav (wav, qv_test::audio::sine (48000.0, 3.0, 220.0), 48000.0));
        editor->getWorkspace().filesDropped ({ wav.getFullPathName() }, 600, 300);
        ASSERT_TRUE (waitUntil ([this] { return controller().getAnalysable() != nullptr; }, 10000));
    }

    // Should TearDown not run, destruction in reverse order of declaration still lets the
    // processor go last.
    std::unique_ptr<AudioProcessor> processor;
    std::unique_ptr<AudioProcessorEditor> editor;
    std::unique_ptr<qv_test::GuiTestWindow> window;
    std::unique_ptr<MenuBarModel> menuBar;
};
} // namespace

// Three files that fail in different ways go through the same checks: an alert comes up, the
// stored error has the exact words, and no recording or current session is left behind.
TEST_F (SessionFileMenu, openingAFileThatIsNoSessionSaysSoAndNeverShowsItsBytes)
{
    const auto wav = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (wav, qv_test::audio::sine (48000.0, 0.5, 220.0), 48000.0));
    const auto notes = home().getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("Dear diary, today the microphone hummed all afternoon."));
    const auto random = home().getChildFile ("random.bqp");
    juce::MemoryBlock bytes (300);
    // The fixed seed gives the same 300 bytes on each run, so a failure can be repeated.
    juce::Random (7).fillBitsRandomly (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (random.replaceWithData (bytes.getData(), bytes.getSize()));

    struct Case
    {
        juce::File file;
        juce::String message;
        const char* bytesShown;
    };
    // Only the audio file earns the hint about Import. bytesShown is text the message must not
    // contain: for the first two it comes from the file itself, as a WAV begins with RIFF, while
    // random bytes offer no readable word, so a phrase is ruled out instead.
    const Case cases[] = {
        { wav, "Error: The file is not a session: take.wav. It is an audio file: open it with Import... in the File menu.", "RIFF" },
        { notes, "Error: The file is not a session: notes.txt.", "diary" },
        { random, "Error: The file is not a session: random.bqp.", "no path stored" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        open (c.file);
        ASSERT_TRUE (waitUntil ([] { return shownAlert() != nullptr; }, 5000)) << "the user is told";
        EXPECT_EQ (shownAlert()->getName(), "Session not opened");
        EXPECT_EQ (sessions().getLastLoadError(), c.message);
        EXPECT_FALSE (sessions().getLastLoadError().contains (c.bytesShown));
        // The alert has to be gone before the next case, whose wait would otherwise find this one.
        // Closing also runs messages for 100 ms, so a recording opened late would show in the
        // checks below.
        closeAlert (*shownAlert(), "not_a_session_" + c.file.getFileNameWithoutExtension());
        EXPECT_EQ (controller().getAnalysable(), nullptr) << "nothing was opened";
        EXPECT_FALSE (sessions().getCurrentFile().has_value());
    }
}

TEST_F (SessionFileMenu, aSessionNamingTheHomeOfNoUserOpensWithoutHarm)
{
    // The stored cache folder and a chunk's result file name a home folder of a user that
    // does not exist: such paths are refused, never expanded or walked.
    const auto wav = home().getChildFile ("voice.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (wav, qv_test::audio::sine (48000.0, 3.0, 220.0), 48000.0));
    // A tilde followed by a name stands for that user's home folder. The 200 added letters make a
    // name of 211 characters with the tilde, which no real account will have.
    const auto nowhere = "~nosuchuser" + juce::String::repeatedString ("x", 200);

    // The session is put together field by field, because saving from the program would store real
    // folders. The audio path is genuine, so only the two tilde paths can get in the way of
    // opening.
    brisquel::StandaloneState state;
    state.set_audio_file_path (wav.getFullPathName().toStdString());
    auto& analysable = *state.mutable_analysable_state();
    // Length and rate match the recording written above: 3 s at 48000 Hz.
    analysable.set_length_in_samples (3 * 48000);
    analysable.set_sample_rate (48000.0);
    analysable.set_num_channels (1);
    analysable.set_cache_folder ((nowhere + "/cache").toStdString());
    analysable.add_chunks()->mutable_analysis_cache()->set_cleaned_voice_file ((nowhere + "/cleaned.wav").toStdString());
    const auto session = home().getChildFile ("tilde.bqp");
    // Serialised bytes may include zeros, so they are written by pointer and size, not as text.
    const auto bytes = state.SerializeAsString();
    ASSERT_TRUE (session.replaceWithData (bytes.data(), bytes.size()));

    open (session);
    ASSERT_TRUE (waitUntil ([this] { return controller().getAnalysable() != nullptr; }, 10000)) << "the audio of the session opened";
    EXPECT_EQ (controller().getAudioFile(), wav);
    // The stored folder began with a tilde, so this shows that the recording uses another one.
    EXPECT_FALSE (controller().getAnalysable()->getCacheFolder().getFullPathName().startsWith ("~"));
    EXPECT_EQ (shownAlert(), nullptr);
    window->snapshot (screenshot ("tilde_session_opened"));
}

TEST_F (SessionFileMenu, saveAsIntoAFolderThatCannotBeWrittenTellsTheUserAndKeepsTheSessionUnsaved)
{
    dropRecording (home().getChildFile ("voice.wav"));
    const auto saved = home().getChildFile ("first.bqp");
    saveAs (saved);
    ASSERT_TRUE (saved.existsAsFile());
    // Opening the file just saved puts the test in a known state: changes count as unsaved, and
    // first.bqp is the current file that the failed save must leave in place.
    open (saved);
    ASSERT_TRUE (controller().hasUnsavedChanges) << "an opened session counts as changed";

    const auto locked = home().getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    // 0555 allows listing and entering but no writing, so neither the target nor a temporary file
    // beside it can be created, while the check below can still list the folder. Root is not bound
    // by these bits, so the test needs an ordinary user.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    const auto target = locked.getChildFile ("second.bqp");
    saveAs (target);

    ASSERT_TRUE (waitUntil ([] { return shownAlert() != nullptr; }, 5000)) << "the user is told";
    EXPECT_EQ (shownAlert()->getName(), "Session not saved");
    EXPECT_EQ (sessions().getLastSaveError(),
               "Error: The session could not be saved to " + target.getFullPathName() + ". Choose a folder you can write to.");
    closeAlert (*shownAlert(), "session_not_saved");

    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (locked.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()) << "no temporary file left";
    EXPECT_TRUE (controller().hasUnsavedChanges) << "closing the window still offers to save";
    // A failed Save As must not make the unwritten target the current file.
    EXPECT_EQ (sessions().getCurrentFile(), std::optional<juce::File> (saved));
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

// The same session open in two running programs: the second must not take the first one's
// cache folder, whose processed audio the first plays and rewrites with its own settings.
// The other program is stood in for by a process holding the folder as a running one does.
TEST_F (SessionFileMenu, aSessionOpenInAnotherRunningProgramOpensInAFolderOfItsOwn)
{
    dropRecording (home().getChildFile ("voice.wav"));
    // The analysis must have ended before the save, since the held round looks for
    // processed_audio.wav among the session's files.
    ASSERT_TRUE (waitUntil ([this] { return ! isBeingAnalysed (*controller().getAnalysable()); }, 60000));
    const auto session = home().getChildFile ("voice.bqp");
    saveAs (session);
    ASSERT_TRUE (session.existsAsFile());
    const auto stored = controller().getAnalysable()->getCacheFolder();
    // Another recording lets go of the session here.
    dropRecording (home().getChildFile ("other.wav"));

    // The held round comes first on purpose. When the free round then gets the stored folder, it
    // also shows that the first opening did not redirect the session file to its own folder.
    for (const bool heldElsewhere : { true, false })
    {
        SCOPED_TRACE (heldElsewhere ? "held by another program" : "held by none");
        juce::ChildProcess otherProgram;
        if (heldElsewhere)
        {
            // flock locks the folder itself while the command runs. With --close the command does
            // not inherit the lock, so killing flock alone frees the folder. The echo reports that
            // the lock is taken, and the sleep limits how long the command can linger.
            ASSERT_TRUE (otherProgram.start ({ "flock", "--shared", "--close", stored.getFullPathName(), "-c", "echo held; sleep 30" }));
            char word[5] = {};
            // Waits for the four letters of "held", so the session is not opened before the lock
            // exists.
            ASSERT_EQ (otherProgram.readProcessOutput (word, 4), 4) << "the other program holds the session";
        }

        open (session);
        // Another recording is open already, so a non-null analysable would prove nothing by
        // itself; the audio file must be the session's.
        ASSERT_TRUE (waitUntil ([&] { return controller().getAnalysable() != nullptr
                                             && controller().getAudioFile() == home().getChildFile ("voice.wav"); }, 10000));
        const auto folder = controller().getAnalysable()->getCacheFolder();
        if (heldElsewhere)
        {
            EXPECT_NE (folder, stored) << "a folder of its own";
            EXPECT_TRUE (folder.getChildFile ("processed_audio.wav").existsAsFile()) << "with the session's files";
        }
        else
        {
            EXPECT_EQ (folder, stored) << "nothing else holds it: taken as it is";
        }
        // Frees the folder for the next round. Dropping the other recording then makes the program
        // let go of the session, so that it is really opened again.
        otherProgram.kill();
        dropRecording (home().getChildFile ("other.wav"));
    }
}
