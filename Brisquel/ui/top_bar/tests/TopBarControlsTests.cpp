/*
 * Exercises the top bar's controls singly and then joined in ControlRow. State goes in through
 * setters and is read back as bounds, titles, tooltips and widths; user actions come out as
 * callbacks, which the tests count or write to a log that also shows their order. Where a click
 * has to travel through a window, the control is placed on a Stage inside a GuiTestWindow;
 * elsewhere it is called directly. Popup menus and triggered clicks work through messages, so
 * those tests run the message loop before they look at the result.
 */
#include "TopBarStage.h"

#include <Brisquel/ui/top_bar/ControlRow.h>
#include <Brisquel/ui/top_bar/ExternalLinks.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>

using namespace bq2::top_bar;
using bq_ui::HostMode;
using top_bar_test::Stage;

namespace
{
// Builds a state whose parts agree: the three arguments go into the state itself and into the
// transport state derived from them. Changing a flag on the result afterwards would leave
// s.transport at the old value.
TopBarState stateFor (HostMode mode, bool hostTransport = true, bool hasAnalysable = true)
{
    TopBarState s;
    s.hostMode = mode;
    s.hostTransportAvailable = hostTransport;
    s.hasAnalysable = hasAnalysable;
    s.transport = makeTransportState ({ mode, hostTransport, hasAnalysable, false, false, 0.0 });
    return s;
}
} // namespace

// A click reports to onBypassChanged first and to onStateChanged second. setBypassed reports to
// onStateChanged alone, and not at all when the value is unchanged; if it called onBypassChanged
// too, a state pushed in from outside would be sent back as if the user had clicked.
TEST (TopBarControls, bypassClickCallsBothCallbacksButAPushedStateOnlyTheWorkspaces)
{
    Stage stage (200, 80);
    Bypass bypass;
    stage.place (bypass, { 10, 10, 40, 64 });
    // Declared last so that it is destroyed first, while the stage it shows still exists.
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());

    juce::String log;
    bypass.onBypassChanged = [&] (bool on) { log << "model:" << (int) on << " "; };
    bypass.onStateChanged = [&] (bool on) { log << "view:" << (int) on << " "; };

    window.click (bypass.getButton());
    EXPECT_EQ (log, "model:1 view:1 ");
    EXPECT_TRUE (bypass.isBypassed());

    log.clear();
    bypass.setBypassed (true); // already on
    EXPECT_EQ (log, "");
    bypass.setBypassed (false);
    EXPECT_EQ (log, "view:0 ");
    // The 32 px button is centred in the 40 by 64 control: (40 - 32) / 2 = 4 and (64 - 32) / 2 =
    // 16.
    EXPECT_EQ (bypass.getButton().getBounds(), juce::Rectangle<int> (4, 16, 32, 32));
}

TEST (TopBarControls, transportShowsItsButtonsAndMeasuresThem)
{
    Transport transport;
    EXPECT_EQ (transport.getPreferredWidth (false), 0) << "the default state shows nothing";

    struct Case
    {
        bool back, play, loop;
        int width;
    };
    // Back and loop take 32 px, play takes 34, with 3 px between shown neighbours: 32 + 3 + 34 + 3
    // + 32 = 104, and 34 + 3 + 32 = 69 without back. A hidden button leaves no gap behind.
    const Case cases[] = { { true, true, true, 104 }, { false, true, true, 69 }, { false, true, false, 34 },
                           { true, false, false, 32 }, { false, false, false, 0 } };
    int notifications = 0;
    transport.onPreferredWidthChanged = [&] { ++notifications; };
    transport.setSize (200, 64);
    for (const auto& c : cases)
    {
        TransportState t;
        t.backToStartShown = c.back;
        t.playShown = c.play;
        t.loopShown = c.loop;
        t.enabled = true;
        transport.setState (t);
        EXPECT_EQ (transport.getPreferredWidth (false), c.width);
        EXPECT_EQ (transport.getPreferredWidth (true), c.width);
        EXPECT_EQ (transport.getPlayButton().isVisible(), c.play);
    }
    // Starting from 0, the width differs from the previous one in each of the five cases, so each
    // setState has to notify once.
    EXPECT_EQ (notifications, 5);

    // Narrower than its buttons: full-size squares, overhanging evenly on what is left.
    TransportState all;
    all.backToStartShown = all.playShown = all.loopShown = true;
    all.playing = true;
    all.playTooltipTextId = bq2::text::TextId::pauseTooltip;
    all.playLabelTextId = bq2::text::TextId::pause;
    transport.setState (all);
    transport.setSize (50, 64);
    EXPECT_EQ (transport.getBackToStartButton().getBounds(), juce::Rectangle<int> (0, 16, 32, 32));
    // Back and its gap use up 35 px, which leaves 15 of the 50 for play. Centring 34 px in 15
    // gives (15 - 34) / 2 = -9.5, cut to -9, hence x = 26.
    EXPECT_EQ (transport.getPlayButton().getBounds(), juce::Rectangle<int> (35 - 9, 15, 34, 34));
    EXPECT_EQ (transport.getPlayButton().getTitle(), "Pause");
    EXPECT_EQ (transport.getPlayButton().getTooltip(), "Pause (Space)");
    EXPECT_FALSE (transport.getPlayButton().isEnabled()) << "enabled follows the state";
}

// A click on loop calls onLoop and leaves the button unselected. The selection comes with the next
// pushed TransportState, so the owner has to answer the click with a new state before the button
// shows the loop as on.
TEST (TopBarControls, transportClicksReachTheirCallbacksAndLoopDoesNotToggleItself)
{
    Stage stage (200, 80);
    Transport transport;
    stage.place (transport, { 0, 0, 120, 64 });
    TransportState t = makeTransportState ({ HostMode::standalone, true, true, false, false, 0.0 });
    transport.setState (t);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());

    juce::String log;
    transport.onBackToStart = [&] { log << "back "; };
    transport.onPlay = [&] { log << "play "; };
    transport.onLoop = [&] { log << "loop "; };
    window.click (transport.getBackToStartButton());
    window.click (transport.getPlayButton());
    window.click (transport.getLoopButton());
    EXPECT_EQ (log, "back play loop ");
    EXPECT_FALSE (transport.getLoopButton().isSelected());
    EXPECT_EQ (transport.getBackToStartButton().getTooltip(), "Back to start (Enter)");
    EXPECT_EQ (transport.getLoopButton().getTooltip(), "Loop (Ctrl+L)");

    t = makeTransportState ({ HostMode::ara, true, true, false, true, 0.0 });
    transport.setState (t);
    EXPECT_TRUE (transport.getLoopButton().isSelected());
    EXPECT_EQ (transport.getLoopButton().getTooltip(), "Loop: switch the host's loop on or off") << "no standalone key in a host";
}

// Compact takes away the width and the painting but not the accessible text, so a screen reader
// can still read the time when the row has no room for it.
TEST (TopBarControls, compactTimecodeMeasuresZeroPaintsNothingButStillAnswersItsText)
{
    Timecode timecode;
    timecode.setSize (58, 64);
    timecode.setText ("1:05.43");
    EXPECT_EQ (timecode.getPreferredWidth (false), 58);
    EXPECT_EQ (timecode.getPreferredWidth (true), 0);

    // Paints into an image that starts fully transparent and counts the pixels with some alpha, so
    // a count of 0 means that nothing visible was drawn. This works without a window.
    const auto painted = [&] {
        juce::Image image (juce::Image::ARGB, 58, 64, true);
        juce::Graphics g (image);
        timecode.paintEntireComponent (g, false);
        int lit = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 58; ++x)
                lit += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return lit;
    };
    EXPECT_GT (painted(), 0);
    // The field is set before compactChanged is called, so that the hook finds the new value.
    timecode.compact = true;
    timecode.compactChanged();
    EXPECT_EQ (painted(), 0);

    const auto handler = timecode.createAccessibilityHandler();
    // An ASSERT, like the one on the value interface, because the lines after it dereference the
    // pointer.
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::staticText);
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "1:05.43");
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());
}

TEST (TopBarControls, utilityButtonsShowUndoStateAndTheSettingsKeyOnlyStandalone)
{
    UtilityButtons buttons;
    EXPECT_FALSE (buttons.getUndoButton().isEnabled());
    EXPECT_EQ (buttons.getUndoButton().getTooltip(), "Undo (Ctrl+Z)");
    EXPECT_EQ (buttons.getRedoButton().getTitle(), "Redo");

    // The name of the undoable step goes behind the word Undo in the button's title. Before this
    // state is pushed, the button is disabled and its title is not tied to a step.
    UndoButtonsState s = makeUndoButtonsState ({ true, false, "Change Amount", {}, false });
    buttons.setUndoRedo (s);
    EXPECT_TRUE (buttons.getUndoButton().isEnabled());
    EXPECT_EQ (buttons.getUndoButton().getTitle(), "Undo Change Amount");

    buttons.setMode (HostMode::standalone);
    EXPECT_EQ (buttons.getSettingsButton().getTooltip(), "Settings (Ctrl+,)");
    buttons.setMode (HostMode::ara);
    EXPECT_EQ (buttons.getSettingsButton().getTooltip(), "Settings");
    buttons.setSettingsOpen (true);
    EXPECT_TRUE (buttons.getSettingsButton().isSelected());

    buttons.setSize (100, 64);
    // 4 px are left for the redo button: it keeps its size and overhangs by 14 px on each side.
    EXPECT_EQ (buttons.getRedoButton().getBounds(), juce::Rectangle<int> (82, 16, 32, 32));
}

// The age of the dismissal has to be an unsigned 32-bit difference, which stays right when the
// millisecond counter wraps to 0: 40 - 0xfffffff0 gives 40 + 16 = 56. Comparing the two times
// directly would take the later one for the earlier. The cases put the limit somewhere between 100
// ms, still within, and 300 ms, no longer within.
TEST (MenuControls, dismissalWindowSurvivesTheCounterWrap)
{
    const std::tuple<juce::uint32, juce::uint32, bool> cases[] = {
        { 1000, 900, true },  { 1000, 700, false }, { 1000, 1000, true },
        { 40, 0xfffffff0u, true },   // 56 ms ago, across the wrap
        { 100, 0xffffff00u, false }, // 356 ms ago, across the wrap
        { 10, 0xffffffffu, true },   // 11 ms ago
    };
    for (auto [now, dismissed, within] : cases)
        EXPECT_EQ (isWithinDismissalWindow (now, dismissed), within) << now << " " << dismissed;
}

// Pressing the button while its menu is open dismisses the menu and then reaches the control as a
// new press. If that press opened the menu again, the button could not be used to close it, so
// showMenu does nothing for dismissalWindowMs after a dismissal.
TEST (MenuControls, aPressThatDismissedTheMenuDoesNotReopenIt)
{
    Stage stage (300, 80);
    EditingSelect editing;
    stage.place (editing, { 10, 0, 160, 64 });
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    // Opening a menu and reporting its dismissal need the message loop; a check without a pump
    // before it could still see the earlier state.
    const auto pump = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };

    editing.showMenu();
    pump (30);
    // dismissAllActiveMenus returns whether a menu was open, so it is both the probe and the
    // dismissal that starts the waiting time.
    ASSERT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu opened";
    pump (30);

    editing.showMenu(); // the press that closed it
    pump (30);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    pump ((int) MenuControl::dismissalWindowMs + 50);
    editing.showMenu();
    pump (30);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a later press opens it again";
    pump (30);

    editing.setEnabled (false);
    // The probe above dismissed a menu once more, so the waiting time has to run out again.
    // Otherwise the refusal below could come from that and not from setEnabled.
    pump ((int) MenuControl::dismissalWindowMs + 50);
    editing.showMenu();
    pump (30);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a disabled control opens nothing";
}

// The two entry points count differently: chooseItem takes a row from 0, handleMenuResult takes
// the menu's result from 1, with 0 for a dismissed menu. Result 2 is thus row 1, Clip-based. The
// row is checked at the moment of choice, because the state may have changed while the menu was
// open.
TEST (MenuControls, chosenRowsAreCheckedAgainAndTheSameEditingModeIsNoChange)
{
    EditingSelect editing;
    int chosen = 0, widthChanges = 0;
    editing.onEditingModeChosen = [&] (EditingMode) { ++chosen; };
    editing.onPreferredWidthChanged = [&] { ++widthChanges; };

    editing.chooseItem (0); // Track-based, already current
    EXPECT_EQ (chosen, 0);
    EXPECT_EQ (widthChanges, 0);
    editing.handleMenuResult (2);
    EXPECT_EQ (chosen, 1);
    EXPECT_EQ (editing.getEditingMode(), ClipBased);
    EXPECT_EQ (editing.getButton().getText(), "Clip-based");
    EXPECT_EQ (editing.getButton().getTitle(), "Editing mode: Clip-based");
    editing.handleMenuResult (7); // a row that no longer exists
    editing.handleMenuResult (0); // dismissed
    EXPECT_EQ (chosen, 1);

    const auto rows = editing.getMenuItems();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_FALSE (rows[0].ticked);
    EXPECT_TRUE (rows[1].ticked);

    // Unlike chooseItem, setEditingMode does not call onEditingModeChosen, so an owner can push a
    // mode without hearing it back as a choice.
    editing.setEditingMode (TrackBased);
    EXPECT_EQ (chosen, 1) << "a mode pushed in is not a choice";
    editing.compact = true;
    editing.compactChanged();
    EXPECT_EQ (editing.getButton().getText(), "Track");
    EXPECT_THAT (editing.getButton().getTooltip().toStdString(), ::testing::StartsWith ("Editing mode: Track-based. Clip-based:"));
    EXPECT_LT (editing.getPreferredWidth (true), editing.getPreferredWidth (false));

    ExportControl exportControl;
    int exports = 0;
    exportControl.onExport = [&] (bq_ui::ExportAction) { ++exports; };
    // The row exists but is disabled, so the index is valid and the refusal has to come from its
    // availability. The same call goes through once setNoiseExportAvailable (true) has run.
    exportControl.chooseItem (2); // isolated noise, not available
    EXPECT_EQ (exports, 0);
    exportControl.setNoiseExportAvailable (true);
    exportControl.chooseItem (2);
    EXPECT_EQ (exports, 1);
    exportControl.setEnabled (false);
    exportControl.chooseItem (0);
    EXPECT_EQ (exports, 1) << "a disabled control chooses nothing";
}

// Choosing Record calls onTransferAction and changes nothing in the control itself. The button
// text and the first row follow setRecording, which reports real changes: two pushes of true give
// one entry. The control therefore does not claim a recording merely because one was asked for.
TEST (MenuControls, transferRowsCarryHelpAndTheStatusFollowsRecording)
{
    TransferSelect transfer;
    juce::Array<int> actions;
    juce::Array<bool> changes;
    transfer.onTransferAction = [&] (bq_ui::TransferAction a) { actions.add ((int) a); };
    transfer.onRecordingChanged = [&] (bool r) { changes.add (r); };

    auto rows = transfer.getMenuItems();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0].text, "Record");
    EXPECT_THAT (rows[0].help.toStdString(), ::testing::StartsWith ("Start a new recording"));
    EXPECT_EQ (transfer.getButton().getTitle(), "Transfer: loaded");

    transfer.chooseItem (0);
    EXPECT_EQ (actions, (juce::Array<int> { 0 }));
    EXPECT_TRUE (changes.isEmpty()) << "the state follows only when the binding pushes it";

    transfer.setRecording (true);
    transfer.setRecording (true);
    EXPECT_EQ (changes, (juce::Array<bool> { true }));
    EXPECT_EQ (transfer.getMenuItems()[0].text, "Stop Recording");
    EXPECT_EQ (transfer.getButton().getText(), "recording");

    // The help rows of the built menu know the window they belong to.
    const auto menu = transfer.buildMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    ASSERT_NE (it.getItem().customComponent, nullptr);
    // The menu was built after setRecording (true), so its first row is Stop Recording, and the
    // help is compared with the rows of that same state.
    EXPECT_EQ (it.getItem().customComponent->getHelpText(), transfer.getMenuItems()[0].help);
    EXPECT_TRUE (it.getItem().customComponent->getProperties().contains ("bqMenuHelpOwner"));
}

// In transfer mode, choosing an export row turns the button into a Drag Me handle for the file
// that getDragFile returns. A click or a switch to standalone ends the offer, and startDrag
// refuses when there is no offer or the file is not on disk.
TEST (MenuControls, exportOffersTheFileInAHostAndAClickWithdrawsTheOffer)
{
    Stage stage (300, 80);
    ExportControl exportControl;
    stage.place (exportControl, { 10, 0, 120, 64 });
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());

    const auto file = juce::File::createTempFile (".wav");
    // createTempFile picks a name without creating the file; writing to it makes it exist.
    file.replaceWithText ("x");
    exportControl.getDragFile = [&] { return file; };

    exportControl.setMode (HostMode::transfer);
    exportControl.chooseItem (0);
    EXPECT_TRUE (exportControl.isDragOffered());
    EXPECT_EQ (exportControl.getButton().getText(), "Drag Me");
    EXPECT_LE (exportControl.getPreferredWidth (false), 220);

    window.click (exportControl.getButton());
    EXPECT_FALSE (exportControl.isDragOffered()) << "a click on Drag Me withdraws the offer, without a menu";

    // A drag on the plain Export button starts nothing.
    EXPECT_FALSE (exportControl.startDrag());

    // A missing file starts no drag-out.
    exportControl.chooseItem (1);
    // Deleted after the row was chosen, so the file disappears between the choice and the drag.
    file.deleteFile();
    EXPECT_FALSE (exportControl.startDrag());

    exportControl.setMode (HostMode::standalone);
    EXPECT_FALSE (exportControl.isDragOffered());
    exportControl.chooseItem (0);
    EXPECT_FALSE (exportControl.isDragOffered()) << "the standalone program saves, never offers";
    EXPECT_EQ (exportControl.getButton().getTooltip(), "Export the processed voice, MIDI or the isolated noise (Ctrl+E)");
}

// The block is at least 176 px wide, and onPreferredWidthChanged follows the width, not the text:
// 2.0.15 fits into the minimum and brings no call, while the 120-character version brings one.
TEST (Brand, sameInfoIsIgnoredAndTheLogoOpensTheWebsite)
{
    Brand brand;
    int notifications = 0;
    brand.onPreferredWidthChanged = [&] { ++notifications; };
    EXPECT_EQ (brand.getPreferredWidth (false), 176) << "an empty version keeps the block 176 wide";

    brand.setInfo ({ "2.0.15" });
    EXPECT_EQ (brand.getTitle(), "BRISQUEL 2.0.15");
    brand.setInfo ({ "2.0.15" });
    EXPECT_EQ (notifications, 0) << "the width stays at its minimum";
    brand.setInfo ({ juce::String::repeatedString ("9.", 60) });
    EXPECT_EQ (notifications, 1);
    EXPECT_GT (brand.getPreferredWidth (false), 176);

    juce::Array<juce::StringArray> launched;
    // Takes the place of the real browser start and records the arguments, with the address
    // expected at index 1. The lambda refers to the local array launched, so it has to be removed
    // with setBrowserLauncher (nullptr) before the test ends.
    setBrowserLauncher ([&] (const juce::StringArray& arguments) {
        launched.add (arguments);
        return true;
    });
    brand.getLogo().triggerClick();
    // triggerClick posts the click as a message, so nothing has happened until the loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (launched.size(), 1);
    EXPECT_EQ (launched[0][1], getWebsiteAddress());

    int ownClicks = 0;
    // Once onLogoClicked is set, the logo calls it instead of opening the website, which is why
    // launched stays at 1.
    brand.onLogoClicked = [&] { ++ownClicks; };
    brand.getLogo().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (ownClicks, 1);
    EXPECT_EQ (launched.size(), 1);
    setBrowserLauncher (nullptr);

    EXPECT_THAT (Brand::defaultDiagnosticInfo().toStdString(),
                 ::testing::MatchesRegex ("\"JUCE UUID\": \".*\",\n\"Build Commit\": \"[0-9a-fA-Fa-z]+\""));
}

// One row goes through all five states in turn, so a state also has to hide what the one before it
// showed. Without analysable material the model controls are disabled but stay visible and keep
// their place.
TEST (ControlRow, eachModeShowsItsControlsAndDisablesModelControlsWithoutAnalysis)
{
    struct Case
    {
        const char* name;
        TopBarState state;
        bool transport, timecode, editing, transfer, exportControl;
    };
    const Case cases[] = {
        { "standalone", stateFor (HostMode::standalone), true, true, false, false, true },
        { "ara", stateFor (HostMode::ara, true), true, true, true, false, true },
        { "ara without host transport", stateFor (HostMode::ara, false), false, false, true, false, true },
        { "transfer", stateFor (HostMode::transfer), false, false, false, true, true },
        { "audioSuite", stateFor (HostMode::audioSuite), false, false, false, false, false },
    };
    ControlRow row;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        row.setState (c.state);
        EXPECT_TRUE (row.brand.isVisible());
        EXPECT_TRUE (row.bypass.isVisible());
        EXPECT_TRUE (row.utilityButtons.isVisible());
        EXPECT_TRUE (row.presetControl.isVisible());
        EXPECT_EQ (row.transport.isVisible(), c.transport);
        EXPECT_EQ (row.timecode.isVisible(), c.timecode);
        EXPECT_EQ (row.editingSelect.isVisible(), c.editing);
        EXPECT_EQ (row.transferSelect.isVisible(), c.transfer);
        EXPECT_EQ (row.exportControl.isVisible(), c.exportControl);
    }

    row.setState (stateFor (HostMode::ara, true, false));
    // The casts give four different classes one pointer type; the type of the braced list could
    // not be deduced otherwise.
    for (juce::Component* c : { (juce::Component*) &row.bypass, (juce::Component*) &row.editingSelect,
                                (juce::Component*) &row.presetControl, (juce::Component*) &row.exportControl })
    {
        EXPECT_TRUE (c->isVisible());
        EXPECT_FALSE (c->isEnabled());
    }
    EXPECT_TRUE (row.utilityButtons.isEnabled());
}

TEST (ControlRow, ownLayoutCompactsBelow1180AndOnlyThePresetControlShrinks)
{
    ControlRow row;
    row.setState (stateFor (HostMode::standalone));

    row.setSize (1180, 64);
    EXPECT_FALSE (row.isCompact());
    EXPECT_GT (row.timecode.getWidth(), 0);
    row.setSize (1179, 64);
    EXPECT_TRUE (row.isCompact());
    EXPECT_EQ (row.timecode.getWidth(), 0);
    EXPECT_EQ (row.presetControl.getButton().getText(), "Default");
    // The override beats the width rule, here at 1179 px, until std::nullopt hands the decision
    // back to the width.
    row.setCompactOverride (false);
    EXPECT_FALSE (row.isCompact());
    row.setCompactOverride (std::nullopt);

    // Right group: everything ends 16 px from the right edge when it fits.
    row.setSize (1400, 64);
    EXPECT_EQ (row.exportControl.getRight(), 1400 - 16);
    EXPECT_EQ (row.presetControl.getWidth(), row.presetControl.getPreferredWidth (false));

    // Too narrow: the preset control gives up width, never below 72 px.
    PresetMenuState presets;
    // Long enough to lift the preset control well above its 72 px minimum, since the first check
    // below takes 30 px off it without reaching that limit.
    presets.currentName = "A rather long preset name for the interview";
    auto state = stateFor (HostMode::standalone);
    state.presets = presets;
    row.setState (state);
    row.setCompactOverride (true);
    const int preferred = row.presetControl.getPreferredWidth (true);
    ASSERT_GT (preferred, 100);
    const int needed = row.getPreferredWidth (true);
    row.setSize (needed - 30, 64);
    EXPECT_EQ (row.presetControl.getWidth(), preferred - 30);
    // With a preferred width of 150, for example, the row is now 30 + 78 + 50 = 158 px short. The
    // preset control gives up 78 to reach 72, and the other 80 have to come from elsewhere.
    row.setSize (needed - 30 - (preferred - 72) - 50, 64);
    EXPECT_EQ (row.presetControl.getWidth(), 72);
    EXPECT_EQ (row.exportControl.getWidth(), row.exportControl.getPreferredWidth (true)) << "placed from the right first";
    EXPECT_LT (row.utilityButtons.getWidth(), 128) << "what still does not fit comes off the leftmost";

    int requests = 0;
    row.onLayoutRequest = [&] { ++requests; };
    // Without its own layout the row leaves its controls where they are and asks through
    // onLayoutRequest instead. The switch and the resize after it together bring two requests.
    row.setOwnLayout (false);
    const auto before = row.exportControl.getBounds();
    row.setSize (900, 64);
    EXPECT_EQ (row.exportControl.getBounds(), before);
    EXPECT_EQ (requests, 2);
}
