/*
 * Tests popovers, tooltips and dialogs: where they land, how they treat the mouse and keys, and
 * how they close. The window tests put a Root in a test window, show an overlay next to one of its
 * two buttons, then send clicks and keys through the window or move Root's clock by hand. Fades
 * are checked at exact points on that clock, while several other tests force reduced motion first
 * so that closing takes effect at once. Placement sums and panel heights are tested without a
 * window.
 */
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>
#include <Brisquel/ui/widgets/overlay/Dialog.h>
#include <Brisquel/ui/widgets/overlay/Overlay.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>

using namespace bq2::widgets;

namespace
{
// Stands in for the application's main component: 600 by 400, and at the same time the MotionRoot
// that hands out the clock the tests drive. It accepts keyboard focus itself because the focus
// test expects focus to land here when the previous holder is gone.
struct Root : juce::Component, MotionRoot
{
    Root()
    {
        clock.setClock (5.0);
        setWantsKeyboardFocus (true);
        addAndMakeVisible (anchor);
        addAndMakeVisible (other);
        anchor.setTopLeftPosition (20, 20);
        other.setTopLeftPosition (300, 300);
        setSize (600, 400);
    }
    bq2::motion::Animator& animator() override { return clock; }
    void paint (juce::Graphics& g) override { g.fillAll (bq2::theme::Palette::window); }

    // The frame source factory is empty, so the tests move time with advanceClock. Declared before
    // the buttons, the clock is destroyed after them.
    bq2::motion::Animator clock { bq2::motion::FrameSourceFactory {} };
    Button anchor { "View" }, other { "Other" };
};

struct Sized : juce::Component
{
    Sized (int w, int h) { setSize (w, h); }
};
} // namespace

// The gap is 6 and the inset 8. Below the first anchor y is 20 + 30 + 6 = 56, and right alignment
// gives x = 300 + 80 - 200 = 180. Below the anchor at y 300 the panel would end at 336 + 100 =
// 436, past the limit of 392, so it goes above at 300 - 6 - 100 = 194. When neither side fits, the
// bottom is pinned: 400 - 8 - 300 = 92. A height of 500 would start at -108, so the top inset of 8
// wins.
TEST (Popover, placementFollowsTheAnchorAndFlipsOrPinsAtTheEdges)
{
    const juce::Rectangle<int> root (0, 0, 600, 400);
    const struct
    {
        const char* name;
        juce::Rectangle<int> anchor;
        int w, h;
        bool alignRight;
        juce::Rectangle<int> expected;
    } cases[] = {
        { "below, left aligned", { 20, 20, 80, 30 }, 200, 100, false, { 20, 56, 200, 100 } },
        { "right aligned", { 300, 20, 80, 30 }, 200, 100, true, { 180, 56, 200, 100 } },
        { "moved left to end 8 px inside", { 550, 20, 40, 30 }, 200, 100, false, { 392, 56, 200, 100 } },
        { "never left of the inset", { 2, 20, 40, 30 }, 200, 100, true, { 8, 56, 200, 100 } },
        { "above when it does not fit below", { 20, 300, 80, 30 }, 200, 100, false, { 20, 194, 200, 100 } },
        { "bottom pinned when neither fits", { 20, 150, 80, 30 }, 200, 300, false, { 20, 92, 200, 300 } },
        { "top pinned when taller than the root", { 20, 150, 80, 30 }, 200, 500, false, { 20, 8, 200, 500 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Popover::anchorBounds (c.anchor, c.w, c.h, root, c.alignRight, 6), c.expected) << c.name;
}

TEST (Popover, closesOnPressesElsewhereButNotOnItsAnchorAndOnlyOneIsOpen)
{
    Root root;
    qv_test::GuiTestWindow window (root, root.getWidth(), root.getHeight());
    Popover first ("View settings"), second ("Hear around");
    // The popovers get the addresses of these local objects, so the test keeps ownership of the
    // content.
    Sized content (160, 80), content2 (100, 40);
    first.setContent (&content);
    second.setContent (&content2);
    int closes = 0;
    first.onClose = [&closes] { ++closes; };

    first.showAt (root.anchor, false, 6);
    EXPECT_TRUE (first.isOpen());
    EXPECT_EQ (first.getParentComponent(), &root);
    // The component is larger than its visible panel: content plus 28 by 26 gives 188 by 106, and
    // 32 px are added on every side. Its top left is therefore (-12, 24), while the panel starts
    // at (20, 56).
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (20, 56, 160 + 28, 80 + 26).expanded (32));
    EXPECT_EQ (content.getPosition(), juce::Point<int> (14 + 32, 12 + 32));

    window.click (root.anchor);
    EXPECT_TRUE (first.isOpen()) << "the anchor toggles its popover itself";
    window.click (content);
    EXPECT_TRUE (first.isOpen());
    window.click (root.other);
    EXPECT_FALSE (first.isOpen());
    EXPECT_EQ (closes, 1);
    first.close();
    EXPECT_EQ (closes, 1) << "closing a closed popover does nothing";

    first.showAt (root.anchor, false, 6);
    second.showAt (root.other, true, 6);
    EXPECT_FALSE (first.isOpen());
    EXPECT_TRUE (second.isOpen());
    EXPECT_TRUE (Overlay::anyOpenIn (root)) << "an open popover is modal: Escape is its own";
    // The result tells whether something was closed, so the second call, with nothing left open,
    // returns false.
    EXPECT_TRUE (Overlay::closeTopmost (root));
    EXPECT_FALSE (second.isOpen());
    EXPECT_FALSE (Overlay::closeTopmost (root));
}

TEST (Popover, fadesOutIgnoringClicksAndReducedMotionHidesAtOnce)
{
    Root root;
    qv_test::GuiTestWindow window (root, root.getWidth(), root.getHeight());
    Popover popover ("Preset");
    Sized content (100, 50);
    popover.setContent (&content);

    popover.showAt (root.anchor, false, 6);
    // No time has passed since showAt, so the fade is still at its start.
    EXPECT_FLOAT_EQ (popover.getAlpha(), 0.0f);
    root.clock.advanceClock (0.2);
    EXPECT_FLOAT_EQ (popover.getAlpha(), 1.0f);
    popover.close();
    EXPECT_TRUE (popover.isVisible()) << "fading out";
    // Both flags start as true so that false can only come from the call.
    bool clicks = true, childClicks = true;
    popover.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
    root.clock.advanceClock (0.13);
    EXPECT_FALSE (popover.isVisible());

    // Closing switched clicks off, so showing again has to switch them back on or the popover
    // would stay dead to the mouse.
    popover.showAt (root.anchor, false, 6);
    popover.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_TRUE (clicks) << "reopening restores clicks";
    window.click (content);
    EXPECT_TRUE (popover.isOpen());
    // From here on close needs no advanceClock to hide the popover. The counter is attached only
    // now, so it leaves out the earlier close.
    root.clock.forceReducedMotion (true);
    int closes = 0;
    popover.onClose = [&closes] { ++closes; };
    popover.close();
    EXPECT_FALSE (popover.isVisible());
    EXPECT_EQ (closes, 1);
}

TEST (Popover, escapeClosesItAndFocusGoesBackOrToTheParent)
{
    Root root;
    qv_test::GuiTestWindow window (root, root.getWidth(), root.getHeight());
    root.clock.forceReducedMotion (true);
    Popover popover ("View settings");
    Sized content (100, 50);
    popover.setContent (&content);

    // Focus must have a known holder before showAt, because Escape is expected to give it back to
    // that component.
    ASSERT_TRUE (window.focus (root.other));
    popover.showAt (root.anchor, false, 6);
    EXPECT_TRUE (popover.hasKeyboardFocus (true));
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (popover.isOpen());
    EXPECT_TRUE (root.other.hasKeyboardFocus (false));

    {
        // This button is destroyed at the end of the block while the popover is still open.
        // Closing must then cope with a previous focus holder that no longer exists, and the root
        // takes the focus.
        Button temporary ("Temporary");
        root.addAndMakeVisible (temporary);
        ASSERT_TRUE (window.focus (temporary));
        popover.showAt (root.anchor, false, 6);
    }
    popover.close();
    EXPECT_TRUE (root.hasKeyboardFocus (false)) << "the one focused before is gone";
    // The points are in the popover's own coordinates: (5, 5) lies in the 32 px margin, (40, 40)
    // on the panel.
    EXPECT_FALSE (popover.hitTest (5, 5)) << "the shadow margin lets clicks through";
    EXPECT_TRUE (popover.hitTest (40, 40));
}

TEST (Tooltip, showsBelowOrAboveAndIsNeverModal)
{
    Root root;
    qv_test::GuiTestWindow window (root, root.getWidth(), root.getHeight());
    root.clock.forceReducedMotion (true);
    Tooltip tip;
    tip.setText ("Shows the difference between input and output, so you hear what was removed.");
    const int h = tip.getPanelHeight();
    EXPECT_GT (h, 16 + 2 * 12) << "wraps onto more than one line";

    tip.showFor (root.anchor);
    // The content bounds are relative to the tooltip, so they are moved by its position to compare
    // them in root coordinates.
    EXPECT_EQ (tip.getContentBounds().translated (tip.getX(), tip.getY()),
               juce::Rectangle<int> (20, root.anchor.getBottom() + 8, 240, h));
    // At y 350 in a root 400 high there is no room below. Adding 32 to the tooltip's y skips its
    // margin and gives the panel's top.
    root.other.setTopLeftPosition (300, 350);
    tip.showFor (root.other);
    EXPECT_EQ (tip.getY() + 32, root.other.getY() - h - 8) << "flipped above near the bottom";
    // An open tooltip does not count as an open overlay, so closeTopmost finds nothing to close
    // and leaves it showing.
    EXPECT_FALSE (Overlay::anyOpenIn (root));
    EXPECT_FALSE (Overlay::closeTopmost (root));
    EXPECT_TRUE (tip.isOpen());
    EXPECT_FALSE (tip.hitTest (40, 40));
}

TEST (Dialog, panelHeightFollowsContentButtonsAndPagesWithinTheDialog)
{
    Dialog dialog ("Export");
    Sized content (300, 300);
    dialog.setSize (1000, 800);
    dialog.setContent (&content);
    // The 300 px of content get 74 px around them, and the first button adds 46, which makes 420.
    // Centred in 1000 by 800, the panel starts at x = (1000 - 420) / 2 = 290 and y = (800 - 420) /
    // 2 = 190.
    EXPECT_EQ (dialog.getPreferredPanelHeight(), 374);
    dialog.addButton ("Export", 2, {});
    EXPECT_EQ (dialog.getPreferredPanelHeight(), 420);
    EXPECT_EQ (dialog.getPanelBounds(), juce::Rectangle<int> (290, 190, 420, 420));
    dialog.setSize (300, 200);
    EXPECT_EQ (dialog.getPanelBounds(), juce::Rectangle<int> (0, 0, 300, 200));

    Dialog settings ("Settings");
    settings.setSize (1000, 800);
    // With pages the panel is 640 by 420 although no content was set, and the close button stays
    // hidden even when asked for.
    settings.setPages ({ "General", "Audio" }, "Pages");
    EXPECT_EQ (settings.getPanelBounds().getWidth(), 640);
    EXPECT_EQ (settings.getPanelBounds().getHeight(), 420);
    settings.setCloseButtonVisible (true);
    EXPECT_FALSE (settings.getCloseButton().isVisible());

    Dialog fixed ("Batch");
    fixed.setSize (1000, 800);
    // An explicit panel size wins over the page size, even though setPages is called after it.
    fixed.setPanelSize (500, 300);
    fixed.setPages ({ "Files" }, "Pages");
    EXPECT_EQ (fixed.getPanelBounds().getWidth(), 500);
    EXPECT_EQ (fixed.getPanelBounds().getHeight(), 300);
}

TEST (Dialog, coversTheRootSwallowsKeysAndClosesOnTheScrimOrEscape)
{
    Root root;
    qv_test::GuiTestWindow window (root, root.getWidth(), root.getHeight());
    root.clock.forceReducedMotion (true);
    Popover popover ("View");
    Sized popoverContent (80, 40);
    popover.setContent (&popoverContent);
    popover.showAt (root.anchor, false, 6);

    Dialog dialog ("Settings");
    Sized content (200, 100);
    dialog.setContent (&content);
    int pressed = 0;
    auto& ok = dialog.addButton ("Done", 2, [&pressed] { ++pressed; });
    // Set before show, so that there is a holder to return the focus to when the dialog closes.
    ASSERT_TRUE (window.focus (root.other));
    dialog.show (root.anchor);
    EXPECT_FALSE (popover.isOpen()) << "a dialog closes the open popover";
    EXPECT_EQ (dialog.getBounds(), root.getLocalBounds());
    EXPECT_TRUE (Overlay::anyOpenIn (root));
    EXPECT_EQ (ok.getRight(), dialog.getPanelBounds().getRight() - 20);
    EXPECT_EQ (ok.getBottom(), dialog.getPanelBounds().getBottom() - 20);

    EXPECT_TRUE (window.pressKey (juce::KeyPress ('a', {}, 'a'))) << "letters stay in the dialog";
    // A command shortcut and Tab are left unconsumed, unlike the plain letter, so they can still
    // be handled elsewhere.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('Q', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));

    window.click (content);
    EXPECT_TRUE (dialog.isOpen()) << "a press inside the panel";
    window.click (ok);
    EXPECT_EQ (pressed, 1);

    root.setSize (500, 380);
    EXPECT_EQ (dialog.getBounds(), root.getLocalBounds()) << "follows the window's size";

    // The panel is centred, so this corner point of the dialog lies outside it.
    window.click (dialog, { 5, 5 });
    EXPECT_FALSE (dialog.isOpen()) << "a press on the scrim";
    EXPECT_TRUE (root.other.hasKeyboardFocus (false)) << "focus goes back";

    // A closed dialog can be shown again. The two rounds here cover the other ways out,
    // closeTopmost and the Escape key.
    dialog.show (root.anchor);
    EXPECT_TRUE (Overlay::closeTopmost (root));
    EXPECT_FALSE (dialog.isOpen());
    dialog.show (root.anchor);
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.isOpen());
}
