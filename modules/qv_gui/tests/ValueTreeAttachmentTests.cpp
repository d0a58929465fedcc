/*
 * Checks the attachments that keep a slider, button, combo box or two-thumb slider in step with
 * properties of a value tree. A change made in the widget is written to the tree, and a change in
 * the tree, including one made by undo, moves the widget without adding a new undo step. Attaching
 * writes a default only where the property is missing, so several tests set the property or clear
 * the undo history first. Parameters supply the property name, default and range that both sides
 * share.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

const qv_vt::FloatValueTreeParameter gain ("Gain", 0.25, juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 0.5f));
const qv_vt::BoolValueTreeParameter enabled ("Enabled", true);
const qv_vt::ChoiceValueTreeParameter mode ("Mode", 1, { "Soft", "Medium", "Hard" });

// Counts by undoing, so afterwards the tree is back at the state before its first recorded change.
// Read any value that matters before calling it.
int undoSteps (juce::UndoManager& undo)
{
    int steps = 0;
    while (undo.undo())
        ++steps;
    return steps;
}

TEST (ValueTreeSliderAttachment, showsTheDefaultWritesNothingOnAttachAndStoresFloats)
{
    juce::UndoManager undo;
    juce::ValueTree tree ("T");
    auto slider = std::make_shared<Slider>();
    ValueTreeSliderAttachment attachment (tree, slider, gain, &undo);

    EXPECT_DOUBLE_EQ ((double) tree["Gain"], 0.25);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.25);
    EXPECT_EQ (undoSteps (undo), 1) << "only the missing default was written";

    // The slider maps exactly as the parameter's skewed range does.
    juce::ValueTree fresh ("T");
    ValueTreeSliderAttachment again (fresh, slider, gain, nullptr);
    EXPECT_NEAR (slider->valueToProportionOfLength (0.25), gain.range.convertTo0to1 (0.25f), 1.0e-6);
    EXPECT_DOUBLE_EQ (slider->getDoubleClickReturnValue(), 0.25);

    slider->setValue (0.1, juce::sendNotificationSync);
    EXPECT_TRUE (fresh["Gain"].isDouble());
    // The comparison is exact: 0.1 and (double) 0.1f differ from about the ninth decimal place, so
    // storing the unrounded double would fail.
    EXPECT_EQ ((double) fresh["Gain"], (double) 0.1f) << "stored in its 32-bit form";

    // The tree moves the slider; a value the slider snaps comes back snapped.
    fresh.setProperty ("Gain", 2.0, nullptr);
    EXPECT_DOUBLE_EQ (slider->getValue(), 1.0);
    EXPECT_DOUBLE_EQ ((double) fresh["Gain"], 1.0);
}

TEST (ValueTreeSliderAttachment, oneDragOrOneArrowKeyIsOneUndoStepAndUndoMovesTheSlider)
{
    juce::UndoManager undo;
    juce::ValueTree tree ("T");
    // Set without the undo manager and before attaching, so the history starts empty and the undo
    // steps counted below come from the gestures alone.
    tree.setProperty ("Gain", 0.5, nullptr);
    juce::Component screen;
    auto slider = std::make_shared<Slider>();
    slider->setSliderStyle (juce::Slider::LinearHorizontal);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Key presses go to the focused component, so the slider has to accept focus for the arrow
    // keys to reach it.
    slider->setWantsKeyboardFocus (true);
    screen.addAndMakeVisible (*slider);
    slider->setBounds (10, 10, 200, 30);
    ValueTreeSliderAttachment attachment (tree, slider, gain, &undo);
    qv_test::GuiTestWindow window (screen, 240, 60);

    window.pressMouse (*slider, { 100, 15 });
    // The four moves all belong to one gesture and must end up in a single transaction.
    for (int x : { 120, 140, 160, 180 })
        window.dragMouse (*slider, { x, 15 });
    window.releaseMouse (*slider, { 180, 15 });
    const double dragged = tree["Gain"];
    EXPECT_GT (dragged, 0.5);

    ASSERT_TRUE (window.focus (*slider));
    window.pressKey (juce::KeyPress (juce::KeyPress::rightKey));
    window.pressKey (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_GT ((double) tree["Gain"], dragged);

    // Three steps are on the history: the drag and two key presses. Two undos take back the keys,
    // and the third takes back the whole drag.
    EXPECT_TRUE (undo.undo());
    EXPECT_TRUE (undo.undo());
    EXPECT_DOUBLE_EQ ((double) tree["Gain"], dragged);
    EXPECT_TRUE (undo.undo());
    EXPECT_DOUBLE_EQ ((double) tree["Gain"], 0.5);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.5) << "the undo moved the slider";
    EXPECT_FALSE (undo.canUndo()) << "moving the slider back wrote nothing new";
}

TEST (ValueTreeSliderAttachment, aSecondAttachOrAGoneWidgetLeavesTheTreeAlone)
{
    juce::ValueTree tree ("T");
    auto first = std::make_shared<Slider>();
    auto second = std::make_shared<Slider>();
    first->textFromValueFunction = [] (double) { return juce::String ("mine"); };
    const qv_vt::FloatValueTreeParameter withText ("Gain", 0.25, [] (juce::var v) { return juce::String ((double) v, 1) + " dB"; },
                                                   juce::NormalisableRange<float> (0.0f, 1.0f));
    ValueTreeSliderAttachment attachment (tree, first, withText, nullptr);
    EXPECT_EQ (first->getTextFromValue (0.5), "0.5 dB");

    // Attaching again releases the first slider, so its later change to 0.9 must leave the tree at
    // the default 0.25.
    attachment.attach (tree, second, withText, nullptr);
    EXPECT_NE (first->getTextFromValue (0.5), "0.5 dB") << "the first slider's installed text went with it";
    first->setValue (0.9, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) tree["Gain"], 0.25);

    // The attachment must not rely on the widget outliving it: both the tree change and detach()
    // run after the slider is gone.
    second.reset();
    tree.setProperty ("Gain", 0.75, nullptr); // must not touch the destroyed slider
    attachment.detach();
}

TEST (ValueTreeButtonAttachment, eachClickIsOneUndoStepAndTheEchoWritesNothing)
{
    juce::UndoManager undo;
    juce::ValueTree tree ("T");
    tree.setProperty ("Enabled", false, nullptr);
    juce::Component screen;
    auto button = std::make_shared<juce::ToggleButton> ("On");
    screen.addAndMakeVisible (*button);
    button->setBounds (10, 10, 80, 30);
    ValueTreeButtonAttachment attachment (tree, button, enabled, &undo);
    qv_test::GuiTestWindow window (screen, 120, 60);
    EXPECT_FALSE (button->getToggleState());
    EXPECT_FALSE (undo.canUndo());

    window.click (*button);
    window.click (*button);
    window.click (*button);
    EXPECT_TRUE ((bool) tree["Enabled"]);
    // Three clicks from false go through true and false to true, and undoing all three returns to
    // false. A further transaction caused by the tree's answer to the button would raise the
    // count.
    EXPECT_EQ (undoSteps (undo), 3);
    EXPECT_FALSE ((bool) tree["Enabled"]);
    EXPECT_FALSE (button->getToggleState());
}

TEST (ValueTreeComboBoxAttachment, fillsTheChoicesStepsOneUndoPerChangeAndNeverWritesNoSelection)
{
    juce::UndoManager undo;
    juce::ValueTree tree ("T");
    auto box = std::make_shared<juce::ComboBox>();
    ValueTreeComboBoxAttachment attachment (tree, box, mode, &undo);
    // The tree was empty, so attaching wrote the default. Clearing the history keeps that write
    // out of the count of steps.
    undo.clearUndoHistory();

    ASSERT_EQ (box->getNumItems(), 3);
    // Item ids are the choice index plus 1, because a combo box uses id 0 for no selection.
    EXPECT_EQ (box->getItemId (0), 1);
    EXPECT_EQ (box->getSelectedItemIndex(), 1);

    box->setSelectedItemIndex (2, juce::sendNotificationSync);
    box->setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ ((int) tree["Mode"], 0);

    box->setSelectedId (0, juce::sendNotificationSync); // nothing selected
    EXPECT_EQ ((int) tree["Mode"], 0);

    // The two steps are the changes to index 2 and index 0; clearing the selection added none.
    // Undoing both brings back the default index 1.
    EXPECT_EQ (undoSteps (undo), 2);
    EXPECT_EQ ((int) tree["Mode"], 1);
    EXPECT_EQ (box->getSelectedItemIndex(), 1);
}

TEST (ValueTreeTwoValueSliderAttachment, givesThumbRangesOnlyWhenTheRangesDifferAndWritesBothValues)
{
    const qv_vt::FloatValueTreeParameter low ("Low", 0.2, juce::NormalisableRange<float> (0.0f, 1.0f));
    const qv_vt::FloatValueTreeParameter high ("High", 0.8, juce::NormalisableRange<float> (0.0f, 1.0f));
    // These two reuse the property names Low and High with ranges that differ, which is what makes
    // the attachment give the thumbs their own limits.
    const qv_vt::FloatValueTreeParameter highApart ("High", 80.0, juce::NormalisableRange<float> (60.0f, 100.0f));
    const qv_vt::FloatValueTreeParameter lowApart ("Low", 20.0, juce::NormalisableRange<float> (0.0f, 40.0f));

    juce::UndoManager undo;
    juce::ValueTree tree ("T");
    auto slider = std::make_shared<TwoValueSlider> (false, 0, 10);
    ValueTreeTwoValueSliderAttachment attachment (tree, slider, low, high, &undo);
    EXPECT_FALSE (slider->hasSeparateThumbRanges());
    EXPECT_DOUBLE_EQ (slider->getMinValue(), 0.2);
    EXPECT_DOUBLE_EQ (slider->getMaxValue(), 0.8);

    // Separates the slider's change from the defaults written while attaching.
    undo.beginNewTransaction();
    slider->setMinAndMaxValues (0.3, 0.6, juce::sendNotificationSync);
    EXPECT_EQ ((double) tree["Low"], (double) 0.3f);
    EXPECT_EQ ((double) tree["High"], (double) 0.6f);
    tree.setProperty ("High", 0.7, nullptr);
    EXPECT_EQ (slider->getMaxValue(), (double) 0.7f) << "snapped in float, as the parameter would";

    juce::ValueTree apart ("T");
    attachment.attach (apart, slider, lowApart, highApart, nullptr);
    EXPECT_TRUE (slider->hasSeparateThumbRanges());
    EXPECT_EQ (slider->getLowerThumbRange(), juce::Range<double> (0.0, 40.0));
    EXPECT_EQ (slider->getUpperThumbRange(), juce::Range<double> (60.0, 100.0));
    // The slider's overall range spans both thumb ranges, from the lower one's start to the upper
    // one's end, including the gap between 40 and 60.
    EXPECT_DOUBLE_EQ (slider->getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (slider->getMaximum(), 100.0);

    // A lower value past its own range is snapped back into it by the range of that thumb.
    apart.setProperty ("Low", 55.0, nullptr);
    EXPECT_DOUBLE_EQ (slider->getMinValue(), 40.0);
}
} // namespace
