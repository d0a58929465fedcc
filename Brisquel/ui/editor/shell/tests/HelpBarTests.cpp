/*
 * Checks which help text the editor shows for a given state, and the bar component that shows it.
 * selectHint turns a HelpState into a hint with a numbered kind, chooseHelp decides between such a
 * hint and the text under the pointer, and helpTextFor finds that text by walking up from a
 * component. The last test drives a real HelpBar through updateHover and reads its text, kind and
 * bounds together.
 */
#include <Brisquel/ui/editor/shell/HelpBar.h>
#include <Brisquel/ui/inspector/labels/ComponentLabel.h>

#include <gtest/gtest.h>

using namespace bq2::editor;

namespace
{
// The rows below use lane 0 for noise, 1 for tone, 2 for pauses, 3 for level and 4 for pops.
HelpState withLane (int lane)
{
    HelpState s;
    s.openLane = lane;
    return s;
}
} // namespace

TEST (HelpBar, hintsFollowTheEditorState)
{
    struct Case
    {
        const char* name;
        HelpState state;
        // As the rows have it: 1 for the legend, 2 for a gesture, 3 for selected spots, 4 for an
        // open lane, 5 for a failed or running analysis, 6 for the general text.
        int kind;
        // An empty prefix matches any text, so a row with "" checks the kind alone.
        const char* startsWith;
    };
    auto gesture = HelpState {};
    gesture.gesture = 2;
    // Copied from the row before so that only the quiet flag differs: it alone takes the kind from
    // 2 to 6.
    auto quietGesture = gesture;
    quietGesture.quiet = true;
    auto legend = HelpState {};
    legend.outputShown = legend.viewChoice = 1;
    auto twoSpots = withLane (4);
    twoSpots.selectedSpots = 2;
    auto oneSpot = withLane (4);
    oneSpot.selectedSpots = 1;
    auto oneSpotMac = oneSpot;
    oneSpotMac.macModifierNames = true;
    auto emptyPops = withLane (4);
    emptyPops.laneEmpty = true;
    emptyPops.spotKind = 3;
    auto emptyPauses = withLane (2);
    emptyPauses.laneEmpty = true;
    auto noDrawing = withLane (1);
    noDrawing.canDrawOnVoice = false;
    auto quietLane = withLane (3);
    quietLane.quiet = true;
    auto failed = HelpState {};
    failed.analysisFailed = true;
    // Both flags are set, so the row shows that a failure outranks progress.
    failed.analysing = true;
    auto analysing = HelpState {};
    analysing.analysing = true;

    const Case cases[] = {
        { "edge drag", gesture, 2, "Drag to move where this spot starts" },
        { "a quiet gesture gives no hint", quietGesture, 6, "" },
        { "gain legend", legend, 1, "Red is where the fixes take level away" },
        { "two spots", twoSpots, 3, "2 spots selected." },
        { "one spot", oneSpot, 3, "Click it again" },
        { "empty pops lane", emptyPops, 4, "No pops found. Double-click the lane to add one." },
        { "empty pauses lane", emptyPauses, 4, "No pauses found." },
        { "noise lane", withLane (0), 4, "The blue curve" },
        { "tone lane without drawing", noDrawing, 4, "" },
        { "quiet level lane", quietLane, 4, "" },
        { "failure before progress", failed, 5, "Reopen the project to try again" },
        { "analysing", analysing, 5, "Analysing block by block" },
        { "nothing open", HelpState {}, 6, "Every lane is one fix." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto h = selectHint (c.state);
        EXPECT_EQ (h.kind, c.kind);
        EXPECT_TRUE (h.text.startsWith (c.startsWith)) << h.text;
    }
    // The hint text holds a placeholder for the modifier key, which must be replaced by the key's
    // name on either platform.
    EXPECT_TRUE (selectHint (oneSpot).text.contains ("Alt + arrows")) << selectHint (oneSpot).text;
    EXPECT_FALSE (selectHint (oneSpot).text.contains ("{alt}"));
    EXPECT_TRUE (selectHint (oneSpotMac).text.contains ("⌥"));
    EXPECT_FALSE (selectHint (noDrawing).text.isEmpty()) << "the lane's description";
}

TEST (HelpBar, hoverTextWinsUnlessAGestureRuns)
{
    HelpState s;
    s.hoverText = "Bypass";
    EXPECT_EQ (chooseHelp (s, true), (HelpText { HelpText::hover, "Bypass" }));
    // The hover text stays set, so the gesture wins by rank and not because the other text is
    // gone.
    s.gesture = 1;
    EXPECT_EQ (chooseHelp (s, true).kind, HelpText::gesture);

    HelpState disabled;
    EXPECT_EQ (chooseHelp (disabled, false), HelpText {}) << "hints off and nothing under the pointer";
    // Hints are still off here, yet a failed analysis gets through as a status text.
    disabled.analysisFailed = true;
    EXPECT_EQ (chooseHelp (disabled, false).kind, HelpText::status);
}

TEST (HelpBar, hoverLookupWalksUpToTheRootOnly)
{
    // Parents are declared before their children, so each child is destroyed first and leaves a
    // parent that still exists.
    juce::Component outside, root, labelled, child;
    outside.addChildComponent (root);
    root.addChildComponent (labelled);
    labelled.addChildComponent (child);
    outside.setHelpText ("from above the shell");

    EXPECT_EQ (helpTextFor (&child, &root), "") << "never a text from above the root";

    labelled.getProperties().set (bq_ui::inspector::TEXT_PROPERTY, "How much noise stays.");
    labelled.getProperties().set (bq_ui::inspector::TITLE_PROPERTY, "Amount");
    EXPECT_EQ (helpTextFor (&child, &root), "Amount: How much noise stays.");
    // With no title the "Amount: " prefix goes too, colon included.
    labelled.getProperties().set (bq_ui::inspector::TITLE_PROPERTY, "");
    EXPECT_EQ (helpTextFor (&child, &root), "How much noise stays.");

    struct Tipped : juce::Component,
                    juce::SettableTooltipClient
    {
    } button;
    root.addChildComponent (button);
    button.setTitle ("Loop");
    // A tooltip that only repeats the title tells nothing new, so the help text is preferred until
    // the tooltip differs, as "Loop (L)" does.
    button.setTooltip ("Loop");
    button.setHelpText ("Plays the loop range again and again.");
    EXPECT_EQ (helpTextFor (&button, &root), "Plays the loop range again and again.");
    button.setTooltip ("Loop (L)");
    EXPECT_EQ (helpTextFor (&button, &root), "Loop (L)");
}

TEST (HelpBar, longTextsGrowTheBarAndLineBreaksFold)
{
    juce::Component root;
    HelpBar bar;
    root.addAndMakeVisible (bar);
    bar.setTargetBounds ({ 8, 740, 500, 32 });
    bar.setHoverRoot (&root);

    juce::Component target;
    root.addAndMakeVisible (target);
    // Each of the two line break characters becomes a space, hence the double space expected
    // below.
    target.setHelpText ("first line\r\nsecond line");
    bar.updateHover (&target);
    EXPECT_EQ (bar.getText(), "first line  second line");
    EXPECT_EQ (bar.getKind(), HelpText::hover);
    EXPECT_FALSE (bar.isExpanded());
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (8, 740, 500, 32));

    // Four times 52 characters are too many for one line of a bar 500 pixels wide.
    target.setHelpText (juce::String::repeatedString ("a rather long explanation of what this control does ", 4));
    bar.updateHover (&target);
    EXPECT_TRUE (bar.isExpanded());
    EXPECT_LT (bar.getY(), 740) << "grown upward";
    // The bottom stays at 740 + 32 = 772 while the top moves.
    EXPECT_EQ (bar.getBottom(), 772);
    EXPECT_EQ (bar.getTooltip(), bar.getText());

    bar.updateHover (&bar.getHideButton());
    EXPECT_EQ (bar.getText(), "Hide the help bar. You can turn it back on in Settings.");
    EXPECT_FALSE (bar.isExpanded());
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (8, 740, 500, 32)) << "shrinks back";

    // A null component stands for a pointer over nothing that has help.
    bar.updateHover (nullptr);
    EXPECT_EQ (bar.getKind(), HelpText::general);
}
