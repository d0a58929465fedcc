/*
 * Drives the factories that tie inspector controls to the parameters of two analyses, "a" and "b",
 * which share a controller and an undo history. A test builds a control, attaches it, acts on the
 * control or on an analysis, and then compares the recorded writes, the undo descriptions and the
 * state of the control. Writes go from the control to the analyses in list order, while changes to
 * an analysis, undo included, come back to the control without being written again. The fixture
 * empties the history and the record before a test starts, since many expectations compare them
 * whole.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/parameters/attachments/ParameterAttachments.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>
#include <Brisquel/ui/inspector/labels/ComponentLabel.h>
#include <Brisquel/ui/inspector/tests/ClipsUnderOneController.h>

#include <support/GuiTestWindow.h>

#include <gtest/gtest.h>

namespace
{
/** Two analyses of one controller (so one undo manager), recording every write as
    "id:parameter:source" (but the edited-preset flag the analyses raise on their own). */
class ClipsController : public LyrControllerBase
{
public:
    void parameterChanged (std::shared_ptr<Analysable> a, const AnalysableParameter& p, const juce::var&,
                           ParameterChangeSource source) override
    {
        // The source is recorded as its number: 1 for a finished write by the user, 2 for an
        // intermediate one, so "a:SibilanceAmount:2" is a write to "a" in the middle of a drag.
        if (p != bq_params::presetWasEdited)
            changes.add (a->getId() + ":" + p.getId().toString() + ":" + juce::String ((int) source));
    }

    // Kept in order of arrival, so a test can tell which analysis was written first. It grows
    // until a test clears it.
    juce::StringArray changes;
};

class ParameterAttachmentsTest : public bq_test::ClipsUnderOneController<ClipsController>
{
protected:
    // The base goes first because it supplies the clips, the controller and the undo manager.
    // Whatever its preparation wrote would otherwise turn up in the lists that tests compare
    // whole.
    void SetUp() override
    {
        ClipsUnderOneController::SetUp();
        undo().clearUndoHistory();
        controller->changes.clear();
    }

    // Narrowed to float so that results compare with float literals: a stored 0.3 comes back as
    // 0.3f.
    float value (int i, const AnalysableParameter& p) { return (float) clip (i).getParameterValue (p); }
    juce::StringArray undoSteps() { return undo().getUndoDescriptions(); }
};

/** A user's click on a button shown alone in a real window. */
void clickInAWindow (juce::Button& button)
{
    // The caller owns the button and this local component is its parent just for the call, so the
    // same button can be clicked again in a new window. The window is declared last and is
    // therefore destroyed before the component it shows.
    juce::Component screen;
    screen.addAndMakeVisible (button);
    button.setBounds (10, 10, 40, 30);
    qv_test::GuiTestWindow window (screen, 60, 50);
    window.click (button);
}

// An undo step names the parameter by its identifier, not by its display name with blanks.
const juce::String amountStep = "User Set AnalysableParameter: SibilanceAmount";

TEST_F (ParameterAttachmentsTest, aSliderDragIsOneUndoStepWrittenAsIntermediateThenFinal)
{
    juce::Component screen;
    auto slider = qv_gui::TextSlider::create (0);
    screen.addAndMakeVisible (*slider);
    slider->setBounds (10, 10, 200, 30);
    slider->setSliderStyle (juce::Slider::LinearHorizontal);
    int earlierHandlerCalls = 0;
    // Set before attaching, so the attachment finds a handler already in place and has to keep
    // calling it beside its own.
    slider->onValueChange = [&] { ++earlierHandlerCalls; };
    // "a" gets 0.3 while "b" keeps its default of 0.5. The difference shows which analysis the
    // slider reads first and whether undo restores each one separately. The clearing below keeps
    // this preparation out of the lists.
    clip (0).setParameterValue (bq_params::sibilanceAmount, 0.3, ParameterChangeSource::loaded);
    undo().clearUndoHistory();
    controller->changes.clear();

    auto attachment = attachFloatParameter (controller.get(), clips, &bq_params::sibilanceAmount, slider);
    ASSERT_NE (attachment, nullptr);
    EXPECT_EQ (slider->getMinimum(), 0.0);
    EXPECT_EQ (slider->getMaximum(), 1.0);
    EXPECT_NEAR (slider->getInterval(), 0.01, 1e-6);
    EXPECT_NEAR (slider->getValue(), 0.3, 1e-6) << "from the first analysis";
    EXPECT_EQ (slider->getTooltip(), bq_params::sibilanceAmount.description);
    EXPECT_TRUE (slider->getProperties().contains (bq_ui::inspector::TITLE_PROPERTY));
    EXPECT_EQ (slider->getTextFromValue (0.5), bq_params::sibilanceAmount.parameter->convertToText (0.5));
    // Attaching moved the slider to 0.3. Had that been written back, "b" would have lost its 0.5
    // merely by being shown.
    EXPECT_TRUE (controller->changes.isEmpty()) << "preparing the slider writes nothing";

    qv_test::GuiTestWindow window (screen, 220, 50);
    // Counted after attaching, because setting range and value may already have run the handler.
    const int calls = earlierHandlerCalls;
    // The mouse travels from 60 to 140 at one height. The moves cause intermediate writes, the
    // release the final one.
    window.pressMouse (*slider, { 60, 15 });
    window.dragMouse (*slider, { 100, 15 });
    window.dragMouse (*slider, { 140, 15 });
    window.releaseMouse (*slider, { 140, 15 });
    EXPECT_GT (earlierHandlerCalls, calls) << "the slider's own handler still runs";

    const float dragged = value (0, bq_params::sibilanceAmount);
    EXPECT_NE (dragged, 0.3f);
    EXPECT_EQ (value (1, bq_params::sibilanceAmount), dragged);
    // Two analyses, each with at least one intermediate and one final write, make four. The number
    // of intermediate rounds is left open, so the checks below look at the first and the last
    // pair. The assertion also guards the index size() - 2.
    ASSERT_GE (controller->changes.size(), 4);
    EXPECT_EQ (controller->changes[0], "a:SibilanceAmount:2");
    EXPECT_EQ (controller->changes[1], "b:SibilanceAmount:2");
    EXPECT_EQ (controller->changes[controller->changes.size() - 2], "a:SibilanceAmount:1");
    EXPECT_EQ (controller->changes[controller->changes.size() - 1], "b:SibilanceAmount:1");
    // Intermediate and final writes to both analyses share a single step, which is why one undo
    // below brings back 0.3 and 0.5 together.
    EXPECT_EQ (undoSteps(), juce::StringArray { amountStep });

    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (value (0, bq_params::sibilanceAmount), 0.3f);
    EXPECT_FLOAT_EQ (value (1, bq_params::sibilanceAmount), 0.5f) << "each analysis back to its own value";
    EXPECT_NEAR (slider->getValue(), 0.3, 1e-6) << "the slider follows the undo";

    // A value set without the mouse on the slider is not written by the change handler.
    controller->changes.clear();
    // The synchronous notification runs the change handler before setValue returns, so an empty
    // record straight afterwards is conclusive.
    slider->setValue (0.9, juce::sendNotificationSync);
    EXPECT_TRUE (controller->changes.isEmpty());

    // Alt-click returns to the default.
    window.pressMouse (*slider, { 30, 15 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    window.releaseMouse (*slider, { 30, 15 });
    // 0.5 is the parameter's default. The slider stood at 0.9 before the click.
    EXPECT_NEAR (slider->getValue(), 0.5, 1e-6);
}

TEST_F (ParameterAttachmentsTest, aTypedValueIsOneStepOverEveryAnalysisAndOutlivesTheAttachment)
{
    auto slider = qv_gui::TextSlider::create (0);
    bool earlier = false;
    slider->onValueChange = [&] { earlier = true; };
    auto attachment = attachFloatParameter (controller.get(), clips, &bq_params::sibilanceAmount, slider);
    ASSERT_NE (attachment, nullptr);

    // The value is placed silently and the handler called by hand, as if text had been committed.
    // The handler takes no argument and reads the value from the slider.
    slider->setValue (0.8, juce::dontSendNotification);
    slider->onValueEntered();
    EXPECT_EQ (controller->changes, juce::StringArray ({ "a:SibilanceAmount:1", "b:SibilanceAmount:1" }));
    // The switch and choice attachments tested below differ here: they leave one step per
    // analysis.
    EXPECT_EQ (undoSteps(), juce::StringArray { amountStep }) << "both analyses in one step";

    // Shown changes do not call the change handler.
    earlier = false;
    // Changing "a" moves the slider, but its change handler must stay quiet, or showing a value
    // would count as the user moving the slider.
    clip (0).setParameterValue (bq_params::sibilanceAmount, 0.25, ParameterChangeSource::user);
    EXPECT_NEAR (slider->getValue(), 0.25, 1e-6);
    EXPECT_FALSE (earlier);

    // Releasing the attachment ends the following and puts the slider's original change handler
    // back.
    attachment = nullptr;
    earlier = false;
    slider->onValueChange();
    EXPECT_TRUE (earlier) << "the slider's own handler is back";
    clip (0).setParameterValue (bq_params::sibilanceAmount, 0.6, ParameterChangeSource::user);
    EXPECT_NEAR (slider->getValue(), 0.25, 1e-6) << "no longer followed";
    controller->changes.clear();
    slider->setValue (0.4, juce::dontSendNotification);
    // The drag-end handler set by the attachment is still on the slider and still writes to both
    // analyses, so what it uses must not depend on the attachment being alive.
    slider->onDragEnd();
    EXPECT_EQ (controller->changes, juce::StringArray ({ "a:SibilanceAmount:1", "b:SibilanceAmount:1" }));
}

TEST_F (ParameterAttachmentsTest, factoriesRefuseAnEmptyListOrAParameterOfAnotherKind)
{
    auto slider = qv_gui::TextSlider::create (0);
    // A range and value unlike the 0 to 1 that attaching would set. A factory that altered the
    // slider before refusing would be caught by the checks below.
    slider->setRange (-5.0, 5.0);
    slider->setValue (2.0);
    // With no analysis in the list there is no first one to take a value from.
    EXPECT_EQ (attachFloatParameter (controller.get(), {}, &bq_params::sibilanceAmount, slider), nullptr);
    EXPECT_EQ (attachFloatParameter (controller.get(), clips, &bq_params::gateMode, slider), nullptr);
    EXPECT_EQ (slider->getMaximum(), 5.0);
    EXPECT_EQ (slider->getValue(), 2.0);
    EXPECT_FALSE (slider->getProperties().contains (bq_ui::inspector::TITLE_PROPERTY));

    auto control = std::make_shared<ParameterChoiceControl>();
    // Choice and string choice count as different kinds, and the refusal is checked in both
    // directions.
    EXPECT_EQ (attachChoiceParameter (controller.get(), clips, &bq_params::selectedSectionName, control), nullptr);
    EXPECT_EQ (attachStringChoiceParameter (controller.get(), clips, &bq_params::gateMode, control), nullptr);
    auto button = std::make_shared<qv_gui::IconButton>();
    EXPECT_EQ (attachBoolParameter (controller.get(), clips, &bq_params::sibilanceAmount, button), nullptr);
}

TEST_F (ParameterAttachmentsTest, aSwitchWritesItsLinkedParametersInOneStepPerAnalysis)
{
    // The enable switch of another section, so its writes can be told apart from those of
    // EnablePops by identifier.
    const AnalysableParameter& linked = *bq_sections::breath.getEnableParameter();
    auto button = std::shared_ptr<qv_gui::SwitchToggleButton> (qv_gui::makeSwitchToggleButton (juce::Colours::yellow, false));
    struct Heard : juce::Button::Listener
    {
        int clicks = 0;
        void buttonClicked (juce::Button*) override { ++clicks; }
    } heard;
    button->addListener (&heard);
    auto attachment = attachBoolParameter (controller.get(), clips, &bq_params::enablePops, button,
                                           juce::Array<const AnalysableParameter*> { &linked });
    ASSERT_NE (attachment, nullptr);
    EXPECT_TRUE (button->getToggleState()) << "EnablePops is on by default";
    controller->changes.clear();

    clickInAWindow (*button);
    EXPECT_FALSE (button->getToggleState());
    const juce::String pops = "EnablePops", other = linked.getId().toString();
    // The order is analysis by analysis, with the switch's own parameter before the linked one.
    EXPECT_EQ (controller->changes, juce::StringArray ("a:" + pops + ":1", "a:" + other + ":1", "b:" + pops + ":1", "b:" + other + ":1"));
    const juce::String step = "User Set AnalysableParameter: EnablePops";
    EXPECT_EQ (undoSteps(), juce::StringArray (step, step));
    // This undoes the later of the two steps, that of "b": both of its parameters are on again
    // while "a" stays off.
    ASSERT_TRUE (undo().undo());
    EXPECT_FALSE ((bool) clip (0).getParameterValue (bq_params::enablePops));
    EXPECT_TRUE ((bool) clip (1).getParameterValue (bq_params::enablePops));
    EXPECT_TRUE ((bool) clip (1).getParameterValue (linked)) << "the step holds the linked parameter too";

    // The switch shows the change that reached it last. "b" is on again, so the switch is on,
    // although "a" comes first in the list and is still off.
    EXPECT_TRUE (button->getToggleState()) << "the switch follows the undo";

    // Shown changes reach the button's listeners but not its click handler.
    controller->changes.clear();
    heard.clicks = 0;
    clip (1).setParameterValue (bq_params::enablePops, false, ParameterChangeSource::user);
    EXPECT_FALSE (button->getToggleState());
    EXPECT_EQ (heard.clicks, 1);
    EXPECT_EQ (controller->changes, juce::StringArray { "b:" + pops + ":1" }) << "nothing written back";
    // The listener heard the shown change while nothing was written back, so the click handler
    // must be out of action during the update and restored after it.
    ASSERT_NE (button->onClick, nullptr) << "the click handler is back in place";
    // The listener is declared after the button and is destroyed before it, so it has to be
    // removed while both exist.
    button->removeListener (&heard);
}

TEST_F (ParameterAttachmentsTest, choiceControlsWriteTheirSelectionAndIgnoreValuesTheyDoNotHold)
{
    // Items are numbered by position, and their texts are the parameter's own choices, which lets
    // a string choice be found by its text.
    auto makeControl = [] (const juce::StringArray& texts)
    {
        auto control = std::make_shared<ParameterChoiceControl>();
        for (int i = 0; i < texts.size(); ++i)
            control->addItem (qv_gui::TextSlider::create (0), texts[i], i);
        return control;
    };
    auto gate = makeControl (bq_params::gateMode.asChoice()->choices);
    // -1 means nothing is selected, so the 0 seen after attaching comes from the parameter.
    EXPECT_EQ (gate->getSelectedIndex(), -1);
    auto gateAttachment = attachChoiceParameter (controller.get(), clips, &bq_params::gateMode, gate);
    ASSERT_NE (gateAttachment, nullptr);
    EXPECT_EQ (gate->getSelectedIndex(), 0);

    gate->setSelectedIndex (1, true);
    EXPECT_EQ (controller->changes, juce::StringArray ({ "a:GateMode:1", "b:GateMode:1" }));
    EXPECT_EQ ((int) clip (1).getParameterValue (bq_params::gateMode), 1);
    EXPECT_EQ (undoSteps().size(), 2) << "one step per analysis";
    gate->setSelectedIndex (1, true);
    EXPECT_EQ (controller->changes.size(), 2) << "choosing the chosen item again writes nothing";

    // The control holds no item for 7. The selection stays at 1 instead of being cleared.
    gateAttachment->updateControl (7);
    EXPECT_EQ (gate->getSelectedIndex(), 1) << "no such choice";
    clip (0).setParameterValue (bq_params::gateMode, 0, ParameterChangeSource::user);
    EXPECT_EQ (gate->getSelectedIndex(), 0);

    const auto names = ParameterSection::getNames();
    auto sections = makeControl (names);
    auto sectionAttachment = attachStringChoiceParameter (controller.get(), clips, &bq_params::selectedSectionName, sections);
    ASSERT_NE (sectionAttachment, nullptr);
    EXPECT_EQ (sections->getItem (sections->getSelectedIndex()).text, bq_sections::dynamics.getName());
    controller->changes.clear();
    // What gets stored is the text of the item, names[2], not the index 2.
    sections->setSelectedIndex (2, true);
    EXPECT_EQ (clip (1).getParameterValue (bq_params::selectedSectionName).toString(), names[2]);
    sectionAttachment->updateControl ("No Such Section");
    EXPECT_EQ (sections->getSelectedIndex(), 2);
}

TEST_F (ParameterAttachmentsTest, aListenButtonPlaysEachAnalysisOwnSelectedSection)
{
    // "b" selects the gate section while "a" keeps the default, dynamics. Writing one analysis'
    // section to both would fail the checks below.
    clip (1).setParameterValue (bq_params::selectedSectionName, bq_sections::gate.getName(), ParameterChangeSource::loaded);
    auto button = std::make_shared<qv_gui::IconButton>();
    // No controller is passed, yet the click below still writes to the analyses and leaves an undo
    // step.
    attachListenButton (nullptr, clips, button);
    EXPECT_FALSE (button->getToggleState());
    EXPECT_TRUE (button->getProperties().contains (bq_ui::inspector::TITLE_PROPERTY));
    controller->changes.clear();

    clickInAWindow (*button);
    EXPECT_EQ (clip (0).getParameterValue (bq_params::listenModeActiveSection).toString(), bq_sections::dynamics.getName());
    EXPECT_EQ (clip (1).getParameterValue (bq_params::listenModeActiveSection).toString(), bq_sections::gate.getName());
    EXPECT_EQ (undo().getUndoDescription(), "User Set AnalysableParameter: ListenModeActiveSection");
    clickInAWindow (*button);
    EXPECT_EQ (clip (0).getParameterValue (bq_params::listenModeActiveSection).toString(), "");

    // A selected section that does not exist leaves the button without a handler.
    clip (0).setParameterValue (bq_params::selectedSectionName, "Nowhere", ParameterChangeSource::loaded);
    auto orphan = std::make_shared<qv_gui::IconButton>();
    attachListenButton (nullptr, clips, orphan);
    // The title is set even when the section cannot be found. Just the click handler is left out.
    EXPECT_TRUE (orphan->getProperties().contains (bq_ui::inspector::TITLE_PROPERTY));
    EXPECT_EQ (orphan->onClick, nullptr);
}

TEST_F (ParameterAttachmentsTest, onlyItsOwnParameterObjectOnItsOwnAnalysesMovesTheControl)
{
    auto slider = qv_gui::TextSlider::create (0);
    // The list holds "a" alone, though "b" has the same controller.
    auto attachment = attachFloatParameter (controller.get(), { clips[0] }, &bq_params::sibilanceAmount, slider);
    ASSERT_NE (attachment, nullptr);
    const double shown = slider->getValue();

    clip (1).setParameterValue (bq_params::sibilanceAmount, 0.9, ParameterChangeSource::user);
    EXPECT_EQ (slider->getValue(), shown) << "an analysis outside the list";
    clip (0).setParameterValue (bq_params::recoverLowend, 0.9, ParameterChangeSource::user);
    EXPECT_EQ (slider->getValue(), shown) << "another parameter";

    // A definition of the same identifier is another parameter all the same.
    static const AnalysableParameter lookalike (bq_params::sibilanceAmount.parameter, 0, {}, nullptr);
    // The lookalike shares the definition and so the identifier, and parameters compare equal by
    // identifier. The attachment has to tell them apart by object.
    attachment->parameterChanged (clips[0], lookalike, 0.95, ParameterChangeSource::user);
    EXPECT_EQ (slider->getValue(), shown);
    attachment->parameterChanged (clips[0], bq_params::sibilanceAmount, 0.95, ParameterChangeSource::user);
    EXPECT_NEAR (slider->getValue(), 0.95, 1e-6);

    // Analyses that are gone drop out of the list.
    clips.clear();
    // Null is the awkward case: a weak reference to a destroyed analysis also yields null, so a
    // plain comparison would match and move the slider to 0.1.
    attachment->parameterChanged (nullptr, bq_params::sibilanceAmount, 0.1, ParameterChangeSource::user);
    EXPECT_NEAR (slider->getValue(), 0.95, 1e-6);
}
} // namespace
