/*
 * Connects inspector controls to product parameters on a list of analyses that are edited
 * together. A factory checks its arguments, shows the first analysis's value on the control and
 * only then builds the attachment, whose constructor installs the handlers that write user edits
 * back. In the other direction, parameterChanged picks out the changes that concern this
 * attachment and passes the value to updateControl, which shows it without triggering another
 * write. Slider edits go to the whole list as one batch, while buttons and choices open a
 * transaction and write one analysis at a time. Handlers capture weak pointers and parameter
 * pointers but never the attachment itself, so a control may outlive its attachment. The listen
 * button has no attachment object and works through its click handler alone.
 */
#include "ParameterAttachments.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/inspector/labels/ComponentLabel.h>

namespace
{
using WeakList = juce::Array<std::weak_ptr<Analysable>>;

// Handlers stored on controls keep this form of the list, so an open inspector doesn't prolong the
// life of an analysis.
WeakList toWeak (const juce::Array<std::shared_ptr<Analysable>>& list)
{
    WeakList weak;
    for (const auto& a : list)
        weak.add (a);
    return weak;
}

// Each analysis is locked just for its own call, so it can't be destroyed halfway through the
// function. Expired entries are skipped and the list order is kept.
template <typename Function>
void forEachLive (const WeakList& list, Function&& function)
{
    for (const auto& weak : list)
        if (auto a = weak.lock())
            function (*a);
}

// Holds all the live analyses at once, for the calls that take the whole list as a batch. An empty
// result is possible when every entry has expired.
juce::Array<std::shared_ptr<Analysable>> lockAll (const WeakList& list)
{
    juce::Array<std::shared_ptr<Analysable>> live;
    for (const auto& weak : list)
        if (auto a = weak.lock())
            live.add (std::move (a));
    return live;
}

// An analysis without an undo manager gets no transaction, but the callers still write their value
// to it.
void open (Analysable& analysable, const juce::String& name)
{
    if (auto undo = analysable.getUndoManager())
        undo->beginNewTransaction (name);
}

/** Opens the transaction on every analysis before the first write, so that analyses sharing
    an undo manager land in one step. */
void openAll (const WeakList& list, const AnalysableParameter& parameter)
{
    beginTransactionOnAnalysables (lockAll (list), AnalysableParameterAttachment::transactionName (parameter));
}

// Opens no transaction itself. The slider handlers call openAll beforehand, once at the start of a
// drag or once per typed value, so that the writes that follow belong to that step.
void writeAll (const WeakList& list, const AnalysableParameter& parameter, const juce::var& value, ParameterChangeSource source)
{
    setParameterOnAnalysables (lockAll (list), parameter, value, source);
}

/** Opens and writes per analysis: one undo step each. */
void openAndWriteEach (const WeakList& list, const AnalysableParameter& parameter, const juce::var& value)
{
    // The name is built once and used for every analysis in the loop.
    const auto name = AnalysableParameterAttachment::transactionName (parameter);
    forEachLive (list,
                 [&] (Analysable& a)
                 {
                     open (a, name);
                     a.setParameterValue (parameter, value, ParameterChangeSource::user);
                 });
}

/** Sets a button's state with notification to its listeners, but not to its click handler. */
void setToggleWithoutClick (juce::Button& button, bool state)
{
    // The click handler is what writes the parameter, so leaving it in place would turn showing a
    // value into a user edit with a new undo transaction. It is taken off for the synchronous
    // notification and put back straight afterwards.
    auto onClick = std::move (button.onClick);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly before the
    // button can call it.
    button.onClick = nullptr;
    button.setToggleState (state, juce::sendNotificationSync);
    button.onClick = std::move (onClick);
}

// A text the control doesn't have gives a negative index, and the current selection then stays as
// it is.
void selectByText (ParameterChoiceControl& control, const juce::String& text)
{
    const int index = control.indexOfText (text);
    if (index >= 0)
        control.setSelectedIndex (index, false);
}

// A null result means either an empty list or a null first entry; the factories treat both as
// nothing to attach to.
std::shared_ptr<Analysable> firstOf (const juce::Array<std::shared_ptr<Analysable>>& list)
{
    return list.isEmpty() ? nullptr : list.getFirst();
}
} // namespace

//==============================================================================
AnalysableParameterAttachment::AnalysableParameterAttachment (PluginModelObject* parentNode,
                                                              const juce::Array<std::shared_ptr<Analysable>>& list,
                                                              const AnalysableParameter* p)
    : PluginModelObject (parentNode), analysables (toWeak (list)), parameter (p)
{
}

// Every handler here takes its undo name from this one place. For the parameter with the
// identifier "Gain" it gives "User Set AnalysableParameter: Gain".
juce::String AnalysableParameterAttachment::transactionName (const AnalysableParameter& p)
{
    return "User Set AnalysableParameter: " + p.getId().toString();
}

// The change source is ignored, so intermediate and final values are shown alike.
void AnalysableParameterAttachment::parameterChanged (std::shared_ptr<Analysable> analysable,
                                                      const AnalysableParameter& changed, const juce::var& newValue,
                                                      ParameterChangeSource)
{
    // The same object, not merely the same identifier, and one of the analyses still alive.
    if (&changed != parameter || analysable == nullptr)
        return;
    // An expired entry locks to null, which can't match because a null analysis was turned away
    // above. Returning at the first match updates the control once even if an analysis is listed
    // twice.
    for (const auto& weak : analysables)
        if (weak.lock() == analysable)
        {
            updateControl (newValue);
            return;
        }
}

//==============================================================================
FloatParameterAttachment::FloatParameterAttachment (PluginModelObject* parentNode,
                                                    const juce::Array<std::shared_ptr<Analysable>>& list,
                                                    const AnalysableParameter* p, std::shared_ptr<qv_gui::Slider> slider)
    : AnalysableParameterAttachment (parentNode, list, p), control (slider), previousOnValueChange (slider->onValueChange)
{
    // The lambdas capture these local copies and not the members, since capturing the attachment
    // would leave them dangling once it is destroyed.
    const auto weakList = analysables;
    // The lambdas are stored in the slider itself; a shared pointer here would make the slider own
    // itself and never be freed.
    const std::weak_ptr<qv_gui::Slider> weakSlider = slider;
    // Two copies of the earlier handler are needed: this one is called from the new handler, and
    // the member is what the destructor puts back.
    auto previous = previousOnValueChange;

    // One transaction is opened per drag. The intermediate writes and the final one on release
    // open none of their own, so the whole gesture stays under this step.
    slider->onDragStart = [weakList, p] { openAll (weakList, *p); };
    slider->onValueChange = [weakList, p, weakSlider, previous]
    {
        // The earlier handler runs first and on every notified change, including those that write
        // nothing.
        if (previous)
            previous();
        // Only a change made with the mouse button held on the slider is written here. A value set
        // from code with notification passes through without reaching the analyses.
        if (auto s = weakSlider.lock(); s != nullptr && s->isMouseButtonDown (false))
            writeAll (weakList, *p, s->getValue(), ParameterChangeSource::intermediate);
    };
    // Writes the resting value once more, now with the user source, because the values sent during
    // the drag were all marked intermediate.
    slider->onDragEnd = [weakList, p, weakSlider]
    {
        if (auto s = weakSlider.lock())
            writeAll (weakList, *p, s->getValue(), ParameterChangeSource::user);
    };
    // A typed value has no drag start before it, so it opens its own transaction and is written
    // directly as a final user change.
    slider->onValueEntered = [weakList, p, weakSlider]
    {
        openAll (weakList, *p);
        if (auto s = weakSlider.lock())
            writeAll (weakList, *p, s->getValue(), ParameterChangeSource::user);
    };
}

// Just the value-change handler is restored; the drag and text-entry handlers stay and go on
// writing. Since the handler put back is the one found at construction, attachments stacked on one
// slider must be destroyed in reverse order, or a newer one loses its handler.
FloatParameterAttachment::~FloatParameterAttachment()
{
    if (auto s = control.lock())
        s->onValueChange = previousOnValueChange;
}

void FloatParameterAttachment::updateControl (const juce::var& value)
{
    // Without notification the value-change handler isn't called, so neither the write nor the
    // earlier handler runs.
    if (auto s = control.lock())
        s->setValue ((double) value, juce::dontSendNotification);
}

//==============================================================================
BoolParameterAttachment::BoolParameterAttachment (PluginModelObject* parentNode,
                                                  const juce::Array<std::shared_ptr<Analysable>>& list,
                                                  const AnalysableParameter* p,
                                                  std::shared_ptr<qv_gui::SwitchToggleButton> button,
                                                  juce::Array<const AnalysableParameter*> linked)
    : AnalysableParameterAttachment (parentNode, list, p), control (button), linkedParameters (std::move (linked))
{
    const auto weakList = analysables;
    const std::weak_ptr<qv_gui::SwitchToggleButton> weakButton = button;
    // Copied for the same reason as the list: the handler may run after the member is gone.
    const auto links = linkedParameters;
    button->onClick = [weakList, p, weakButton, links]
    {
        auto b = weakButton.lock();
        if (b == nullptr)
            return;
        const bool state = b->getToggleState();
        const auto name = transactionName (*p);
        // For each analysis the transaction is opened once, ahead of the parameter and its links,
        // so that undo takes them back together. With two analyses and one link, a click opens two
        // transactions and makes four writes.
        forEachLive (weakList,
                     [&] (Analysable& a)
                     {
                         open (a, name);
                         a.setParameterValue (*p, state, ParameterChangeSource::user);
                         // Linked parameters get the same state as the switch, whatever they held
                         // before. Null entries are allowed and skipped.
                         for (auto* link : links)
                             if (link != nullptr)
                                 a.setParameterValue (*link, state, ParameterChangeSource::user);
                     });
    };
}

// Follows the main parameter only; a change of a linked parameter doesn't move the switch.
void BoolParameterAttachment::updateControl (const juce::var& value)
{
    if (auto b = control.lock())
        setToggleWithoutClick (*b, (bool) value);
}

//==============================================================================
BoolIconParameterAttachment::BoolIconParameterAttachment (PluginModelObject* parentNode,
                                                          const juce::Array<std::shared_ptr<Analysable>>& list,
                                                          const AnalysableParameter* p,
                                                          std::shared_ptr<qv_gui::IconButton> button)
    : AnalysableParameterAttachment (parentNode, list, p), control (button)
{
    const auto weakList = analysables;
    const std::weak_ptr<qv_gui::IconButton> weakButton = button;
    button->onClick = [weakList, p, weakButton]
    {
        if (auto b = weakButton.lock())
            openAndWriteEach (weakList, *p, b->getToggleState());
    };
}

void BoolIconParameterAttachment::updateControl (const juce::var& value)
{
    if (auto b = control.lock())
        setToggleWithoutClick (*b, (bool) value);
}

//==============================================================================
ChoiceParameterAttachment::ChoiceParameterAttachment (PluginModelObject* parentNode,
                                                      const juce::Array<std::shared_ptr<Analysable>>& list,
                                                      const AnalysableParameter* p,
                                                      std::shared_ptr<ParameterChoiceControl> choices)
    : AnalysableParameterAttachment (parentNode, list, p), control (choices), typedParameter (p->asChoice())
{
    const auto weakList = analysables;
    const std::weak_ptr<ParameterChoiceControl> weakControl = choices;
    choices->onSelectionChanged = [weakList, p, weakControl] (int index)
    {
        // The index arrives as an argument, so the control is only checked for being alive.
        if (weakControl.lock() != nullptr)
            openAndWriteEach (weakList, *p, index);
    };
}

void ChoiceParameterAttachment::updateControl (const juce::var& value)
{
    auto c = control.lock();
    if (c == nullptr || typedParameter == nullptr)
        return;
    // The stored index is translated to its text and then looked up on the control. With three
    // choices, 0 to 2 give a text, while -1 or 3 give an empty one.
    const int index = (int) value;
    const auto text = juce::isPositiveAndBelow (index, typedParameter->choices.size()) ? typedParameter->choices[index]
                                                                                         : juce::String();
    selectByText (*c, text);
}

//==============================================================================
StringChoiceParameterAttachment::StringChoiceParameterAttachment (PluginModelObject* parentNode,
                                                                  const juce::Array<std::shared_ptr<Analysable>>& list,
                                                                  const AnalysableParameter* p,
                                                                  std::shared_ptr<ParameterChoiceControl> choices)
    : AnalysableParameterAttachment (parentNode, list, p), control (choices), typedParameter (p->asStringChoice())
{
    const auto weakList = analysables;
    const std::weak_ptr<ParameterChoiceControl> weakControl = choices;
    // Captured by the handler as well, so that the list of choices is still there when the
    // attachment no longer is.
    const auto typed = typedParameter;
    choices->onSelectionChanged = [weakList, p, weakControl, typed] (int index)
    {
        if (weakControl.lock() == nullptr)
            return;
        // The text is taken from the parameter's own choices by position, so the control must list
        // them in the same order. An index outside the list, or a parameter of another kind,
        // writes an empty text.
        const auto text = typed != nullptr && juce::isPositiveAndBelow (index, typed->choices.size()) ? typed->choices[index]
                                                                                                     : juce::String();
        openAndWriteEach (weakList, *p, text);
    };
}

void StringChoiceParameterAttachment::updateControl (const juce::var& value)
{
    if (auto c = control.lock())
        selectByText (*c, value.toString());
}

//==============================================================================
std::shared_ptr<FloatParameterAttachment> attachFloatParameter (PluginModelObject* parent,
                                                                const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                                                const AnalysableParameter* parameter,
                                                                std::shared_ptr<qv_gui::Slider> slider)
{
    // Only the first analysis decides what the control shows at the start. The others may hold
    // different values, and they keep them until the user edits the control.
    auto first = firstOf (analysables);
    auto typed = parameter != nullptr ? parameter->asFloat() : nullptr;
    if (first == nullptr || typed == nullptr || slider == nullptr)
        return nullptr;

    bq_ui::inspector::setComponentProperty (slider, parameter);
    // The slider keeps its own skew: only start, end and interval are taken over.
    slider->setRange (typed->range.start, typed->range.end, typed->range.interval);
    // Comes after the range, because a slider limits a new value to the range it has at that
    // moment. The attachment doesn't exist yet, so the notification reaches only the handlers
    // already on the slider.
    slider->setValue ((double) first->getParameterValue (*parameter), juce::sendNotificationSync);
    slider->setDoubleClickReturnValue (true, (double) parameter->getDefaultValue());
    slider->setTooltip (parameter->description);
    // Both converters hold the typed parameter themselves and fall back to plain number conversion
    // when it supplies no function of its own.
    slider->textFromValueFunction = [typed] (double value)
    { return typed->valueToText ? typed->valueToText (value) : juce::String (value); };
    slider->valueFromTextFunction = [typed] (const juce::String& text)
    { return typed->textToValue ? (double) typed->textToValue (text) : text.getDoubleValue(); };
    return std::make_shared<FloatParameterAttachment> (parent, analysables, parameter, std::move (slider));
}

std::shared_ptr<BoolParameterAttachment> attachBoolParameter (PluginModelObject* parent,
                                                              const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                                              const AnalysableParameter* parameter,
                                                              std::shared_ptr<qv_gui::SwitchToggleButton> button,
                                                              juce::Array<const AnalysableParameter*> linkedParameters)
{
    auto first = firstOf (analysables);
    if (first == nullptr || parameter == nullptr || parameter->asBool() == nullptr || button == nullptr)
        return nullptr;

    bq_ui::inspector::setComponentProperty (button, parameter);
    // Drops any handler left by an earlier attachment. The notification on the next line would
    // otherwise call it and write this state into the analyses of the old list.
    button->onClick = [] {};
    button->setToggleState ((bool) first->getParameterValue (*parameter), juce::sendNotificationSync);
    return std::make_shared<BoolParameterAttachment> (parent, analysables, parameter, std::move (button),
                                                      std::move (linkedParameters));
}

std::shared_ptr<BoolIconParameterAttachment> attachBoolParameter (PluginModelObject* parent,
                                                                  const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                                                  const AnalysableParameter* parameter,
                                                                  std::shared_ptr<qv_gui::IconButton> button)
{
    auto first = firstOf (analysables);
    if (first == nullptr || parameter == nullptr || parameter->asBool() == nullptr || button == nullptr)
        return nullptr;

    bq_ui::inspector::setComponentProperty (button, parameter);
    // The click handler reads the toggle state to learn what to write, so a click has to flip it
    // first.
    button->setClickingTogglesState (true);
    button->onClick = [] {};
    button->setToggleState ((bool) first->getParameterValue (*parameter), juce::dontSendNotification);
    return std::make_shared<BoolIconParameterAttachment> (parent, analysables, parameter, std::move (button));
}

std::shared_ptr<ChoiceParameterAttachment> attachChoiceParameter (PluginModelObject* parent,
                                                                  const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                                                  const AnalysableParameter* parameter,
                                                                  std::shared_ptr<ParameterChoiceControl> control)
{
    auto first = firstOf (analysables);
    if (first == nullptr || parameter == nullptr || parameter->asChoice() == nullptr || control == nullptr)
        return nullptr;

    control->setSelectedIndex ((int) first->getParameterValue (*parameter), false);
    return std::make_shared<ChoiceParameterAttachment> (parent, analysables, parameter, std::move (control));
}

std::shared_ptr<StringChoiceParameterAttachment> attachStringChoiceParameter (
    PluginModelObject* parent, const juce::Array<std::shared_ptr<Analysable>>& analysables,
    const AnalysableParameter* parameter, std::shared_ptr<ParameterChoiceControl> control)
{
    auto first = firstOf (analysables);
    if (first == nullptr || parameter == nullptr || parameter->asStringChoice() == nullptr || control == nullptr)
        return nullptr;

    // If the stored text isn't among the control's choices, the control keeps the selection it
    // had.
    selectByText (*control, first->getParameterValue (*parameter).toString());
    return std::make_shared<StringChoiceParameterAttachment> (parent, analysables, parameter, std::move (control));
}

void attachListenButton (PluginModelObject*, const juce::Array<std::shared_ptr<Analysable>>& analysables,
                         std::shared_ptr<qv_gui::IconButton> button)
{
    auto first = firstOf (analysables);
    if (first == nullptr || button == nullptr)
        return;
    bq_ui::inspector::setComponentProperty (button, &bq_params::listenModeActiveSection);

    // With no section of that name the function ends here, before the toggle state or the click
    // handler is touched.
    const auto* section = ParameterSection::getByName (first->getParameterValue (bq_params::selectedSectionName).toString());
    if (section == nullptr)
        return;

    const auto listening = first->getParameterValue (bq_params::listenModeActiveSection).toString();
    button->setClickingTogglesState (true);
    button->onClick = [] {};
    // The button is lit only if the first analysis is listening to the very section it has
    // selected. Listening to a different section shows as off. The handler was emptied beforehand,
    // so this notification writes nothing.
    button->setToggleState (listening.isNotEmpty() && listening == section->getName(), juce::sendNotificationSync);

    const auto weakList = toWeak (analysables);
    const std::weak_ptr<qv_gui::IconButton> weakButton = button;
    // The selected section is read at the moment of the click and separately for each analysis. If
    // one analysis has section X selected and another Y, switching on writes X to the first and Y
    // to the second.
    button->onClick = [weakList, weakButton]
    {
        auto b = weakButton.lock();
        if (b == nullptr)
            return;
        const bool on = b->getToggleState();
        const auto name = AnalysableParameterAttachment::transactionName (bq_params::listenModeActiveSection);
        forEachLive (weakList,
                     [&] (Analysable& a)
                     {
                         open (a, name);
                         // Each analysis plays its own selected section.
                         const auto target = on ? a.getParameterValue (bq_params::selectedSectionName).toString() : juce::String();
                         a.setParameterValue (bq_params::listenModeActiveSection, target, ParameterChangeSource::user);
                     });
    };
}
