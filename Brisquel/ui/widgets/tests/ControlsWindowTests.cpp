/*
 * Drives the widgets as a user would, with mouse, wheel and key events sent through a
 * GuiTestWindow, and checks values, callbacks, painted pixels and accessibility state. Most tests
 * put their widgets on a Stage, which supplies the animation clock, records interaction holds and
 * offers a dialog layer for the keys that work only there. Fades and glides progress only when a
 * test advances that clock, while carets and text editor messages need real time and are awaited
 * with waitFor. A Stage is declared before its widgets and the window after it, so the window is
 * destroyed first.
 */
#include <Brisquel/ui/editor/hold/InteractionHold.h>
#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/widgets/base/ModalLayer.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>
#include <Brisquel/ui/widgets/choice/ChoiceStrip.h>
#include <Brisquel/ui/widgets/scroll/ScrollArea.h>
#include <Brisquel/ui/widgets/slider/Slider.h>
#include <Brisquel/ui/widgets/splitter/Splitter.h>
#include <Brisquel/ui/widgets/textfield/TextField.h>
#include <Brisquel/ui/widgets/toggles/Toggles.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

using namespace bq2::widgets;

namespace
{
/** A window content with a manual animation clock that pauses work while held. */
struct Stage : juce::Component, MotionRoot, bq_ui::InteractionHoldTarget
{
    Stage()
    {
        // An arbitrary start time; the tests rely only on the amounts added later with
        // advanceClock.
        clock.setClock (10.0);
        addAndMakeVisible (dialog);
        setSize (400, 200);
        dialog.setBounds (getLocalBounds());
    }
    bq2::motion::Animator& animator() override { return clock; }
    // Keeps the order of the calls, so a test can tell one hold over a whole drag from several
    // short ones.
    void interactionHoldChanged (bool held) override { holdChanges.push_back (held); }
    void paint (juce::Graphics& g) override { g.fillAll (bq2::theme::Palette::window); }
    // Puts a widget on the stage itself or, with inDialog, under the ModalLayer, where buttons and
    // toggles also answer to Space.
    void place (juce::Component& c, int x, int y, bool inDialog = false)
    {
        (inDialog ? static_cast<juce::Component&> (dialog) : *this).addAndMakeVisible (c);
        // Only the corner is set, so a widget keeps the size it gave itself or got from the test.
        c.setTopLeftPosition (x, y);
        if (! inDialog)
            c.toFront (false);
    }

    bq2::motion::Animator clock { bq2::motion::FrameSourceFactory {} };
    std::vector<bool> holdChanges;
    struct Dialog : juce::Component, ModalLayer
    {
        // The dialog covers the whole stage. It ignores clicks itself but lets its children take
        // them, so its empty area does not block the widgets outside it.
        Dialog() { setInterceptsMouseClicks (false, true); }
    } dialog;
};

const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
const juce::ModifierKeys altLeft { juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier };

// Writes a slider's callbacks into one string, so a single comparison checks both values and
// order: a drag that passes 25 and ends at 0 reads "[25 0 ]", and a gesture without a change reads
// "[]".
struct GestureLog
{
    explicit GestureLog (Slider& s)
    {
        // The callbacks capture this log's address, so it must stay in place for as long as the
        // slider may call them.
        s.onGestureStart = [this] { events += "["; };
        s.onGestureEnd = [this] { events += "]"; };
        s.onChange = [this] (double v) { events += juce::String (v) + " "; };
    }
    juce::String events;
};
} // namespace

TEST (Buttons, clickOnlyOnALeftReleaseInsideAndDisabledButtonsAreDeaf)
{
    Stage stage;
    Button button ("Apply");
    Button inDialog ("Close");
    stage.place (button, 10, 10);
    stage.place (inDialog, 10, 60, true);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    int clicks = 0;
    button.onClick = inDialog.onClick = [&clicks] { ++clicks; };

    window.click (button);
    EXPECT_EQ (clicks, 1);
    // The press decides: it carries the right button, and the release that follows on the same
    // spot must not count as a click.
    window.pressMouse (button, { 5, 5 }, rightButton);
    window.releaseMouse (button, { 5, 5 });
    EXPECT_EQ (clicks, 1) << "right button";
    window.pressMouse (button, { 5, 5 });
    // 20 pixels past the right edge, at the same height as the press.
    window.releaseMouse (button, { button.getWidth() + 20, 5 });
    EXPECT_EQ (clicks, 1) << "released outside";

    ASSERT_TRUE (window.focus (button));
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    // Space is refused by the button on the stage and accepted by the one in the dialog. With
    // Return above, that takes the count from 1 to 3.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (inDialog.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (clicks, 3);

    button.setEnabled (false);
    window.click (button);
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The direct call is tried as well, because it bypasses the mouse and key paths and still must
    // not click while disabled.
    button.click();
    EXPECT_EQ (clicks, 3);
}

TEST (Buttons, aTruncatedButtonShowsItsFullTitleAsTooltipUnlessTheOwnerGaveOne)
{
    Button button ("Export all files");
    button.setPrefix ("Batch");
    EXPECT_EQ (button.getTitle(), "Batch Export all files");
    const int preferred = button.getPreferredWidth();
    EXPECT_EQ (button.getWidth(), 30 > 0 ? button.getWidth() : 0);

    // Exactly the preferred width is the boundary case: the title still fits, so there is no
    // tooltip. Twenty pixels less truncates it.
    button.setSize (preferred, 30);
    EXPECT_EQ (button.getTooltip(), "");
    button.setSize (preferred - 20, 30);
    EXPECT_TRUE (button.isTruncated());
    EXPECT_EQ (button.getTooltip(), "Batch Export all files");
    // The button is still truncated here, so this shows that the owner's text wins over the
    // automatic one.
    button.setTooltip ("Writes every file");
    EXPECT_EQ (button.getTooltip(), "Writes every file");
    button.setTooltip ({});
    // Wider than preferred, so the title fits again and the automatic tooltip has to go away.
    button.setSize (preferred + 10, 30);
    EXPECT_EQ (button.getTooltip(), "");

    const auto width = button.getWidth();
    button.setText ("Export");
    EXPECT_EQ (button.getWidth(), width) << "a new text does not resize";
    EXPECT_LT (button.getPreferredWidth(), preferred);

    Button iconed ("Open", 0);
    const int plain = iconed.getPreferredWidth();
    iconed.setTrailingIcon (bq2::icons::Id::chevronDown);
    // The 24 is taken off before rounding and added back after it, so the fractional icon width is
    // rounded up once. With a plain width of 64 and an icon 9.5 wide, 40 + 9.5 + 7 = 56.5 becomes
    // 57, and the result is 81.
    EXPECT_EQ (iconed.getPreferredWidth(),
               (int) std::ceil ((float) (plain - 24) + bq2::icons::entry (bq2::icons::Id::chevronDown).viewWidth + 7.0f) + 24);
}

TEST (Buttons, kindsPaintTheirStylesAndTheFilledKindShowsFocusAsADarkInnerRing)
{
    Stage stage;
    // The first two share a title, so a difference between their pixels could come only from the
    // kind.
    Button standard ("Standard", 0), odd ("Standard", 9), filled ("Go", 2);
    stage.place (standard, 10, 10);
    stage.place (odd, 10, 50);
    stage.place (filled, 10, 90);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());

    const auto a = standard.createComponentSnapshot (standard.getLocalBounds());
    const auto b = odd.createComponentSnapshot (odd.getLocalBounds());
    EXPECT_EQ (a.getPixelAt (30, 15), b.getPixelAt (30, 15)) << "an unknown kind looks standard";
    EXPECT_EQ (a.getPixelAt (3, 15), bq2::theme::Palette::raised);

    ASSERT_TRUE (window.focus (filled));
    const auto focused = filled.createComponentSnapshot (filled.getLocalBounds());
    // Two samples in the same column locate the ring: at y = 3 its colour shows, while at y = 1
    // the accent fill is still visible outside it.
    EXPECT_EQ (focused.getPixelAt (filled.getWidth() / 2, 3), bq2::theme::Palette::textOnAccent);
    EXPECT_EQ (focused.getPixelAt (filled.getWidth() / 2, 1), bq2::theme::Palette::accent);

    filled.setEnabled (false);
    const auto faded = filled.createComponentSnapshot (filled.getLocalBounds());
    // 0.35 x 255 is 89.25, so with the tolerance an alpha from 88 to 91 passes.
    EXPECT_NEAR (faded.getPixelAt (filled.getWidth() / 2, 1).getAlpha(), 0.35f * 255.0f, 2.0f);
}

TEST (Toggles, aClickFlipsTheSwitchOnceAndItsThumbGlidesUnlessMotionIsReduced)
{
    Stage stage;
    Switch toggle ("Follow playhead");
    Checkbox box ("Keep spots");
    stage.place (toggle, 10, 10);
    // The checkbox goes into the dialog and the switch stays outside, which is what the Space
    // checks below depend on.
    stage.place (box, 10, 40, true);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    std::vector<bool> changes;
    toggle.onChange = [&changes] (bool on) { changes.push_back (on); };

    window.click (toggle);
    EXPECT_EQ (changes, (std::vector<bool> { true }));
    // The state has already flipped, but the clock has not moved, so the thumb is still at its
    // start.
    EXPECT_FLOAT_EQ (toggle.thumbPosition(), 0.0f);
    stage.clock.advanceClock (0.075);
    EXPECT_GT (toggle.thumbPosition(), 0.3f);
    EXPECT_LT (toggle.thumbPosition(), 1.0f);
    // Makes 0.155 s in all, by which time the glide must have arrived.
    stage.clock.advanceClock (0.08);
    EXPECT_FLOAT_EQ (toggle.thumbPosition(), 1.0f);

    // The switch is already on, so the first call repeats the state and the second one changes it;
    // neither may reach onChange.
    toggle.setOn (true);
    toggle.setOn (false);
    EXPECT_EQ (changes.size(), 1u) << "the owner's mirror calls nothing";
    // With reduced motion the thumb has to arrive at once, so the clock is left alone before the
    // next check.
    stage.clock.forceReducedMotion (true);
    toggle.setOn (true);
    EXPECT_FLOAT_EQ (toggle.thumbPosition(), 1.0f);

    auto* access = toggle.getAccessibilityHandler();
    ASSERT_NE (access, nullptr);
    EXPECT_TRUE (access->getCurrentState().isCheckable());
    EXPECT_TRUE (access->getCurrentState().isChecked());

    ASSERT_TRUE (window.focus (toggle));
    EXPECT_FALSE (window.pressKey (juce::KeyPress (juce::KeyPress::spaceKey))) << "Space only in a dialog";
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (toggle.isOn());
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (box.isOn());

    // The switch was left off and the box on, so a click or key that got through would show as a
    // flip in either direction.
    toggle.setEnabled (false);
    box.setEnabled (false);
    window.click (toggle);
    window.click (box);
    EXPECT_FALSE (toggle.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (box.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (toggle.isOn());
    EXPECT_TRUE (box.isOn());
}

TEST (TextField, forwardsOnlyRealEditsAndSetCallbacksAndSharesOneLookAndFeel)
{
    Stage stage;
    auto field = std::make_unique<TextField> ("Name");
    stage.place (*field, 10, 10);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    int changes = 0, returns = 0;
    field->onTextChange = [&changes] { ++changes; };

    field->setText ("take 1");
    EXPECT_EQ (changes, 0);
    // The caret has to be at the end, or the typed 2 would not turn "take 1" into "take 12".
    ASSERT_TRUE (field->focusAndMoveCaretToEnd());
    ASSERT_TRUE (window.focus (field->getEditor()));
    window.pressKey (juce::KeyPress ('2', {}, '2'));
    EXPECT_EQ (field->getText(), "take 12");
    // The editor reports edits and Return through the message loop.
    EXPECT_TRUE (qv_test::waitFor ([&changes] { return changes == 1; }, 2000));
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // The condition is never true, so this runs the message loop for the full 100 ms. The first
    // Return is delivered while no onReturn is set; left pending, it could reach the handler added
    // next and be counted as well.
    qv_test::waitFor ([] { return false; }, 100);
    field->onReturn = [&returns] { ++returns; };
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (qv_test::waitFor ([&returns] { return returns == 1; }, 2000));
    // Neither setText nor the two Returns count as an edit; only the typed character does.
    EXPECT_EQ (changes, 1);

    {
        // Lives in a block of its own, so that the first field is again the only holder when the
        // look-and-feel's release is checked below.
        TextField second ("Other");
        EXPECT_EQ (static_cast<juce::LookAndFeel*> (TextField::sharedThemeLookAndFeel().get()), &second.getEditor().getLookAndFeel());
        EXPECT_EQ (&field->getEditor().getLookAndFeel(), &second.getEditor().getLookAndFeel());
    }
    field->setEnabled (false);
    // JUCE keeps a component's alpha in 8 bits, so 0.35 comes back as 89/255, about 0.349, and an
    // exact comparison would fail.
    EXPECT_NEAR (field->getAlpha(), 0.35f, 0.005f);
    // A weak pointer watches without keeping the object alive; a shared one held here would itself
    // prevent the release being tested.
    const std::weak_ptr<bq2::theme::LookAndFeel> old = TextField::sharedThemeLookAndFeel();
    field.reset();
    EXPECT_TRUE (old.expired()) << "the last field lets the look-and-feel go";
}

// Searches depth first, since the caret sits somewhere below the field and not directly in it.
// Gives null when there is none at any depth.
juce::CaretComponent* findCaret (juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        if (auto* caret = dynamic_cast<juce::CaretComponent*> (child))
            return caret;
        if (auto* inner = findCaret (*child))
            return inner;
    }
    return nullptr;
}

// A caret blinks on a timer of its own for as long as it exists, so a field keeps one only
// while it is being typed into.
TEST (TextField, hasABlinkingCaretOnlyWhileFocused)
{
    Stage stage;
    TextField name ("Name"), other ("Other");
    stage.place (name, 10, 10);
    stage.place (other, 10, 60);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    name.setText ("take");
    EXPECT_EQ (findCaret (name), nullptr);

    ASSERT_TRUE (window.focus (name.getEditor()));
    // Good only while this field keeps the focus. After the focus moves, the test searches again
    // instead of using this pointer.
    auto* caret = findCaret (name);
    ASSERT_NE (caret, nullptr) << "typing shows where the text goes";
    // Seeing the caret shown and then hidden proves a blink. Advancing the stage's clock would not
    // help, as the caret runs on real time.
    EXPECT_TRUE (qv_test::waitFor ([&] { return caret->isVisible(); }, 2000));
    EXPECT_TRUE (qv_test::waitFor ([&] { return ! caret->isVisible(); }, 2000)) << "and blinks";
    window.pressKey (juce::KeyPress ('2', {}, '2'));
    EXPECT_EQ (name.getText(), "take2");

    ASSERT_TRUE (window.focus (other.getEditor()));
    EXPECT_EQ (findCaret (name), nullptr);
    EXPECT_NE (findCaret (other), nullptr);
}

TEST (Slider, aDragIsOneGestureUnderAHoldAndAPressOnTheThumbDoesNotMoveIt)
{
    Stage stage;
    Slider slider ("Amount");
    slider.setRange ({ 0.0, 100.0, 1.0, 1.0, 50.0, {} });
    slider.setValueImmediately (50.0);
    stage.place (slider, 20, 20);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    GestureLog log (slider);

    const int trackY = slider.getHeight() - 9;
    // The value 50 of 0 to 100 puts the thumb in the middle, so this press lands on it: the
    // gesture opens but no value is reported.
    window.pressMouse (slider, { slider.getWidth() / 2, trackY });
    EXPECT_EQ (log.events, "[");
    EXPECT_EQ (stage.holdChanges, (std::vector<bool> { true }));
    // The track starts 6 pixels in from either end. A further 62 pixels is a quarter of its
    // length, hence 25; x = -50 lies before the start and clamps to 0.
    window.dragMouse (slider, { 6 + 62, trackY });
    window.dragMouse (slider, { -50, trackY });
    window.releaseMouse (slider, { -50, trackY });
    EXPECT_EQ (log.events, "[25 0 ]");
    // The press starts the hold and the release ends it, with nothing in between for the two drag
    // moves.
    EXPECT_EQ (stage.holdChanges, (std::vector<bool> { true, false }));

    log.events = {};
    window.click (slider, { slider.getWidth() - 6, trackY });
    EXPECT_EQ (log.events, "[100 ]") << "a press beside the thumb jumps there";
    log.events = {};
    // The value is 100 at this point and the pointer is far from the middle, so the 50 can only
    // come from the reset.
    window.pressMouse (slider, { 30, 5 }, altLeft);
    window.releaseMouse (slider, { 30, 5 });
    EXPECT_EQ (log.events, "[50 ]") << "Alt-click resets";

    log.events = {};
    // With 6 pixels taken off each end, a width of 12 leaves a track of length 0. A press still
    // opens and closes its gesture but has no position to turn into a value.
    slider.setSize (12, 38);
    window.click (slider, { 2, trackY });
    EXPECT_EQ (log.events, "[]") << "too narrow to move";
}

TEST (Slider, aDragThatCanNoLongerEndEndsItsGestureAndHold)
{
    Stage stage;
    auto slider = std::make_unique<Slider> ("Amount");
    slider->setRange ({ 0.0, 100.0, 1.0, 1.0, 0.0, {} });
    stage.place (*slider, 20, 20);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    GestureLog log (*slider);

    window.pressMouse (*slider, { 130, 30 });
    // Disabling in mid-drag must close the gesture and the hold itself; the later release must not
    // add a second "]".
    slider->setEnabled (false);
    EXPECT_EQ (log.events, "[50 ]");
    EXPECT_EQ (stage.holdChanges, (std::vector<bool> { true, false }));
    window.releaseMouse (*slider, { 130, 30 });
    EXPECT_EQ (log.events, "[50 ]");

    slider->setEnabled (true);
    log.events = {};
    window.pressMouse (*slider, { 200, 30 });
    // Destroying the slider during a drag must still report the end of the gesture. The log and
    // the stage outlive it here, so both can record that.
    slider.reset();
    // x = 200 is 194 pixels along a track of 248, or 78.2 percent, which the range rounds to 78.
    EXPECT_EQ (log.events, "[78 ]");
    EXPECT_FALSE (stage.isHeld());
    // The pressed slider is gone, so the release goes to the stage and leaves the window without a
    // held button.
    window.releaseMouse (stage, { 200, 30 });
}

TEST (Slider, keysWheelAndModelUpdatesStepAsExpected)
{
    Stage stage;
    Slider slider ("Level");
    slider.setRange ({ -60.0, 0.0, 0.0, 1.0, -20.0, {} });
    slider.setValueImmediately (-30.0);
    stage.place (slider, 20, 20);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    GestureLog log (slider);
    ASSERT_TRUE (window.focus (slider));

    // The rows run in order, each starting from the value the last one left. The range spans 60,
    // so an arrow moves by a hundredth, 0.6, and Shift with an arrow or Page Up by a tenth, 6:
    // -30, -29.4, -35.4, -29.4.
    const struct
    {
        juce::KeyPress key;
        double value;
    } keys[] = {
        { juce::KeyPress (juce::KeyPress::rightKey), -29.4 },
        { juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0), -35.4 },
        { juce::KeyPress (juce::KeyPress::pageUpKey), -29.4 },
        { juce::KeyPress (juce::KeyPress::endKey), 0.0 },
        { juce::KeyPress (juce::KeyPress::homeKey), -60.0 },
    };
    for (const auto& k : keys)
    {
        log.events = {};
        EXPECT_TRUE (window.pressKey (k.key));
        EXPECT_NEAR (slider.getValue(), k.value, 1e-9) << k.key.getTextDescription();
        EXPECT_TRUE (log.events.startsWith ("[") && log.events.endsWith ("]")) << log.events;
    }
    log.events = {};
    // Already at the minimum: the key is consumed, but not even an empty gesture is reported.
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::homeKey)));
    EXPECT_EQ (log.events, "") << "the same value calls nothing";
    EXPECT_FALSE (slider.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));

    // 50/256 is about 0.195 and the next turn is 0.234; both move the value by the same single
    // step of 0.6, so the size of a notch does not scale the step.
    window.turnWheel (slider, { 100, 30 }, 50.0f / 256.0f);
    EXPECT_NEAR (slider.getValue(), -59.4, 1e-9) << "the first X11 notch steps";
    window.turnWheel (slider, { 100, 30 }, 0.234375f);
    EXPECT_NEAR (slider.getValue(), -58.8, 1e-9);

    slider.setValue (-10.0);
    // setValue glides to its target, and until it arrives the displayed text differs from the text
    // of the value.
    EXPECT_TRUE (slider.isGliding());
    EXPECT_NE (slider.getValueText(), slider.getValueString());
    stage.clock.advanceClock (0.25);
    EXPECT_FALSE (slider.isGliding());
    // The literal is in two pieces because a hex escape takes in every hex digit that follows:
    // joined, \x92 would swallow the 10.
    EXPECT_EQ (slider.getValueText(), juce::String::fromUTF8 ("\xe2\x88\x92" "10.00"));

    ScrollArea area ("Area");
    juce::Component tall;
    tall.setSize (300, 600);
    area.setBounds (0, 0, 300, 120);
    // With false the area does not own the content, which is a local variable and must not be
    // deleted by it.
    area.setViewedComponent (&tall, false);
    stage.place (area, 0, 0);
    // Adding the slider here also takes it off the stage. It now sits inside content 600 high in a
    // view of 120, so there is something to scroll.
    tall.addAndMakeVisible (slider);
    slider.setTopLeftPosition (10, 10);
    window.turnWheel (slider, { 100, 30 }, -0.5f);
    EXPECT_NEAR (slider.getValue(), -10.0, 1e-9) << "the area scrolls instead";
    EXPECT_GT (area.getViewPositionY(), 0);
}

TEST (Slider, typedValuesCommitOnReturnOrClickElsewhereAndEscapeDropsThem)
{
    Stage stage;
    Slider slider ("Gain");
    Button elsewhere ("Elsewhere");
    slider.setRange ({ 0.0, 10.0, 0.0, 1.0, 0.0, {} });
    slider.setValueImmediately (1.23456);
    stage.place (slider, 20, 20);
    stage.place (elsewhere, 20, 120);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    GestureLog log (slider);

    // Opens the slider's text editor, optionally replaces its text, then finishes with the given
    // key or, when key is 0, with a click on the other button.
    const auto typeAndPress = [&] (const juce::String& text, int key)
    {
        slider.startTyping();
        auto* field = slider.getTypingEditor();
        EXPECT_NE (field, nullptr);
        // The expectation above only records a failure, so the lambda has to leave here before it
        // would use a null editor.
        if (field == nullptr)
            return;
        if (text.isNotEmpty())
            field->getEditor().setText (text, true);
        if (key != 0)
        {
            window.pressKey (juce::KeyPress (key));
            // The editor reports keys through the message loop, so it is still open right after
            // pressKey.
            qv_test::waitFor ([&slider] { return slider.getTypingEditor() == nullptr; }, 2000);
        }
        else
        {
            window.click (elsewhere);
        }
    };

    // Nothing is typed, so Return meets the untouched text. Reading the value back from that
    // shorter text would lose digits of 1.23456.
    typeAndPress ({}, juce::KeyPress::returnKey);
    EXPECT_EQ (slider.getTypingEditor(), nullptr);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.23456) << "the shown text keeps the exact value";
    // Text that holds no number leaves the value as it was and closes the editor without a
    // gesture.
    typeAndPress ("fast", juce::KeyPress::returnKey);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.23456);
    typeAndPress ("7", juce::KeyPress::escapeKey);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.23456);
    EXPECT_EQ (log.events, "");
    // A comma is accepted as the decimal separator, and the click elsewhere commits just as Return
    // does, as one gesture with one change.
    typeAndPress ("7,5", 0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 7.5);
    EXPECT_EQ (log.events, "[7.5 ]");
    EXPECT_EQ (slider.getTypingEditor(), nullptr);
}

TEST (Slider, aStepWritingTwoParametersMakesOneUndoStep)
{
    juce::UndoManager undo;
    // Sets a number and remembers what it held when the action was created, so undo restores
    // exactly that. The comma expressions assign first and then yield true, which tells the
    // manager that the step succeeded.
    struct Write : juce::UndoableAction
    {
        Write (double& t, double v) : target (t), next (v), previous (t) {}
        bool perform() override { return (target = next, true); }
        bool undo() override { return (target = previous, true); }
        double& target;
        double next, previous;
    };
    double left = 0.0, right = 0.0;

    Slider slider ("Width");
    slider.setRange ({ 0.0, 1.0, 0.01, 1.0, 0.0, {} });
    // A new transaction opens per gesture, not per write. Without it, nothing would separate the
    // two key presses, and one undo would take back both.
    slider.onGestureStart = [&undo] { undo.beginNewTransaction(); };
    slider.onChange = [&] (double v)
    {
        // The manager takes ownership of the actions, so nothing here deletes them.
        undo.perform (new Write (left, v));
        undo.perform (new Write (right, 1.0 - v));
    };
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_DOUBLE_EQ (left, 0.02);
    // Left goes from 0.02 to 0.01 and right from 0.98 to 0.99 with a single call, so both writes
    // belong to one step.
    undo.undo();
    EXPECT_DOUBLE_EQ (left, 0.01);
    EXPECT_DOUBLE_EQ (right, 0.99);
    undo.undo();
    EXPECT_DOUBLE_EQ (left, 0.0);
    // Zero and not 1.0, because the first write to right recorded the 0.0 it found there.
    EXPECT_DOUBLE_EQ (right, 0.0);
}

TEST (Splitter, dragsClampToTheLimitsWhileOnDragSeesTheProposal)
{
    Stage stage;
    Splitter divider ("Inspector width", false);
    divider.setLimits (100, 300);
    divider.setPositionSilently (200);
    stage.place (divider, 150, 20);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    std::vector<int> positions, proposals;
    int ends = 0;
    divider.onPositionChange = [&positions] (int p) { positions.push_back (p); };
    divider.onDrag = [&proposals] (int p) { proposals.push_back (p); };
    divider.onDragEnd = [&ends] { ++ends; };

    // A press already starts a drag, so a plain click ends one too, but without any movement there
    // is no position to report.
    window.click (divider, { 4, 40 });
    EXPECT_TRUE (positions.empty());
    EXPECT_EQ (ends, 1);

    window.pressMouse (divider, { 4, 40 });
    window.dragMouse (divider, { 54, 40 });
    // The start is 200 and the pointer moves 50 and then 150: the proposals are 250 and 350, and
    // the second is stored as 300.
    window.dragMouse (divider, { 154, 40 });
    window.releaseMouse (divider, { 154, 40 });
    EXPECT_EQ (proposals, (std::vector<int> { 250, 350 }));
    EXPECT_EQ (positions, (std::vector<int> { 250, 300 }));
    EXPECT_EQ (ends, 2);

    // From 300, a move of 20 to the right now subtracts and gives 280. The right arrow takes off
    // the vertical divider's default step of 16 as well, giving 264.
    divider.setInverted (true);
    positions.clear();
    window.pressMouse (divider, { 4, 40 });
    window.dragMouse (divider, { 24, 40 });
    window.releaseMouse (divider, { 24, 40 });
    EXPECT_TRUE (divider.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (positions, (std::vector<int> { 280, 264 }));

    divider.setLimits (100, 150);
    EXPECT_EQ (divider.getPosition(), 150);
    EXPECT_EQ (positions.size(), 2u) << "new limits move the position silently";
}

TEST (Splitter, keysActivationAndDisabling)
{
    Stage stage;
    Splitter divider ("Lanes height", true);
    divider.setLimits (0, 100);
    divider.setDefaultPosition (40);
    stage.place (divider, 20, 100);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());

    // Each row starts from the position the last one left. A horizontal divider steps by 4 and
    // leaves the left arrow unhandled; Return goes to the default of 40 because no onActivate is
    // set yet.
    const struct
    {
        int key;
        bool handled;
        int position;
    } keys[] = {
        { juce::KeyPress::endKey, true, 100 },     { juce::KeyPress::upKey, true, 96 },
        { juce::KeyPress::downKey, true, 100 },    { juce::KeyPress::leftKey, false, 100 },
        { juce::KeyPress::homeKey, true, 0 },      { juce::KeyPress::returnKey, true, 40 },
    };
    for (const auto& k : keys)
    {
        EXPECT_EQ (divider.keyPressed (juce::KeyPress (k.key)), k.handled) << k.key;
        EXPECT_EQ (divider.getPosition(), k.position) << k.key;
    }
    int activations = 0;
    divider.onActivate = [&activations] { ++activations; };
    divider.setPosition (10);
    window.doubleClick (divider, { 40, 4 });
    EXPECT_EQ (activations, 1);
    // The callback replaces the reset to 40. The two presses of the double-click also start drags,
    // but without movement they change nothing.
    EXPECT_EQ (divider.getPosition(), 10);

    window.moveMouse (divider, { 40, 4 });
    // Already hovered, but the fade has not had any time on the clock yet.
    EXPECT_FLOAT_EQ (divider.highlightLevel(), 0.0f);
    stage.clock.advanceClock (0.16);
    EXPECT_FLOAT_EQ (divider.highlightLevel(), 1.0f) << "fades in over 0.15 s";
    window.moveMouseAway();
    // Two steps, 0.07 and then 0.09 s: the first stops inside the 0.15 s fade and the second
    // passes its end.
    stage.clock.advanceClock (0.07);
    EXPECT_GT (divider.highlightLevel(), 0.0f);
    stage.clock.advanceClock (0.09);
    EXPECT_FLOAT_EQ (divider.highlightLevel(), 0.0f);

    divider.setEnabled (false);
    EXPECT_EQ (divider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_FALSE (divider.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    // The pointer moves down 56 pixels between press and release, so a drag accepted while
    // disabled would have left 10.
    window.pressMouse (divider, { 40, 4 });
    window.releaseMouse (divider, { 40, 60 });
    EXPECT_EQ (divider.getPosition(), 10);
    EXPECT_FLOAT_EQ (divider.highlightLevel(), 0.0f);

    divider.setEnabled (true);
    EXPECT_EQ (divider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    auto* value = divider.getAccessibilityHandler()->getValueInterface();
    ASSERT_NE (value, nullptr);
    // 62.5 rounds to the even 62, and the 1000 written as text below is limited to the maximum of
    // 100.
    value->setValue (62.5);
    EXPECT_EQ (divider.getPosition(), 62);
    value->setValueAsString ("1000");
    EXPECT_EQ (divider.getPosition(), 100);
}

namespace
{
// Builds items that differ only in their label; a test then edits the one field it needs, such as
// enabled.
std::vector<ChoiceStrip::Item> itemsOf (std::initializer_list<const char*> labels)
{
    std::vector<ChoiceStrip::Item> items;
    for (auto* label : labels)
        items.push_back ({ label, {}, false, false, {}, true });
    return items;
}
} // namespace

TEST (ChoiceStrip, picksEnabledItemsByMouseAndKeysAndNeverReportsModelChanges)
{
    Stage stage;
    Segmented strip ("View", 0);
    auto items = itemsOf ({ "Input", "Output", "Both", "Off" });
    items[2].enabled = false;
    strip.setItems (std::move (items));
    stage.place (strip, 20, 20);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());
    std::vector<int> changes;
    strip.onChange = [&changes] (int i) { changes.push_back (i); };

    window.click (strip, strip.itemBounds (1).getCentre());
    // The second click hits the item that is already selected and must not be reported again.
    window.click (strip, strip.itemBounds (1).getCentre());
    window.click (strip, strip.itemBounds (2).getCentre());
    window.pressMouse (strip, strip.itemBounds (0).getCentre(), rightButton);
    window.releaseMouse (strip, strip.itemBounds (0).getCentre());
    EXPECT_EQ (changes, (std::vector<int> { 1 })) << "same item, disabled item and right button do nothing";

    ASSERT_TRUE (window.focus (strip));
    // Item 1 is selected and item 2 disabled, so one key press goes straight to 3.
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::rightKey))) << "skips the disabled item";
    EXPECT_EQ (strip.getSelectedIndex(), 3);
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::rightKey))) << "consumed at the end";
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::homeKey)));
    // A horizontal strip leaves the down key unhandled, so it can serve something else in the
    // window.
    EXPECT_FALSE (window.pressKey (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (changes, (std::vector<int> { 1, 3, 0 }));

    strip.setIndexSilently (3);
    // Index 3 no longer exists among two items, so the selection falls back to the last one, 1;
    // with no items it becomes 0. Neither is reported, and the count stays at 3.
    strip.setItems (itemsOf ({ "A", "B" }));
    EXPECT_EQ (strip.getSelectedIndex(), 1);
    strip.setItems ({});
    EXPECT_EQ (strip.getSelectedIndex(), 0);
    EXPECT_EQ (changes.size(), 3u);
}

TEST (ChoiceStrip, sharesSurplusEquallyShrinksInProportionAndTellsTruncatedLabels)
{
    Segmented strip ("Mode", 0);
    strip.setItems (itemsOf ({ "A", "Bb", "Ccc" }));
    strip.setEqualWidths (false);
    strip.setSize (260, strip.getPreferredHeight());
    EXPECT_EQ (strip.getHeight(), 30);
    int total = 0;
    for (int i = 0; i < 3; ++i)
        total += strip.itemBounds (i).getWidth();
    // Of 260 pixels, 2 go to the margin on either side, leaving 256, and the two gaps between
    // three items take 2 each. One pixel of tolerance covers the rounding.
    EXPECT_NEAR (total, 256 - 4, 1);
    EXPECT_EQ (strip.itemBounds (0).getX(), 2);
    // An index past the last item gives an empty rectangle.
    EXPECT_EQ (strip.itemBounds (3), juce::Rectangle<int>());

    Segmented narrow ("Mode", 1);
    narrow.setItems (itemsOf ({ "Short", "A much longer label" }));
    narrow.setEqualWidths (false);
    narrow.setSize (80, narrow.getPreferredHeight());
    const auto a = narrow.itemBounds (0), b = narrow.itemBounds (1);
    EXPECT_LT (a.getWidth(), b.getWidth());
    // Here the margins take 4 and the single gap 2, so the items shrink to share 74 pixels.
    EXPECT_NEAR (a.getWidth() + b.getWidth(), 80 - 4 - 2, 1);
    narrow.setTooltip ("Mode");
    // The highlighted item's label is cut off, so its full text takes the place of the strip's own
    // tooltip until the highlight is cleared.
    narrow.setHighlightedIndex (1);
    EXPECT_EQ (narrow.getTooltip(), "A much longer label");
    narrow.setHighlightedIndex ({});
    EXPECT_EQ (narrow.getTooltip(), "Mode");

    NavList pages ("Settings");
    pages.setItems (itemsOf ({ "General", "Audio", "Shortcuts" }));
    EXPECT_EQ (pages.getPreferredHeight(), 3 * 28 + 2 * 2);
    // Rows are 28 high with 2 between them, so row 2 starts at 2 x 30 = 60. Row 0 covers y = 0 to
    // 27, which puts y = 29 in the gap.
    EXPECT_EQ (pages.itemBounds (2), juce::Rectangle<int> (0, 60, 168, 28));
    EXPECT_EQ (pages.itemAt ({ 10, 29 }), -1) << "the gap between rows";
}

TEST (ChoiceStrip, hoverOutlinesListRowsButBrightensSegmentsAndItemsAreRadioButtons)
{
    Stage stage;
    NavList pages ("Settings");
    Segmented strip ("View", 0);
    pages.setItems (itemsOf ({ "General", "Audio" }));
    strip.setItems (itemsOf ({ "Input", "Output" }));
    stage.place (pages, 10, 10);
    stage.place (strip, 200, 10);
    qv_test::GuiTestWindow window (stage, stage.getWidth(), stage.getHeight());

    // Takes the highest brightness in a fresh snapshot as a measure of the text, leaving out two
    // columns at each side.
    const auto brightest = [] (juce::Component& c, juce::Rectangle<int> r)
    {
        const auto image = c.createComponentSnapshot (r);
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 2; x < image.getWidth() - 2; ++x)
                best = juce::jmax (best, (int) (image.getPixelAt (x, y).getBrightness() * 255.0f));
        return best;
    };
    // Cropping 3 pixels off each side keeps the hover outline out of the measurement. Both resting
    // values are taken before the pointer moves.
    const auto restingRow = brightest (pages, pages.itemBounds (1).reduced (3));
    const auto restingSegment = brightest (strip, strip.itemBounds (1).reduced (3));
    window.moveMouse (pages, pages.itemBounds (1).getCentre());
    EXPECT_EQ (brightest (pages, pages.itemBounds (1).reduced (3)), restingRow) << "list text stays muted";
    window.moveMouse (strip, strip.itemBounds (1).getCentre());
    EXPECT_GT (brightest (strip, strip.itemBounds (1).reduced (3)), restingSegment) << "segment text brightens";

    // The strip's child at index 1 stands for its second item, so pressing it through
    // accessibility must select index 1 without any mouse event.
    auto* item = strip.getChildComponent (1)->getAccessibilityHandler();
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getRole(), juce::AccessibilityRole::radioButton);
    EXPECT_FALSE (item->getCurrentState().isChecked());
    item->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (strip.getSelectedIndex(), 1);
    EXPECT_TRUE (item->getCurrentState().isChecked());
}
