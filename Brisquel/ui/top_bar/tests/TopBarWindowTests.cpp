/*
 * Runs the real top bar on a stage and checks how it gives up space and which control sits in
 * which slot. stateFor() builds a filled state, setState() on the row hands it to the controls,
 * and TopBarFill connects that row to the TopBar, whose layout level decides which controls go
 * compact. The last two tests take the same path and also write pictures.
 */
#include "TopBarStage.h"

#include <Brisquel/ui/top_bar/TopBarFill.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>

using namespace bq2::top_bar;
using bq2::editor::TopBar;
using bq2::editor::TopBarFill;
using bq_ui::HostMode;
using top_bar_test::Stage;

namespace
{
// hostTransport goes into both the state and its transport part, so the two agree. The preset is
// marked as edited, which gives the star in "Interview *".
TopBarState stateFor (HostMode mode, bool hostTransport = true)
{
    TopBarState s;
    s.hostMode = mode;
    s.hostTransportAvailable = hostTransport;
    s.versionText = "2.0.15";
    s.transport = makeTransportState ({ mode, hostTransport, true, false, false, 83.27 });
    s.presets.items = { { "/p/Voice.QV", "Voice", {}, false }, { "/p/Talk/Interview.QV", "Interview", "Talk", false } };
    s.presets.currentName = "Interview";
    s.presets.currentKey = "/p/Talk/Interview.QV";
    s.presets.edited = true;
    s.undoButtons = makeUndoButtonsState ({ true, false, "Change Amount", {}, false });
    s.editingMode = ClipBased;
    return s;
}

/** The editor's top strip: a top bar 64 px high across the window. */
struct Editor
{
    explicit Editor (int width) : stage (width, 64)
    {
        stage.place (topBar, { 0, 0, width, 64 });
        fill = std::make_unique<TopBarFill> (topBar);
    }
    void setWidth (int width)
    {
        stage.setSize (width, 64);
        topBar.setSize (width, 64);
    }
    ControlRow& row() { return fill->getRow(); }

    // The order matters: members are destroyed from the last up, so the fill goes while the bar it
    // was built on still exists.
    Stage stage;
    TopBar topBar;
    std::unique_ptr<TopBarFill> fill;
};

juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_ui_top_bar_window_tests").getChildFile (name + ".png");
}
} // namespace

TEST (TopBarWindow, levelsHoldAtATableOfWidthsAndAreAppliedToTheControls)
{
    Editor editor (1600);
    editor.row().setState (stateFor (HostMode::ara));
    qv_test::GuiTestWindow window (editor.stage, 1600, 64);

    juce::Array<int> hookLevels;
    // The hook already on the bar is copied first and called from the new one; replacing it alone
    // would record the levels but no longer pass the layout on.
    auto applied = editor.topBar.onLayoutChanged;
    editor.topBar.onLayoutChanged = [&] (const bq_ui::TopBarLayout& layout) {
        hookLevels.add (layout.level);
        applied (layout);
    };

    const auto& group = editor.fill->getTransportGroup();
    const auto& slot = [&] (int i) { return editor.topBar.getSlotSpec (i); };
    // The narrowest width that fits everything in full for the ara state: the full widths of slots
    // 0, 1, 2, 5, 6 and 7 plus a fixed 30 + 6 x 8 + 4 + 8 + 6 = 96 px. The slot specs are read
    // before any resizing, so the table below stays fixed.
    const int level0 = 30 + (slot (0).fullWidth + 8) + (slot (1).fullWidth + 8) + (4 + slot (2).fullWidth + 8)
                       + (8 + slot (5).fullWidth + 8) + (slot (6).fullWidth + 8) + (6 + slot (7).fullWidth + 8);
    // What each slot frees by going compact. With the 66 px asserted for the time, level 1 holds
    // from level0 - 1 down to level0 - 66, and one pixel less takes the next step.
    const int timeSaved = slot (1).fullWidth - slot (1).compactWidth;
    const int presetSaved = slot (6).fullWidth - slot (6).compactWidth;
    const int modeSaved = slot (5).fullWidth - slot (5).compactWidth;
    ASSERT_EQ (timeSaved, 58 + 8);
    // A saving of 0 would put two rows with different levels at the same width, so the table needs
    // both to be above 0.
    ASSERT_GT (presetSaved, 0);
    ASSERT_GT (modeSaved, 0);

    struct Case
    {
        int width, level;
    };
    // Levels 1, 3 and 4 are each tried at their widest and narrowest width; level 2 is not
    // expected for this state. The closing 1600 checks that the bar opens up again after level 5.
    const Case cases[] = { { 1600, 0 },
                           { level0, 0 },
                           { level0 - 1, 1 },
                           { level0 - timeSaved, 1 },
                           { level0 - timeSaved - 1, 3 },
                           { level0 - timeSaved - presetSaved, 3 },
                           { level0 - timeSaved - presetSaved - 1, 4 },
                           { level0 - timeSaved - presetSaved - modeSaved, 4 },
                           { level0 - timeSaved - presetSaved - modeSaved - 1, 5 },
                           { 1600, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        editor.setWidth (c.width);
        const auto& layout = editor.topBar.getLayout();
        EXPECT_EQ (layout.level, c.level);
        EXPECT_EQ (editor.row().timecode.compact, c.level >= 1);
        EXPECT_EQ (editor.row().presetControl.compact, c.level >= 3);
        EXPECT_EQ (editor.row().editingSelect.compact, c.level >= 4);
        EXPECT_EQ (group.getWidth(), c.level >= 1 ? group.getPreferredWidth (false) : group.getPreferredWidth (true));
        // Up to level 4 the row ends 16 px before the edge, at 1584 for a width of 1600. Level 5
        // comes when the savings above are used up, so the position is not checked there.
        if (c.level < 5)
            EXPECT_EQ (editor.row().exportControl.getRight(), c.width - 16);
    }
    // Ten rows give five entries: the bar starts at level 0, so the first two rows add nothing,
    // and neither does a second width within a level.
    EXPECT_EQ (hookLevels, (juce::Array<int> { 1, 3, 4, 5, 0 })) << "the hook runs only when the level changes";
    EXPECT_EQ (editor.row().presetControl.getButton().getText(), "Interview *");

    // The 0 expected here is the level left by the last row, 1600, so that row has to stay last.
    editor.setWidth (0);
    EXPECT_EQ (editor.topBar.getLayout().level, 0) << "a width of 0 leaves every slot where it was";
}

TEST (TopBarWindow, modeSelectorSlotFollowsTheModeAndHiddenControlsLeaveAtOnce)
{
    Editor editor (1400);
    qv_test::GuiTestWindow window (editor.stage, 1400, 64);

    editor.row().setState (stateFor (HostMode::ara));
    EXPECT_EQ (editor.topBar.getSlot (5), &editor.row().editingSelect);
    editor.row().setState (stateFor (HostMode::transfer));
    EXPECT_EQ (editor.topBar.getSlot (5), &editor.row().transferSelect);
    EXPECT_EQ (editor.row().editingSelect.getParentComponent(), nullptr) << "the previous selector leaves the bar";
    EXPECT_FALSE (editor.row().transport.isVisible());
    EXPECT_EQ (editor.fill->getTransportGroup().getPreferredWidth (true), 32) << "only the bypass is left of the group";

    editor.row().setState (stateFor (HostMode::standalone));
    const int exportRight = editor.row().exportControl.getRight();
    const auto presetBefore = editor.row().presetControl.getX();
    // Nothing runs the message loop between hiding and checking, so the new positions have to be
    // set within this call.
    editor.row().exportControl.setVisible (false);
    EXPECT_EQ (editor.row().presetControl.getRight(), exportRight) << "the right group closes up at once";
    EXPECT_NE (editor.row().presetControl.getX(), presetBefore);
    editor.row().exportControl.setVisible (true);

    // A width change of a control travels row -> fill -> top bar.
    auto state = stateFor (HostMode::standalone);
    state.presets.currentName = "A much longer preset name";
    editor.row().setState (state);
    // Both the width stored for the slot and the control's actual width have to follow the longer
    // name.
    EXPECT_EQ (editor.topBar.getSlotSpec (6).fullWidth, editor.row().presetControl.getPreferredWidth (false));
    EXPECT_EQ (editor.row().presetControl.getWidth(), editor.row().presetControl.getPreferredWidth (false));
}

TEST (TopBarWindow, fillEmptiesItsSlotsSoTheBarOutlivesIt)
{
    Editor editor (1280);
    editor.row().setState (stateFor (HostMode::standalone));
    // The slots point at controls that belong to the fill's row, so a pointer left in the bar
    // would dangle from here on.
    editor.fill.reset();
    for (int i = 0; i < bq_ui::topBarSlotCount; ++i)
        EXPECT_EQ (editor.topBar.getSlot (i), nullptr);
    EXPECT_EQ (editor.topBar.getNumChildComponents(), 0);

    editor.fill = std::make_unique<TopBarFill> (editor.topBar);
    EXPECT_EQ (editor.topBar.getSlot (0), &editor.fill->getRow().brand);
}

TEST (TopBarWindow, screenshotsOfEachModeAndSeveralWidths)
{
    struct Shot
    {
        const char* name;
        HostMode mode;
        bool hostTransport;
        int width;
    };
    const Shot shots[] = {
        { "standalone-1280", HostMode::standalone, true, 1280 }, // everything full
        { "standalone-760", HostMode::standalone, true, 760 },   // the time read-out goes
        { "standalone-700", HostMode::standalone, true, 700 },   // the preset button drops its label
        { "standalone-600", HostMode::standalone, true, 600 },   // nothing left to compact: overflow
        { "ara-1280", HostMode::ara, true, 1280 },
        { "ara-no-host-transport-1280", HostMode::ara, false, 1280 },
        { "ara-780", HostMode::ara, true, 780 },
        { "transfer-1280", HostMode::transfer, true, 1280 },
        { "transfer-recording-700", HostMode::transfer, true, 700 },
        { "audiosuite-1280", HostMode::audioSuite, false, 1280 },
    };
    for (const auto& shot : shots)
    {
        SCOPED_TRACE (shot.name);
        Editor editor (shot.width);
        auto state = stateFor (shot.mode, shot.hostTransport);
        // Only the shot with "recording" in its name turns the flag on, so renaming a shot can
        // change its picture.
        state.recording = juce::String (shot.name).contains ("recording");
        editor.row().setState (state);
        qv_test::GuiTestWindow window (editor.stage, shot.width, 64);
        const auto file = screenshot (shot.name);
        const auto image = window.snapshot (file);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (image.getWidth(), shot.width);
    }
}

TEST (TopBarWindow, screenshotsOfThePresetMenu)
{
    Stage stage (1280, 420);
    TopBar topBar;
    stage.place (topBar, { 0, 0, 1280, 64 });
    TopBarFill fill (topBar);
    auto state = stateFor (HostMode::standalone);
    state.presets.items = { { "/p/Voice.QV", "Voice", {}, false },
                            { "/p/Podcast 2.QV", "Podcast 2", {}, false },
                            { "/p/Podcast 10.QV", "Podcast 10", {}, false },
                            { "/p/Talk/Interview.QV", "Interview", "Talk", false },
                            { "/p/Talk/Panel.QV", "Panel", "Talk", false },
                            { "/p/Music/Vocals/Lead.QV", "Lead", "Music/Vocals", false } };
    fill.getRow().setState (state);
    qv_test::GuiTestWindow window (stage, 1280, 420);

    auto& control = fill.getRow().presetControl;
    window.click (control.getButton());
    stage.settle();
    ASSERT_TRUE (control.getPopover().isOpen());
    window.snapshot (screenshot ("preset-menu"));

    control.getMenu().enterSaveMode();
    control.getMenu().getNameField().setText ("Talk: calm");
    control.getMenu().validateName();
    stage.settle();
    EXPECT_TRUE (control.getMenu().isMessageError());
    window.snapshot (screenshot ("preset-menu-save-error"));

    // Differs from the listed Voice only in case, to picture how the menu treats such a name.
    control.getMenu().getNameField().setText ("voice");
    control.getMenu().validateName();
    stage.settle();
    window.snapshot (screenshot ("preset-menu-save-replaces"));
}
