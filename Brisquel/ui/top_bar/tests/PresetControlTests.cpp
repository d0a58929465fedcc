/*
 * Tests the preset button, its step keys and its popover menu, some through a real window with
 * clicks and key presses, others on a bare PresetMenu. A test pushes in a PresetMenuState and
 * reads back texts, sizes, focus or the paths passed to the callbacks. The callbacks here only
 * record or refill the menu; no preset file is loaded or written. Pixel sums in the expectations
 * depend on the menu's row, heading and margin sizes, so a change to those sizes has to be
 * followed here.
 */
#include "TopBarStage.h"

#include <Brisquel/ui/top_bar/PresetControl.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>

using namespace bq2::top_bar;
using top_bar_test::Stage;

namespace
{
// Makes entries whose paths serve only as unique keys. Without a folder the path has a double
// slash, as in /p//Voice.QV, which does no harm because no file is touched.
PresetMenuState presetsNamed (std::initializer_list<const char*> names, const juce::String& folder = {})
{
    PresetMenuState state;
    for (auto* name : names)
        state.items.push_back ({ "/p/" + folder + "/" + name + ".QV", name, folder, false });
    return state;
}
} // namespace

TEST (PresetControl, buttonNamesTheCurrentPresetWithItsEditMark)
{
    PresetControl control;
    auto& button = control.getButton();
    EXPECT_EQ (button.getText(), "Default");
    EXPECT_EQ (button.getTitle(), "Preset: Default");
    EXPECT_EQ (button.getHelpText(), "With the button focused, the keys , and . step through the presets.");

    int widthChanges = 0;
    control.onPreferredWidthChanged = [&] { ++widthChanges; };
    auto state = presetsNamed ({ "Voice" });
    state.currentName = "Voice";
    // The edit mark belongs to the visible text alone; the accessible title checked below stays
    // without the asterisk.
    state.edited = true;
    control.setPresets (state);
    EXPECT_EQ (button.getText(), "Voice *");
    EXPECT_EQ (button.getTitle(), "Preset: Voice");
    // Going from Default to the edited Voice changes the button's width, and one push of state
    // must report that once.
    EXPECT_EQ (widthChanges, 1);

    control.setPresets (state);
    EXPECT_EQ (widthChanges, 1) << "an equal state changes nothing";

    // Ten repeats make 100 characters, far more than fits, so the width stops at its cap of 260.
    state.currentName = juce::String::repeatedString ("Long name ", 10);
    control.setPresets (state);
    EXPECT_EQ (control.getPreferredWidth (false), 260);
    state.currentName = "Voice";
    control.setPresets (state);
    EXPECT_LT (control.getPreferredWidth (true), control.getPreferredWidth (false)) << "compact drops the label";
}

TEST (PresetControl, stepKeysLoadTheNextPresetOnlyWhileEnabled)
{
    Stage stage (400, 300);
    PresetControl control;
    stage.place (control, { 10, 10, 200, 64 });
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());

    auto state = presetsNamed ({ "A", "B", "C" });
    // B is current, so comma leads to A and full stop to C. The callback only records the path and
    // never pushes a new current key, so the second key steps from B again, not from A.
    state.currentKey = state.items[1].path;
    control.setPresets (state);
    juce::StringArray chosen;
    control.onPresetChosen = [&] (const juce::String& path) { chosen.add (path); };

    ASSERT_TRUE (window.focus (control.getButton()));
    EXPECT_TRUE (window.pressKey (juce::KeyPress (',', {}, ',')));
    EXPECT_TRUE (window.pressKey (juce::KeyPress ('.', {}, '.')));
    // With Ctrl held the key is not a step key: it stays unhandled and adds nothing to the chosen
    // paths.
    EXPECT_FALSE (window.pressKey (juce::KeyPress ('.', juce::ModifierKeys::ctrlModifier, '.')));
    EXPECT_EQ (chosen, (juce::StringArray { state.items[0].path, state.items[2].path }));

    control.setEnabled (false);
    EXPECT_FALSE (control.stepPreset (+1));
    control.openMenu();
    EXPECT_FALSE (control.getPopover().isOpen());
    // Enabled again first, so that the refusal below comes from the empty list and not from the
    // disabled state.
    control.setEnabled (true);
    control.setPresets ({});
    EXPECT_FALSE (control.stepPreset (+1)) << "no presets, nothing to step to";
}

TEST (PresetControl, menuListsGroupsAndChoosingARowClosesThePopover)
{
    Stage stage (600, 500);
    PresetControl control;
    stage.place (control, { 300, 10, 200, 64 });
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());

    auto state = presetsNamed ({ "Voice", "Calm" });
    auto talk = presetsNamed ({ "Interview" }, "Talk");
    state.items.push_back (talk.items[0]);
    state.currentKey = state.items[0].path;
    int openings = 0;
    // The menu is filled at this point, just before it shows; the test pushes no presets earlier,
    // so the rows found later prove that the callback ran in time.
    control.onMenuOpening = [&] {
        ++openings;
        control.setPresets (state);
    };
    juce::String chosen;
    control.onPresetChosen = [&] (const juce::String& path) { chosen = path; };

    window.click (control.getButton());
    stage.settle();
    ASSERT_TRUE (control.getPopover().isOpen());
    EXPECT_EQ (openings, 1);
    EXPECT_TRUE (control.getButton().isSelected());

    auto& menu = control.getMenu();
    ASSERT_EQ (menu.getRows().size(), 3);
    // Rows are sorted by name within their group: Voice and Calm go in, Calm and Voice come out.
    // The selection follows the key, so it lands on row 1 although Voice is item 0.
    EXPECT_EQ (menu.getRows()[0]->getLabel(), "Calm");
    EXPECT_TRUE (menu.getRows()[1]->isSelected());
    // Two rows of 30 px, Calm and Voice, come first, then the 25 px Talk heading.
    EXPECT_EQ (menu.getRows()[2]->getY(), 60 + 25) << "the folder heading sits before its rows";
    // Three rows and one heading: 3 x 30 + 25 - 2 = 113 px of list.
    EXPECT_EQ (menu.getHeight(), 28 + 71 + 113 + 2);
    // The popover's bounds include a shadow margin; without it, its right edge lines up with the
    // button's, both measured in stage coordinates.
    EXPECT_EQ (control.getPopover().getRight() - bq2::widgets::Overlay::shadowMargin, control.getButton().getScreenX() - stage.getScreenX() + control.getButton().getWidth());

    window.click (*menu.getRows()[2]);
    // Sorting swaps only the first two entries, so row 2 and item 2 are both Interview.
    EXPECT_EQ (chosen, state.items[2].path);
    EXPECT_FALSE (control.getPopover().isOpen());
    EXPECT_FALSE (control.getButton().isSelected());
}

TEST (PresetControl, menuHeightsFollowTheModeMessageAndSpace)
{
    PresetMenu menu;
    menu.setMaxHeight (480);
    // This is the fixed part alone, 28 + 71 = 99, with no list below it.
    EXPECT_EQ (menu.getHeight(), 99) << "no presets";
    menu.enterSaveMode();
    EXPECT_EQ (menu.getHeight(), 105);
    // A slash is not accepted in a name. The error line adds 20 px, 105 to 125, and leaving save
    // mode takes both the field and the message away again.
    menu.getNameField().setText ("a/b");
    menu.validateName();
    EXPECT_EQ (menu.getHeight(), 125);
    EXPECT_TRUE (menu.isMessageError());
    EXPECT_FALSE (menu.getSaveButton().isEnabled());
    menu.leaveSaveMode();
    EXPECT_EQ (menu.getHeight(), 99);

    // Many presets in little space: a scroll bar, narrower rows, but at least the fixed part and one row.
    std::vector<const char*> names;
    static const char* const many[] = { "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l" };
    auto state = presetsNamed ({});
    for (auto* n : many)
        state.items.push_back ({ juce::String ("/p/") + n + ".QV", n, {}, false });
    menu.setPresets (state);
    menu.setMaxHeight (50);
    // The limit of 50 is below the minimum, so the minimum wins: the fixed 99 plus 30 for one row.
    EXPECT_EQ (menu.getHeight(), 129);
    EXPECT_EQ (menu.getList().getWidth(), 236);
    EXPECT_EQ (menu.getRows()[0]->getWidth(), 236);
    // With ample space all twelve rows fit, the scroll bar goes and the list regains its 8 px, 236
    // to 244.
    menu.setMaxHeight (2000);
    EXPECT_EQ (menu.getList().getWidth(), 244);
}

TEST (PresetControl, saveModeChecksTheNameAndPassesTheReplacedPath)
{
    PresetMenu menu;
    auto state = presetsNamed ({ "Voice" });
    juce::StringArray saves;
    // Joins both arguments with a bar so one string shows the pair; nothing after the bar means
    // that no preset is replaced.
    menu.onSavePreset = [&] (const juce::String& name, const juce::String& path) { saves.add (name + "|" + path); };

    struct Case
    {
        const char* currentName;
        const char* fieldAfterEntering;
    };
    // Save mode offers the current name only if it could be saved: one with a slash, or the
    // default name in any letter case tried here, leaves the field empty.
    const Case cases[] = { { "Talk/Interview", "" }, { "DEFAULT", "" }, { "Voice", "Voice" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.currentName);
        state.currentName = c.currentName;
        menu.setPresets (state);
        menu.enterSaveMode();
        EXPECT_EQ (menu.getNameField().getText(), c.fieldAfterEntering);
        menu.leaveSaveMode();
    }

    menu.enterSaveMode();
    // Blanks alone count as no name: there is no message, yet saving is refused.
    menu.getNameField().setText ("   ");
    menu.validateName();
    EXPECT_EQ (menu.getMessage(), "");
    EXPECT_FALSE (menu.commitSave());

    // Surrounding blanks are trimmed and letter case is ignored in the match, so this finds Voice.
    // The save passes the name as typed, voice, with the existing preset's path.
    menu.getNameField().setText ("  voice ");
    menu.validateName();
    EXPECT_EQ (menu.getMessage(), "Replaces the preset with this name");
    EXPECT_FALSE (menu.isMessageError());
    EXPECT_TRUE (menu.commitSave());
    // The first save did not end save mode, so a second one works without entering it again. No
    // preset is called Fresh, hence the empty path.
    menu.getNameField().setText ("Fresh");
    EXPECT_TRUE (menu.commitSave());
    EXPECT_EQ (saves, (juce::StringArray { "voice|" + state.items[0].path, "Fresh|" }));

    menu.leaveSaveMode();
    EXPECT_FALSE (menu.commitSave()) << "nothing is saved outside save mode";
}

TEST (PresetControl, arrowKeysWalkTheFocusChainAndScrollToTheRow)
{
    Stage stage (600, 500);
    PresetControl control;
    stage.place (control, { 300, 10, 200, 64 });
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());

    PresetMenuState state;
    for (int i = 0; i < 20; ++i)
        state.items.push_back ({ "/p/" + juce::String (i) + ".QV", "Preset " + juce::String (i), {}, false });
    control.onMenuOpening = [&] { control.setPresets (state); };
    control.openMenu();
    stage.settle();
    auto& menu = control.getMenu();
    ASSERT_TRUE (control.getPopover().isOpen());

    // Starts the walk with nothing focused, so the first Down has to pick the head of the chain,
    // the save row.
    juce::Component::unfocusAllComponents();
    EXPECT_TRUE (menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (menu.getSaveAsRow().hasKeyboardFocus (true));
    EXPECT_TRUE (menu.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (menu.getSaveAsRow().hasKeyboardFocus (true)) << "Up at the top stays there";
    // Left is not used by the menu and must be reported as unhandled.
    EXPECT_FALSE (menu.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));

    // Enough presses to get from the save row past the fixed rows to the first preset, then 19
    // more to the twentieth.
    for (int i = 0; i < 3 + 19; ++i)
        menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    auto* last = menu.getRows().getLast();
    EXPECT_TRUE (last->hasKeyboardFocus (true));
    const auto& area = menu.getScrollArea();
    // The view scrolls just far enough: the last row's bottom edge meets the bottom of the visible
    // area.
    EXPECT_EQ (area.getViewPositionY(), last->getBottom() - area.getViewHeight());
    menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_TRUE (last->hasKeyboardFocus (true)) << "past the end stays on the last row";

    // In save mode the chain starts at the name field, and Down leaves it for the next row.
    menu.enterSaveMode();
    ASSERT_TRUE (menu.getNameField().getEditor().hasKeyboardFocus (false));
    // Sent through the window rather than to the menu directly, so the key first reaches the
    // focused text editor as it would in use.
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (menu.getRestoreDefaultRow().hasKeyboardFocus (true));
}
