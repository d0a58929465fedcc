// The settings and batch dialogs of the standalone program, opened from the keyboard: they
// open over the workspace, on its frame clock, so they fade in and out and their switches
// glide, as every other panel of the editor does.
#include <Brisquel/ui/dialogs/settings/SettingsDialog.h>
#include <Brisquel/ui/dialogs/settings/SettingsPages.h>
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/widgets/overlay/Dialog.h>

#include <support/TestEnvironment.h>

#include "StandaloneProgramTest.h"

namespace
{
juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_standalone_shell_tests").getChildFile (name + ".png");
}

/** The open dialog in the window, wherever it was put; null when none is open. */
bq2::widgets::Dialog* findOpenDialog (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* dialog = dynamic_cast<bq2::widgets::Dialog*> (child); dialog != nullptr && dialog->isOpen())
            return dialog;
        if (auto* inside = findOpenDialog (*child))
            return inside;
    }
    return nullptr;
}
} // namespace

class DialogsOverTheWorkspace : public StandaloneProgramTest
{
protected:
    // The help page, chosen on an earlier start: its switches are the ones to look at.
    void beforeProgramStarts() override { ApplicationSettings::getInstance()->setValue (SettingsKeys::settingsPage, "help"); }

    /** Opens a dialog with its key and checks that it covers the workspace and fades in. */
    bq2::widgets::Dialog* openWith (const juce::KeyPress& key, const juce::String& name)
    {
        EXPECT_TRUE (window->focus (*editor));
        window->pressKey (key);
        auto* dialog = findOpenDialog (*editor->getTopLevelComponent());
        EXPECT_NE (dialog, nullptr) << name << " opens";
        if (dialog == nullptr)
            return nullptr;
        EXPECT_EQ (dialog->getParentComponent(), &editor->getShell()) << name << " opens over the workspace, not the whole window";
        EXPECT_EQ (dialog->getBounds(), editor->getShell().getLocalBounds()) << name << "'s scrim covers the workspace";
        EXPECT_LT (dialog->getAlpha(), 1.0f) << name << " fades in";
        EXPECT_TRUE (qv_test::waitFor ([dialog] { return dialog->getAlpha() >= 1.0f; })) << name << " ends its fade";
        runFor (100);
        window->snapshot (screenshot (name + "_open"));
        return dialog;
    }

    /** Closes the dialog with Escape and checks that it fades out before it goes. */
    void closeWithEscape (bq2::widgets::Dialog& dialog, const juce::String& name)
    {
        window->pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_FALSE (dialog.isOpen()) << name;
        EXPECT_TRUE (dialog.isVisible()) << name << " fades out";
        EXPECT_TRUE (qv_test::waitFor ([&dialog] { return ! dialog.isVisible(); })) << name << " is gone after its fade";
        dialogClosed();
    }
};

TEST_F (DialogsOverTheWorkspace, settingsAndBatchFadeInAndOutAndTheSwitchesGlide)
{
    auto* settings = openWith (juce::KeyPress (',', juce::ModifierKeys::ctrlModifier, 0), "settings");
    ASSERT_NE (settings, nullptr);
    auto* dialog = dynamic_cast<bq2::editor::ProductDialogs&> (*editor->getDialogs()).getSettingsDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->getCurrentPage(), bq2::dialogs::SettingsDialog::Page::help);
    auto* help = dynamic_cast<bq2::dialogs::HelpPage*> (dialog->pageComponent (bq2::dialogs::SettingsDialog::Page::help));
    ASSERT_NE (help, nullptr);

    auto& helpBar = help->getBarRow().toggle;
    ASSERT_TRUE (helpBar.isShowing());
    const bool wasOn = helpBar.isOn();
    window->click (helpBar);
    EXPECT_NE (helpBar.isOn(), wasOn) << "the click switched it";
    EXPECT_FLOAT_EQ (helpBar.thumbPosition(), wasOn ? 1.0f : 0.0f) << "the thumb starts where it was";
    EXPECT_TRUE (qv_test::waitFor ([&] { return helpBar.thumbPosition() == (wasOn ? 0.0f : 1.0f); })) << "and glides to the other end";
    window->snapshot (screenshot ("settings_help_bar_switched"));
    closeWithEscape (*settings, "settings");

    auto* batch = openWith (juce::KeyPress ('b', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), 0),
                            "batch");
    ASSERT_NE (batch, nullptr);
    closeWithEscape (*batch, "batch");
}
