/*
 * Checks the lookups that decide, from the host mode and a few flags, which controls the bar shows
 * and which rows and texts its menus offer. They are plain functions, so the tests compare return
 * values without any component. Some arguments lie outside the known enum values, because those
 * lookups have to end in a defined fallback. Texts are compared after bq2::text::get, which checks
 * the wording along with the id.
 */
#include <Brisquel/ui/top_bar/TopBarModes.h>
#include <Brisquel/ui/theme/text/Texts.h>

#include <gmock/gmock.h>

using namespace bq_ui;
using bq2::text::TextId;

// 0, 2 and the unknown 99 give ara, while 1, 3 and 4 have modes of their own. An unknown number
// thus gets a usable bar and not an error.
TEST (TopBarModes, pluginModesMapToHostModesWithArAsTheFallback)
{
    const std::pair<int, HostMode> cases[] = { { 0, HostMode::ara },        { 1, HostMode::transfer },
                                               { 2, HostMode::ara },        { 3, HostMode::standalone },
                                               { 4, HostMode::audioSuite }, { 99, HostMode::ara } };
    for (auto [pluginMode, expected] : cases)
        EXPECT_EQ (hostModeFor (pluginMode), expected) << pluginMode;
}

// Standalone shows its transport although the host flag is false, whereas ara depends on that flag
// and has no back button either way. The unknown mode 7 gets the same controls as audioSuite.
TEST (TopBarModes, visibilityFollowsTheModeTable)
{
    struct Case
    {
        const char* name;
        HostMode mode;
        bool hostTransport;
        ControlVisibility expected;
    };
    //                      back   play   loop   time   byp   util  edit   xfer   pres  export
    const Case cases[] = {
        { "standalone", HostMode::standalone, false, { true, true, true, true, true, true, false, false, true, true } },
        { "ara, host transport", HostMode::ara, true, { false, true, true, true, true, true, true, false, true, true } },
        { "ara, no host transport", HostMode::ara, false, { false, false, false, false, true, true, true, false, true, true } },
        { "transfer", HostMode::transfer, true, { false, false, false, false, true, true, false, true, true, true } },
        { "audioSuite", HostMode::audioSuite, true, { false, false, false, false, true, true, false, false, true, false } },
        { "unknown mode", (HostMode) 7, true, { false, false, false, false, true, true, false, false, true, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto v = controlVisibilityFor (c.mode, c.hostTransport);
        EXPECT_EQ (v, c.expected);
        EXPECT_EQ (v.showsTransportGroup(), c.expected.play || c.expected.backToStart);
    }
}

TEST (TopBarModes, menuTablesGiveTheirEntriesAndTexts)
{
    EXPECT_THAT (transferActionsFor (true), ::testing::ElementsAre (TransferAction::stopRecording, TransferAction::copyToFolder));
    EXPECT_THAT (transferActionsFor (false), ::testing::ElementsAre (TransferAction::record, TransferAction::copyToFolder));
    // 9 is no listed action and gets the text of copyToFolder; the editing mode 5 below ends at
    // Clip-based in the same way.
    EXPECT_EQ (bq2::text::get (transferActionTextId ((TransferAction) 9)), "Copy to Folder");
    EXPECT_EQ (bq2::text::get (transferActionHelpTextId (TransferAction::stopRecording)),
               "Finish the recording. Stopping playback in your DAW finishes it too.");
    EXPECT_EQ (bq2::text::get (transferStatusTextId (true)), "recording");
    EXPECT_EQ (bq2::text::get (transferStatusTextId (false)), "loaded");

    EXPECT_EQ (bq2::text::get (editingModeTextId (TrackBased, false)), "Track-based");
    EXPECT_EQ (bq2::text::get (editingModeTextId (TrackBased, true)), "Track");
    EXPECT_EQ (bq2::text::get (editingModeTextId ((EditingMode) 5, false)), "Clip-based");
    EXPECT_EQ (bq2::text::get (editingModeTextId (ClipBased, true)), "Clip");

    const auto items = exportItems (false);
    // An ASSERT, because the lines below index up to 2. The isolated noise row is disabled and not
    // removed, so a row index means the same action whether or not noise is available.
    ASSERT_EQ (items.size(), 3u);
    EXPECT_TRUE (items[0].enabled);
    EXPECT_TRUE (items[1].enabled);
    EXPECT_FALSE (items[2].enabled);
    EXPECT_EQ (items[2].action, ExportAction::isolatedNoise);
    EXPECT_EQ (bq2::text::get (items[1].textId), "Automation Midi");
    EXPECT_TRUE (exportItems (true)[2].enabled);

    // This looks at the mode alone: audioSuite counts as offering the drag button, although
    // controlVisibilityFor hides the export control there.
    EXPECT_FALSE (showsExportDragButton (HostMode::standalone));
    for (auto mode : { HostMode::ara, HostMode::transfer, HostMode::audioSuite })
        EXPECT_TRUE (showsExportDragButton (mode));
}
