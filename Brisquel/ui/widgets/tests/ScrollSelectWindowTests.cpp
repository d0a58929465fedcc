/*
 * Tests scroll areas, the drop-down Select and the KeyHint label through their public calls,
 * simulated input and pixels read from snapshots. Tests that need focus, clicks or menus place the
 * widget on a Stage inside a test window. Menus open and answer through the message loop, so those
 * tests wait for a condition, or let the loop run for a while when they want to show that nothing
 * happens. Select tests collect the onChange calls in a vector and compare the whole sequence,
 * which also catches extra notifications.
 */
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/widgets/overlay/Dialog.h>
#include <Brisquel/ui/widgets/scroll/ScrollArea.h>
#include <Brisquel/ui/widgets/select/Select.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

using namespace bq2::widgets;

namespace
{
// Scrollable content of a fixed size. The even fill matters to the focus ring test, which compares
// two pixels and needs them equal when no ring is drawn.
struct Page : juce::Component
{
    Page (int w, int h) { setSize (w, h); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

// Host for the widgets under test. It accepts keyboard focus so that a test can take the focus
// away from a widget by giving it to the stage.
struct Stage : juce::Component
{
    Stage()
    {
        setWantsKeyboardFocus (true);
        setSize (400, 300);
    }
    // Adds the component without taking ownership, so the test's own object decides how long it
    // lives.
    void place (juce::Component& c, int x, int y)
    {
        addAndMakeVisible (c);
        c.setTopLeftPosition (x, y);
    }
    void paint (juce::Graphics& g) override { g.fillAll (bq2::theme::Palette::window); }
};

/** The open popup menu: menus open inside the window of the component that opened them. */
juce::Component* openMenuWindow (const juce::Component& testContent)
{
    // The search starts at the top-level component because the menu is a child of that one and not
    // of the test's content. The result is null while no menu is visible, which lets callers poll
    // for opening and closing.
    auto* top = testContent.getTopLevelComponent();
    for (auto* c : top->getChildren())
        if (c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

/** Picks the menu's item with the keyboard: Down moves from no highlight onto the items, then Return. */
void chooseFromMenu (const juce::Component& testContent, int index)
{
    juce::Component* menu = nullptr;
    // The menu opens with a delay, so the pointer is set inside the polled condition. A failed
    // assertion leaves just this helper; the calling test carries on.
    ASSERT_TRUE (qv_test::waitFor ([&] { return (menu = openMenuWindow (testContent)) != nullptr; }));
    // One press more than the index, since the first Down lands on item 0: index 2 takes three
    // presses.
    for (int i = 0; i <= index; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace

TEST (ScrollArea, livingAreasShareOneBarLookAndALaterAreaGetsANewOne)
{
    const ScrollArea::BarLook* first = nullptr;
    std::weak_ptr<ScrollArea::BarLook> watch;
    {
        ScrollArea a ("A"), b ("B");
        first = &a.getBarLook();
        EXPECT_EQ (first, &b.getBarLook());
        EXPECT_EQ (&a.getVerticalScrollBar().getLookAndFeel(), first);
        EXPECT_EQ (&a.getHorizontalScrollBar().getLookAndFeel(), first);
        // A weak pointer watches the look without keeping it alive. The raw pointer above is
        // compared only inside this block, because it dangles afterwards.
        watch = ScrollArea::sharedBarLook();
    }
    EXPECT_TRUE (watch.expired()) << "the look lives only while a scroll area does";
    ScrollArea later ("C");
    EXPECT_EQ (later.getScrollBarThickness(), 6);
    // The constructor's text becomes the title and leaves the component name empty.
    EXPECT_EQ (later.getName(), juce::String());
    EXPECT_EQ (later.getTitle(), "C");
}

TEST (ScrollArea, thumbColoursFollowTheMouseAndAnEmptyThumbDrawsNothing)
{
    ScrollArea area ("A");
    auto& look = area.getBarLook();
    auto& bar = area.getVerticalScrollBar();
    const struct
    {
        // The thumb starts at y 20, so with a length of 40 it covers the pixel read at y 40 but
        // not the one at y 10. A length of 0 must draw nothing, even with the mouse over and down.
        int thumb;
        bool over, down;
        juce::Colour expected;
    } cases[] = {
        { 40, false, false, bq2::theme::Palette::lineStrong },
        { 40, true, false, bq2::theme::Palette::lineControl },
        { 40, true, true, bq2::theme::Palette::decoration },
        { 0, true, true, juce::Colours::transparentBlack },
    };
    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 6, 100, true);
        {
            juce::Graphics g (image);
            look.drawScrollbar (g, bar, 0, 0, 6, 100, true, 20, c.thumb, c.over, c.down);
        }
        EXPECT_EQ (image.getPixelAt (3, 40), c.expected) << c.thumb << c.over << c.down;
        EXPECT_EQ (image.getPixelAt (3, 10), juce::Colours::transparentBlack) << "no track";
    }
    EXPECT_FALSE (look.areScrollbarButtonsVisible());
    EXPECT_EQ (look.getMinimumScrollbarThumbSize (bar), 18);
}

TEST (ScrollArea, focusRingOnlyForKeyboardFocusAndNoSidewaysScrolling)
{
    Stage stage;
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    ScrollArea area ("Files");
    Page page (200, 600);
    area.setBounds (0, 0, 300, 200);
    area.setViewedComponent (&page, false);
    stage.place (area, 20, 20);

    // Compares the top edge with a pixel four rows further in. Both lie over the evenly filled
    // page, so they differ only when a ring is drawn along the edge.
    const auto ringShown = [&]
    {
        auto shot = area.createComponentSnapshot (area.getLocalBounds());
        return shot.getPixelAt (area.getWidth() / 2, 0) != shot.getPixelAt (area.getWidth() / 2, 4);
    };

    window.click (area, { 100, 100 });
    ASSERT_TRUE (area.hasKeyboardFocus (false));
    EXPECT_FALSE (ringShown()) << "a click shows no ring";
    // Moves the focus away first, so that the area gains it afresh and not as a leftover of the
    // click.
    stage.grabKeyboardFocus();
    ASSERT_TRUE (window.focus (area));
    EXPECT_TRUE (ringShown()) << "programmatic focus shows it";
    area.setAlwaysOutlined (true);
    // With the focus on the stage, the outline can only come from setAlwaysOutlined.
    stage.grabKeyboardFocus();
    EXPECT_TRUE (ringShown()) << "always outlined";
    area.setAlwaysOutlined (false);

    EXPECT_FALSE (area.getHorizontalScrollBar().isVisible());
    EXPECT_TRUE (area.getVerticalScrollBar().isVisible());
    // The page is 200 wide in an area of 300, so the requested 50 is cut back to 0.
    area.setViewPosition (50, 0);
    EXPECT_EQ (area.getViewPositionX(), 0) << "narrow content cannot scroll sideways";
}

TEST (ScrollArea, keysScrollToWholePixelsAndOtherKeysPassOn)
{
    Stage stage;
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    ScrollArea area ("Files");
    Page page (280, 1000);
    area.setBounds (0, 0, 300, 173);
    area.setViewedComponent (&page, false);
    stage.place (area, 0, 0);
    ASSERT_TRUE (window.focus (area));

    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::pageDownKey)));
    EXPECT_GT (area.getViewPositionY(), 0);
    // The bar holds its position as a double. Equality with the integer view position shows that
    // no fraction of a pixel is left over after the page step.
    EXPECT_EQ ((double) area.getViewPositionY(), area.getVerticalScrollBar().getCurrentRangeStart());
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::endKey)));
    // The furthest position is content height minus view height, 827 here.
    EXPECT_EQ (area.getViewPositionY(), 1000 - 173);
    EXPECT_FALSE (area.keyPressed (juce::KeyPress ('a')));
}

TEST (Select, itemsClampTheIndexSilentlyAndUserChoicesNotifyOnce)
{
    Select select ("Sample rate");
    std::vector<int> changes;
    select.onChange = [&changes] (int i) { changes.push_back (i); };
    EXPECT_EQ (select.getSelectedIndex(), -1);
    EXPECT_EQ (select.getBounds().getWidth(), 130);

    select.setItems ({ "44.1 kHz", "48 kHz", "96 kHz" });
    EXPECT_EQ (select.getSelectedIndex(), 0) << "no selection becomes the first item";
    // Only the first of these calls notifies. The repeat changes nothing, and 3 and -1 are out of
    // range and ignored, not clamped.
    select.setSelectedIndex (2);
    select.setSelectedIndex (2);
    select.setSelectedIndex (3);
    select.setSelectedIndex (-1);
    // Index 2 no longer exists in a list of two, so the selection moves to 1, without calling
    // onChange.
    select.setItems ({ "44.1 kHz", "48 kHz" });
    EXPECT_EQ (select.getSelectedIndex(), 1) << "moved to the last item";
    EXPECT_EQ (select.getSelectedText(), "48 kHz");
    select.setIndexSilently (0);
    select.setIndexSilently (7);
    EXPECT_EQ (select.getSelectedIndex(), 0);
    // An empty list takes the selection back to -1, and opening the menu then adds no change. The
    // single entry checked below is the earlier choice of index 2.
    select.setItems ({});
    EXPECT_EQ (select.getSelectedIndex(), -1);
    EXPECT_EQ (select.getSelectedText(), juce::String());
    select.showMenu();
    EXPECT_THAT (changes, testing::ElementsAre (2));

    // The long item pushes the width past the minimum: its text width plus 10, rounded up, plus
    // 24. With a short item alone the width falls back to 130.
    select.setItems ({ "a", juce::String::repeatedString ("Wide item ", 8) });
    const auto font = bq2::theme::font (13.0f, 400);
    EXPECT_EQ (select.getPreferredWidth(),
               (int) std::ceil (bq2::theme::textWidth (font, select.getItems()[1]) + 10.0f) + 24);
    select.setItems ({ "a" });
    EXPECT_EQ (select.getPreferredWidth(), 130);
}

TEST (Select, keysMoveTheChoiceAndAreConsumedAtTheEnds)
{
    Select select ("Days");
    select.setItems ({ "1", "7", "30" });
    std::vector<int> changes;
    select.onChange = [&changes] (int i) { changes.push_back (i); };

    // The steps run in order on the same Select, so each expected index builds on the row before.
    // Plain navigation keys are consumed even when the choice cannot move, while those with Ctrl
    // or Alt are left for others.
    const struct
    {
        int key;
        juce::ModifierKeys mods;
        bool consumed;
        int index;
    } steps[] = {
        { juce::KeyPress::upKey, {}, true, 0 },   // already first
        { juce::KeyPress::downKey, {}, true, 1 },
        { juce::KeyPress::endKey, {}, true, 2 },
        { juce::KeyPress::downKey, {}, true, 2 }, // already last
        { juce::KeyPress::homeKey, {}, true, 0 },
        { juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, false, 0 },
        { juce::KeyPress::downKey, juce::ModifierKeys::altModifier, false, 0 },
        { 'x', {}, false, 0 },
    };
    for (const auto& s : steps)
    {
        EXPECT_EQ (select.keyPressed (juce::KeyPress (s.key, s.mods, 0)), s.consumed) << s.key;
        EXPECT_EQ (select.getSelectedIndex(), s.index) << s.key;
    }
    // Down gives 1, End gives 2 and Home gives 0. The two presses at the ends and the unconsumed
    // keys add no entry.
    EXPECT_THAT (changes, testing::ElementsAre (1, 2, 0));

    // Disabling blocks setSelectedIndex as well as the keys, so the index stays 0.
    select.setEnabled (false);
    EXPECT_FALSE (select.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    select.setSelectedIndex (2);
    EXPECT_EQ (select.getSelectedIndex(), 0);
}

TEST (Select, theMenuChoiceNotifiesButTheCurrentItemAndAClosedHolderDoNot)
{
    Stage stage;
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    // Held by pointer so that the test can destroy it while its menu is still open.
    auto select = std::make_unique<Select> ("Sample rate");
    select->setItems ({ "44.1 kHz", "48 kHz", "96 kHz" });
    std::vector<int> changes;
    select->onChange = [&changes] (int i) { changes.push_back (i); };
    stage.place (*select, 20, 20);

    window.click (*select);
    EXPECT_TRUE (select->hasKeyboardFocus (false)) << "a click focuses a select";
    chooseFromMenu (stage, 2);
    ASSERT_TRUE (qv_test::waitFor ([&] { return ! changes.empty(); }));
    EXPECT_THAT (changes, testing::ElementsAre (2));
    // The old menu has to be gone before the next showMenu, or the helper could find it and send
    // the keys there.
    ASSERT_TRUE (qv_test::waitFor ([&] { return openMenuWindow (stage) == nullptr; }));

    select->showMenu();
    chooseFromMenu (stage, 2);
    ASSERT_TRUE (qv_test::waitFor ([&] { return openMenuWindow (stage) == nullptr; }));
    // There is no condition to wait for when nothing should happen, so the loop gets 50 ms in
    // which a stray notification could arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_THAT (changes, testing::ElementsAre (2)) << "the current item changes nothing";

    select->showMenu();
    ASSERT_TRUE (qv_test::waitFor ([&] { return openMenuWindow (stage) != nullptr; }));
    // The menu outlives its Select here. Dismissing it and running the loop lets its result come
    // in, which must not lead to a change being reported.
    select.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_THAT (changes, testing::ElementsAre (2));
}

TEST (Select, aDisabledSelectIgnoresClicksAndPaintsFaded)
{
    Stage stage;
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    Select select ("Days");
    select.setItems ({ "1", "7" });
    stage.place (select, 20, 20);
    // Takes a new snapshot on every call, so it shows the state at that moment.
    const auto fieldPixel = [&] { return select.createComponentSnapshot (select.getLocalBounds()).getPixelAt (60, 14); };
    EXPECT_EQ (fieldPixel(), bq2::theme::Palette::well);

    select.setEnabled (false);
    window.click (select);
    // A menu would not have to appear at once, so the loop runs before its absence is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (openMenuWindow (stage), nullptr);
    // The tolerance covers the 8-bit alpha: 0.35 of 255 is 89.25, which can only be stored as a
    // whole number.
    EXPECT_NEAR (fieldPixel().getFloatAlpha(), 0.35f, 0.01f);
}

TEST (KeyHint, widthFollowsTheTextWithAMinimumAndSetTextKeepsTheSize)
{
    const auto font = bq2::theme::font (10.0f, 400);
    KeyHint wide ("Shift+Space");
    EXPECT_EQ (wide.getWidth(), (int) std::ceil (bq2::theme::textWidth (font, "Shift+Space")) + 8);
    EXPECT_EQ (wide.getHeight(), 16);
    KeyHint narrow ("I");
    EXPECT_EQ (narrow.getWidth(), 16);
    EXPECT_EQ (narrow.getTitle(), "I");
    // New text updates the title but not the width, so whoever lays out the hint has to apply
    // getPreferredWidth itself.
    narrow.setText ("Ctrl+Shift+Z");
    EXPECT_EQ (narrow.getWidth(), 16);
    EXPECT_EQ (narrow.getTitle(), "Ctrl+Shift+Z");
    EXPECT_GT (narrow.getPreferredWidth(), 16);
    // Both flags start as true, so the call has to clear them for the check to pass: the hint lets
    // clicks through to what lies beneath.
    bool self = true, children = true;
    narrow.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}
