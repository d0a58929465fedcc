// The standalone program's export right after an edit waits for the edited audio; here the
// edited audio can never come, because the recording went from disk while it was open. The
// processor, editor and File menu as the program builds them, on a recording analysed for
// real; only the outside world is played: the recording, the answers typed into the file
// dialogs, the settings file of a user who has answered the consent question.
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/standalone/window/MenuBarModel.h>
#include <Brisquel/ui/dialogs/popups/ExportSampleRatePopup.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>

#include <support/AlertWindows.h>
#include <support/FileDialogAnswer.h>
#include <support/GuiTestWindow.h>
#include <support/OpenMenu.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using bq2::editor::AnalysisBoxState;

class StandaloneExportWait : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ApplicationSettings::getInstance()->setValue (SettingsKeys::cookieChoiceSelected, true);
        bq2::editor::EditorDialogs::setFactory (&bq2::editor::makeProductDialogs);
        processor = std::make_unique<AudioProcessor> (HostWrapper::standalone);
        editor = std::make_unique<AudioProcessorEditor> (processor->getInstanceController());
        menuBar = std::make_unique<MenuBarModel> (processor.get());
        window = std::make_unique<qv_test::GuiTestWindow> (*editor, 1280, 780);
        window->moveMouseAway();
        runFor (300);
    }

    void TearDown() override
    {
        window.reset();
        menuBar.reset();
        editor.reset();
        processor.reset();
        bq2::editor::EditorDialogs::setFactory (nullptr);
        TempHomeTest::TearDown();
    }

    static void runFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
    void dialogClosed() { window->getPeer().handleFocusGain(); }

    /** File ▸ Import… with the recording typed into the dialog, then the whole analysis. */
    void importAndAnalyse (const juce::File& recording)
    {
        {
            qv_test::FileDialogAnswer answer (recording, "Open");
            menuBar->menuItemSelected (MenuBarModel::importItem, 0);
            ASSERT_TRUE (answer.wasAnswered());
        }
        dialogClosed();
        const auto& box = editor->getShell().getAnalysisBox();
        ASSERT_TRUE (qv_test::waitFor ([&] { return box.getState().kind == AnalysisBoxState::kindComplete; }, 240000))
            << box.getState().details;
        runFor (500);
    }

    /** Export ▸ Processed Voice from the top bar at the recording's rate into `destination`;
        false when the destination was never asked for. */
    bool exportTo (const juce::File& destination, int waitMs)
    {
        window->click (editor->getTopBarFill().getRow().exportControl.getButton());
        if (! qv_test::chooseInOpenMenu (*editor, 0))
            return false;
        qv_test::waitFor ([&] { return editor->getExportRatePopup() != nullptr && editor->getExportRatePopup()->isShowing(); }, 3000);
        auto* popup = editor->getExportRatePopup();
        if (popup == nullptr || ! popup->isShowing())
            return false;
        juce::Button* exportButton = nullptr;
        for (const auto& button : popup->getButtons())
            if (button != nullptr && button->getButtonText() == "Export")
                exportButton = button.get();
        if (exportButton == nullptr)
            return false;
        bool answered = false;
        {
            qv_test::FileDialogAnswer answer (destination, "Save");
            window->click (*exportButton);
            answered = qv_test::waitFor ([&] { return answer.wasAnswered(); }, waitMs);
        }
        dialogClosed();
        return answered;
    }

    std::unique_ptr<AudioProcessor> processor;
    std::unique_ptr<AudioProcessorEditor> editor;
    std::unique_ptr<MenuBarModel> menuBar;
    std::unique_ptr<qv_test::GuiTestWindow> window;
};
} // namespace

// The user removes a pause after the recording was deleted from disk (an external drive
// unplugged, a clean-up elsewhere): the edited chunk can never be processed again. The export
// still comes, from the processed file as it stands, and says that the edit is not in it.
TEST_F (StandaloneExportWait, anEditThatCanNeverBeProcessedLetsTheExportGoOnAndSaysSo)
{
    const auto spoken = home().getChildFile ("spoken.wav");
    ASSERT_TRUE (qv_test::audio::speak ("Well, here we are. Seven silly swans sang softly. Then nobody minded at all.", spoken))
        << "espeak-ng gave no speech";
    double rate = 0.0;
    auto take = qv_test::audio::readFile (spoken, &rate);
    take.addFrom (0, 0, qv_test::audio::noise (rate, take.getNumSamples() / rate + 1.0, 0.004f), 0, 0, take.getNumSamples());
    const auto recording = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (recording, take, rate));
    importAndAnalyse (recording);
    if (HasFatalFailure())
        return;

    const auto first = home().getChildFile ("first.wav");
    ASSERT_TRUE (exportTo (first, 60000));
    const auto before = qv_test::audio::readFile (first);
    ASSERT_EQ (before.getNumSamples(), take.getNumSamples());

    ASSERT_TRUE (recording.deleteFile());
    EXPECT_TRUE (window->pressKey (juce::KeyPress ('3', {}, '3')));
    EXPECT_TRUE (window->pressKey (juce::KeyPress (juce::KeyPress::rightKey)));
    runFor (300);
    EXPECT_TRUE (window->pressKey (juce::KeyPress (juce::KeyPress::backspaceKey)));
    runFor (300);
    ASSERT_TRUE (editor->getTopBarFill().getRow().utilityButtons.getUndoButton().isEnabled()) << "the pause was removed";

    const auto second = home().getChildFile ("second.wav");
    ASSERT_TRUE (exportTo (second, 20000)) << "the export does not wait for ever";
    const auto after = qv_test::audio::readFile (second);
    ASSERT_EQ (after.getNumSamples(), before.getNumSamples());
    for (int i = 0; i < after.getNumSamples(); i += 97)
        ASSERT_NEAR (after.getSample (0, i), before.getSample (0, i), 1e-4f) << "the processed file as it stands, at " << i;

    ASSERT_TRUE (qv_test::waitFor ([] { return qv_test::findAlertWindow ("Some edits are not in the export") != nullptr; }, 3000))
        << "the export says so";
    auto* alert = qv_test::findAlertWindow ("Some edits are not in the export");
    EXPECT_TRUE (qv_test::alertText (*alert).contains ("take")) << qv_test::alertText (*alert);
    const auto shot = qv_test::getScreenshotFolder ("bq_standalone_export_wait_tests").getChildFile ("edit_not_processed_again.png");
    shot.deleteFile();
    juce::FileOutputStream out (shot);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (alert->createComponentSnapshot (alert->getLocalBounds()), out);
}
