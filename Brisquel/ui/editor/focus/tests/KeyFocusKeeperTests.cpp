#include <Brisquel/ui/editor/focus/KeyFocusKeeper.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>
#include <Brisquel/ui/widgets/overlay/Overlay.h>

#include <gtest/gtest.h>
#include <support/GuiTestWindow.h>

namespace
{
/** An editor with a background panel (takes no focus), a text field, and a button to anchor
    a popover. */
struct Editor : juce::Component, bq2::widgets::MotionRoot
{
    Editor()
    {
        clock.setClock (5.0);
        setWantsKeyboardFocus (true);
        addAndMakeVisible (panel);
        panel.addAndMakeVisible (inner);
        panel.setBounds (0, 100, 600, 300);
        inner.setBounds (10, 10, 100, 100);
        addAndMakeVisible (field);
        field.setBounds (20, 20, 200, 30);
        addAndMakeVisible (anchor);
        anchor.setTopLeftPosition (300, 20);
        setSize (600, 400);
    }
    bq2::motion::Animator& animator() override { return clock; }

    bq2::motion::Animator clock { bq2::motion::FrameSourceFactory {} };
    juce::Component panel, inner;
    juce::TextEditor field;
    bq2::widgets::Button anchor { "View" };
};

struct Sized : juce::Component
{
    Sized() { setSize (160, 80); }
};
} // namespace

TEST (KeyFocusKeeper, clicksOutsideFocusTakersGiveTheFocusBackToTheEditor)
{
    Editor editor;
    qv_test::GuiTestWindow window (editor, editor.getWidth(), editor.getHeight());
    bq2::editor::KeyFocusKeeper keeper (editor);

    // A text field keeps the focus a click gave it.
    window.click (editor.field);
    ASSERT_TRUE (window.focus (editor.field));
    window.click (editor.field);
    EXPECT_TRUE (editor.field.hasKeyboardFocus (true));

    // A click on the background, two levels down, brings the focus to the editor.
    window.click (editor.inner);
    EXPECT_TRUE (editor.hasKeyboardFocus (false));

    // A click inside an open popover changes nothing.
    bq2::widgets::Popover popover ("View settings");
    Sized content;
    popover.setContent (&content);
    popover.showAt (editor.anchor, false, 6);
    ASSERT_TRUE (popover.isOpen());
    auto* focusedInPopover = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focusedInPopover, &editor);
    window.click (content);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusedInPopover);
}
