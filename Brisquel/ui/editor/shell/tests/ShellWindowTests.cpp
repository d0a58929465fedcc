/*
 * Drives a Shell in a test window with simulated mouse events and checks the resulting layout
 * along with the calls to onSettingsChanged. A drag changes the layout at each step but must
 * report its settings once, on release, so the tests look at the reports both before and after the
 * button goes up.
 */
#include <Brisquel/ui/editor/shell/Shell.h>

#include <gtest/gtest.h>
#include <support/GuiTestWindow.h>

using bq2::editor::Shell;

TEST (ShellWindow, aSplitterDragIsReportedOnceWhenItEnds)
{
    Shell shell ({});
    shell.setLaneCount (6);
    qv_test::GuiTestWindow window (shell, 1280, 780);

    std::vector<bq_ui::ViewSettings> reports;
    // The settings are copied, so a report keeps the values it had when it came.
    shell.onSettingsChanged = [&] (const bq_ui::ViewSettings& s) { reports.push_back (s); };

    auto& panel = shell.getPanelSplitter();
    ASSERT_TRUE (panel.isVisible());
    // Points in the shell's coordinates: the splitter itself moves with the drag.
    const auto start = panel.getBounds().getCentre();
    window.pressMouse (shell, start);
    // Twelve steps of 5 pixels to the left widen the inspector from 312 to 372.
    for (int dx = 5; dx <= 60; dx += 5)
        window.dragMouse (shell, start.translated (-dx, 0));
    EXPECT_TRUE (reports.empty()) << "nothing is stored while the drag goes on";
    EXPECT_EQ (shell.getLayout().inspectorWidth, 372) << "the frame follows the pointer";
    window.releaseMouse (shell, start.translated (-60, 0));
    // The check has to stop the test on failure, as back() needs a vector that is not empty.
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports.back().inspectorWidth, 372);

    reports.clear();
    auto& lanes = shell.getLaneSplitter();
    const auto laneStart = lanes.getBounds().getCentre();
    window.pressMouse (shell, laneStart);
    // The drag of 60 pixels is shared by six lanes, so each grows by 10, from 44 to 54.
    for (int dy = 6; dy <= 60; dy += 6)
        window.dragMouse (shell, laneStart.translated (0, -dy));
    EXPECT_TRUE (reports.empty());
    window.releaseMouse (shell, laneStart.translated (0, -60));
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports.back().laneHeight, 54);

    reports.clear();
    window.doubleClick (lanes, lanes.getLocalBounds().getCentre());
    EXPECT_EQ (shell.getLayout().laneHeight, 44) << "taller than the minimum: back to compact";
    // From the compact height the same switch goes the other way, up to the maximum.
    lanes.activate();
    EXPECT_EQ (shell.getLayout().laneHeight, shell.getLayout().maxLaneHeight);
    EXPECT_FALSE (reports.empty());

    window.snapshot (qv_test::getScreenshotFolder ("bq_ui_editor_shell_window_tests").getChildFile ("shell_6_lanes.png"));
}

TEST (ShellWindow, hidingTheHelpBarWidensTheAnalysisBox)
{
    Shell shell ({});
    qv_test::GuiTestWindow window (shell, 1280, 780);
    int reports = 0;
    shell.onSettingsChanged = [&] (const bq_ui::ViewSettings&) { ++reports; };

    shell.getHelpBar().getHideButton().onClick();
    EXPECT_FALSE (shell.getHelpBar().isVisible());
    EXPECT_EQ (shell.getAnalysisBox().getBounds(), juce::Rectangle<int> (8, 740, 1264, 32));
    EXPECT_TRUE (shell.getAnalysisBox().isWide());
    EXPECT_EQ (reports, 1);

    shell.setInspectorShown (false, false);
    EXPECT_FALSE (shell.getInspectorPanel().isVisible());
    EXPECT_FALSE (shell.getPanelSplitter().isVisible());
    // The timeline gains the inspector's 312 pixels and the splitter's 8: 944 + 320 = 1264.
    EXPECT_EQ (shell.getTimelinePanel().getWidth(), 1264);
}
