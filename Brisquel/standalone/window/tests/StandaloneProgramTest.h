#pragma once

// The standalone program's processor, editor and File menu as the program builds them, in a
// window on the test's X server, for a user who answered the consent question on an earlier
// start. Only the outside world is played by the tests built on it.
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/standalone/window/MenuBarModel.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>

#include <support/GuiTestWindow.h>
#include <support/TempHome.h>

#include <memory>

class StandaloneProgramTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ApplicationSettings::getInstance()->setValue (SettingsKeys::cookieChoiceSelected, true);
        beforeProgramStarts();
        bq2::editor::EditorDialogs::setFactory (&bq2::editor::makeProductDialogs);
        startProgram();
    }

    void TearDown() override
    {
        closeProgram();
        bq2::editor::EditorDialogs::setFactory (nullptr);
        TempHomeTest::TearDown();
    }

    /** The program's processor, editor, File menu and window, as a start makes them. */
    void startProgram()
    {
        processor = std::make_unique<AudioProcessor> (HostWrapper::standalone);
        editor = std::make_unique<AudioProcessorEditor> (processor->getInstanceController());
        menuBar = std::make_unique<MenuBarModel> (processor.get());
        window = std::make_unique<qv_test::GuiTestWindow> (*editor, 1280, 780);
        window->moveMouseAway();
        runFor (300);
    }

    void closeProgram()
    {
        window.reset();
        menuBar.reset();
        editor.reset();
        processor.reset();
    }

    /** The world as the program finds it when it starts (files, web services). */
    virtual void beforeProgramStarts() {}

    static void runFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** What the window manager does when a dialog of the program closes: the program's window
        has the focus again (the test's X server has no window manager). */
    void dialogClosed() { window->getPeer().handleFocusGain(); }

    std::unique_ptr<AudioProcessor> processor;
    std::unique_ptr<AudioProcessorEditor> editor;
    std::unique_ptr<MenuBarModel> menuBar;
    std::unique_ptr<qv_test::GuiTestWindow> window;
};
