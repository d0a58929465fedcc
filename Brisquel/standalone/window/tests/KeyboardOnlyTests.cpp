// The standalone program's editor driven from the keyboard alone, as a user who never
// touches the mouse: every dialog and menu it opens keeps the focus inside itself, so Tab,
// Return and Space act on what the user sees. Keys go through the window as the X server
// delivers them; screenshots show where the focus ring is.
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/standalone/window/MenuBarModel.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/ui/dialogs/popups/CookiePopup.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>
#include <Brisquel/ui/editor/workspace/Workspace.h>
#include <Brisquel/ui/inspector/panes/InspectorPanel.h>
#include <Brisquel/ui/top_bar/ControlRow.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>
#include <Brisquel/ui/widgets/overlay/Dialog.h>
#include <Brisquel/ui/widgets/overlay/Overlay.h>

#include <qv_gui/popups/PopupButton.h>
#include <qv_util/files/ProductFolders.h>

#include <support/FileDialogAnswer.h>
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

#include "StandaloneProgramTest.h"

namespace
{
juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_standalone_window_tests").getChildFile (name + ".png");
}

const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

juce::String nameOf (juce::Component* c)
{
    return c == nullptr ? juce::String ("nothing") : c->getTitle().isNotEmpty() ? c->getTitle() : c->getName();
}
} // namespace

class KeyboardOnly : public StandaloneProgramTest
{
protected:
    /** Presses the key `times` times; each time the focus must be on a control inside `panel`. */
    void expectFocusStaysIn (juce::Component& panel, const juce::KeyPress& key, int times, const juce::String& what)
    {
        for (int i = 0; i < times; ++i)
        {
            window->pressKey (key);
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            EXPECT_TRUE (focused != nullptr && panel.isParentOf (focused))
                << what << ", " << key.getTextDescription() << " number " << i + 1 << ": the focus went to \""
                << nameOf (focused) << "\"";
        }
    }

};

TEST_F (KeyboardOnly, tabStaysInsideEachDialogAndMenuThatTheKeysOpen)
{
    struct Case
    {
        const char* name;
        juce::KeyPress opening;
    };
    const Case cases[] = {
        { "settings", juce::KeyPress (',', juce::ModifierKeys::ctrlModifier, 0) },
        { "batch", juce::KeyPress ('b', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), 0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (window->focus (*editor));
        ASSERT_TRUE (window->pressKey (c.opening));
        runFor (400);
        auto* dialog = dynamic_cast<bq2::widgets::Dialog*> (juce::Component::getCurrentlyFocusedComponent());
        ASSERT_NE (dialog, nullptr) << "the dialog takes the focus when it opens";
        // More presses than the dialog has controls: the focus goes round inside it.
        expectFocusStaysIn (*dialog, tab, 14, c.name);
        window->snapshot (screenshot (juce::String ("keyboard_") + c.name + "_tabbed"));
        expectFocusStaysIn (*dialog, shiftTab, 14, c.name);
        const auto focusedLast = nameOf (juce::Component::getCurrentlyFocusedComponent());
        window->pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        runFor (100); // a text field tells of its Escape asynchronously
        EXPECT_FALSE (editor->getDialogs()->isOpen()) << "Escape closes it, from \"" << focusedLast << "\"";
        runFor (300);
    }

    // The timeline's view settings, a popover reached with Tab and opened with Return.
    ASSERT_TRUE (window->focus (*editor));
    for (int i = 0; i < 20 && nameOf (juce::Component::getCurrentlyFocusedComponent()) != "View settings"; ++i)
        window->pressKey (tab);
    ASSERT_EQ (nameOf (juce::Component::getCurrentlyFocusedComponent()), "View settings");
    window->pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    runFor (300);
    auto* popover = dynamic_cast<bq2::widgets::Popover*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (popover, nullptr) << "the popover takes the focus when it opens";
    expectFocusStaysIn (*popover, tab, 10, "view settings");
    window->snapshot (screenshot ("keyboard_view_settings_tabbed"));
    expectFocusStaysIn (*popover, shiftTab, 10, "view settings");
    window->pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (popover->isOpen());
}

TEST_F (KeyboardOnly, theConsentQuestionIsAnsweredWithTabAndReturnAndKeepsTheFocusToItself)
{
    // A first start: the question comes five seconds after the window opens.
    window.reset();
    editor.reset();
    ApplicationSettings::getInstance()->setValue (SettingsKeys::cookieChoiceSelected, false);
    editor = std::make_unique<AudioProcessorEditor> (processor->getInstanceController());
    window = std::make_unique<qv_test::GuiTestWindow> (*editor, 1280, 780);
    window->moveMouseAway();
    ASSERT_TRUE (qv_test::waitFor ([this] { return editor->getDialogs()->isOpen(); }, 8000));
    auto* popup = dynamic_cast<CookiePopup*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (popup, nullptr) << "the question takes the focus";

    // Allow, Decline, the privacy link, and round again: never the dimmed window behind.
    expectFocusStaysIn (*popup, tab, 7, "consent");
    expectFocusStaysIn (*popup, shiftTab, 7, "consent");
    for (int i = 0; i < 3 && nameOf (juce::Component::getCurrentlyFocusedComponent()) != "Decline"; ++i)
        window->pressKey (tab);
    auto* decline = dynamic_cast<qv_gui::PopupButton*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (decline, nullptr);
    ASSERT_EQ (decline->getButtonText(), "Decline");
    EXPECT_TRUE (decline->isFocusShown()) << "the user sees which answer Return gives";
    window->snapshot (screenshot ("keyboard_consent_decline_focused"));

    window->pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    runFor (100);
    EXPECT_FALSE (editor->getDialogs()->isOpen()) << "answered and closed";
    EXPECT_TRUE (ApplicationSettings::getInstance()->getBoolValue (SettingsKeys::cookieChoiceSelected, false));
    EXPECT_FALSE (qv_util::folders::getConsentFlagFile().exists()) << "declined, not allowed";
}

TEST_F (KeyboardOnly, theFirstTabInTheWindowShowsWhereTheFocusIs)
{
    ASSERT_TRUE (window->focus (*editor));
    window->pressKey (tab);
    auto& logo = editor->getTopBarFill().getRow().brand.getLogo();
    ASSERT_TRUE (logo.hasKeyboardFocus (false)) << "the logo is the first stop";
    EXPECT_TRUE (logo.isFocusShown());
    const auto ringed = window->snapshot (screenshot ("keyboard_first_tab"));
    window->pressKey (tab);
    const auto plain = window->snapshot();
    // The ring lies just above the logo's top edge.
    const auto edge = logo.getScreenPosition() - window->getContent().getScreenPosition() + juce::Point<int> (24, -2);
    EXPECT_GT (ringed.getPixelAt (edge.x, edge.y).getBrightness(), plain.getPixelAt (edge.x, edge.y).getBrightness() + 0.2f)
        << "a light ring around the logo";
    EXPECT_FALSE (logo.isFocusShown()) << "the ring goes with the focus";
}

TEST_F (KeyboardOnly, everyStopInTheInspectorShowsThatItHasTheFocus)
{
    const auto recording = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::speak ("Well, here we are. Seven silly swans sang softly.", recording)) << "espeak-ng gave no speech";
    {
        qv_test::FileDialogAnswer answer (recording, "Open");
        menuBar->menuItemSelected (MenuBarModel::importItem, 0);
        ASSERT_TRUE (answer.wasAnswered());
    }
    dialogClosed();
    ASSERT_TRUE (qv_test::waitFor ([this] { return ! editor->getWorkspace().getTimelineModel().clips.empty(); }, 10000));

    // The Level lane opened with its key, then Tab through the window until the focus has gone
    // round the inspector once.
    ASSERT_TRUE (window->focus (*editor));
    window->pressKey (juce::KeyPress ('4', {}, '4'));
    runFor (500);
    auto& inspector = editor->getInspectorPanel();
    ASSERT_NE (inspector.currentPane(), nullptr) << "the Level pane is open";
    int stops = 0;
    bool wasInside = false;
    for (int i = 0; i < 80; ++i)
    {
        const auto before = window->snapshot();
        window->pressKey (tab);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const bool inside = focused != nullptr && inspector.isParentOf (focused);
        if (wasInside && ! inside)
            break;
        wasInside = inside;
        if (! inside)
            continue;
        ++stops;
        // The stop's picture changes where its ring is drawn: at least a ring's length of pixels.
        const auto after = window->snapshot();
        const auto r = window->getContent().getLocalArea (focused, focused->getLocalBounds());
        int changed = 0;
        for (int x = r.getX(); x < r.getRight(); ++x)
            for (int y = r.getY(); y < r.getBottom(); ++y)
                changed += std::abs (after.getPixelAt (x, y).getBrightness() - before.getPixelAt (x, y).getBrightness()) > 0.15f ? 1 : 0;
        EXPECT_GT (changed, juce::jmin (r.getWidth(), r.getHeight()) * 2) << "no ring on \"" << nameOf (focused) << "\"";
        if (dynamic_cast<juce::Viewport*> (focused) != nullptr)
            window->snapshot (screenshot ("keyboard_inspector_list_focused"));
    }
    EXPECT_GE (stops, 5) << "the pane's title, switch, close, list and sliders";
}
