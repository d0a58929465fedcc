/*
 * Checks the plain data behind the top bar without opening a window: inputs go into
 * makeTransportState(), makeUndoButtonsState() and makePresetItems(), and the results are compared
 * field by field. The undo test drives a real juce::UndoManager and reads it again through
 * readUndoInfo() after its steps. The preset test builds its paths with getChildFile() and creates
 * no files.
 */
#include <Brisquel/ui/top_bar/TopBarState.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <gmock/gmock.h>

using namespace bq2::top_bar;
using bq_ui::HostMode;
using bq2::text::TextId;

TEST (TopBarState, transportStateFollowsModeAnalysisAndPosition)
{
    // One row holds the inputs and what the bar should show for them. The two differ on purpose:
    // without analysis, a playing input at 12.0 s comes out as not playing at 0.0, while looping
    // stays true.
    struct Case
    {
        const char* name;
        TransportInputs in;
        bool shown, backToStart, enabled, playing, looping;
        double shownSeconds;
    };
    const Case cases[] = {
        { "standalone playing", { HostMode::standalone, false, true, true, true, 65.43 }, true, true, true, true, true, 65.43 },
        { "no analysis: not playing, time 0", { HostMode::standalone, true, false, true, true, 12.0 }, true, true, false, false, true, 0.0 },
        { "negative position shows 0", { HostMode::standalone, true, true, false, false, -3.0 }, true, true, true, false, false, 0.0 },
        { "ara with host transport", { HostMode::ara, true, true, true, true, 2.0 }, true, false, true, true, true, 2.0 },
        { "ara without host transport", { HostMode::ara, false, true, true, true, 2.0 }, false, false, true, true, false, 2.0 },
        { "transfer never loops", { HostMode::transfer, true, true, false, true, 1.0 }, false, false, true, false, false, 1.0 },
        { "audioSuite never loops", { HostMode::audioSuite, true, true, false, true, 1.0 }, false, false, true, false, false, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto t = makeTransportState (c.in);
        EXPECT_EQ (t.playShown, c.shown);
        EXPECT_EQ (t.loopShown, c.shown);
        EXPECT_EQ (t.backToStartShown, c.backToStart);
        EXPECT_EQ (t.enabled, c.enabled);
        EXPECT_EQ (t.playing, c.playing);
        EXPECT_EQ (t.looping, c.looping);
        EXPECT_EQ (t.standalone, c.in.hostMode == HostMode::standalone);
        // The label follows the expected playing value, not the raw input: the row without
        // analysis passes playing as true and still wants the play text.
        EXPECT_EQ (t.playLabelTextId, c.playing ? TextId::pause : TextId::play);
        EXPECT_EQ (t.playTooltipTextId, c.playing ? TextId::pauseTooltip : TextId::playTooltip);
        EXPECT_EQ (t.loopTooltipTextId, c.in.hostMode == HostMode::ara ? TextId::loopHostTooltip : TextId::loop);
        EXPECT_EQ (t.timecode, bq2::widgets::formatTimecode (c.shownSeconds));
    }
}

TEST (TopBarState, undoTextsNameTheStepOnlyWhenItHasADescription)
{
    juce::UndoManager manager;
    auto info = readUndoInfo (manager);
    EXPECT_FALSE (info.withoutManager);
    EXPECT_FALSE (info.canUndo);

    struct Nothing : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };
    manager.beginNewTransaction();
    // The manager takes ownership of the action, so nothing deletes it here.
    manager.perform (new Nothing()); // a step without a name
    info = readUndoInfo (manager);
    ASSERT_TRUE (info.canUndo);
    auto s = makeUndoButtonsState (info);
    EXPECT_EQ (s.undoLabel, "Undo");
    EXPECT_EQ (s.undoTooltip, "Undo (Ctrl+Z)");
    EXPECT_EQ (s.redoLabel, "Redo");
    EXPECT_FALSE (s.canRedo);

    manager.beginNewTransaction ("Change Amount");
    manager.perform (new Nothing());
    // Undoing moves the named step to the redo side and leaves the unnamed one as the next to
    // undo, so one state shows both forms: "Redo Change Amount" and the bare "Undo".
    manager.undo();
    s = makeUndoButtonsState (readUndoInfo (manager));
    EXPECT_TRUE (s.canRedo);
    EXPECT_EQ (s.redoLabel, "Redo Change Amount");
    EXPECT_THAT (s.redoTooltip.toStdString(), ::testing::StartsWith ("Redo Change Amount ("));
    EXPECT_EQ (s.undoLabel, "Undo");

    // A default UndoInfo has nothing to undo and still has to yield a complete tooltip.
    const auto none = makeUndoButtonsState (UndoInfo());
    EXPECT_FALSE (none.canUndo);
    EXPECT_EQ (none.undoTooltip, "Undo (Ctrl+Z)");
}

TEST (TopBarState, presetItemsAreRelativeToTheFolderAndRemovalTakesDuplicates)
{
    const juce::File folder ("/presets");
    // Default.QV is listed twice: makePresetItems() keeps both, giving 4 items, and removeFile()
    // then drops both, leaving the first 2 in their order.
    const juce::Array<juce::File> files { folder.getChildFile ("Voice.QV"), folder.getChildFile ("Talk/Interviews/Calm.QV"),
                                          folder.getChildFile ("Default.QV"), folder.getChildFile ("Default.QV") };

    const auto items = makePresetItems (files, folder);
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].name, "Voice");
    EXPECT_EQ (items[0].folder, "");
    EXPECT_EQ (items[1].folder, "Talk/Interviews");
    EXPECT_EQ (items[1].path, "/presets/Talk/Interviews/Calm.QV");
    EXPECT_FALSE (items[1].groupFlag);

    const auto kept = removeFile (files, folder.getChildFile ("Default.QV"));
    EXPECT_EQ (kept, (juce::Array<juce::File> { files[0], files[1] }));
    // Removing a path that is not in the list gives back an equal list.
    EXPECT_EQ (removeFile (kept, juce::File ("/elsewhere.QV")), kept);
}
