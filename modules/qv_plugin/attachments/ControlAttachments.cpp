/*
 * Connects JUCE controls to plugin parameters and to keys of a properties file, in both
 * directions. Parameter changes arrive in parameterChanged and reach the control through
 * valueChanged; user edits go back through setValue, framed by gestures. The properties
 * attachments compare a broadcasting file with remembered values and update a combo box. Each
 * direction could set off the other, so flags, equality checks and silent updates break the loop.
 * The attachments hold references or raw listener registrations, so their destructors must undo
 * these while the other side still exists.
 */
#include "ControlAttachments.h"

namespace qv_plugin
{
MultiValueAttachedControlBase::MultiValueAttachedControlBase (juce::AudioProcessorValueTreeState& s,
                                                              const juce::StringArray& ids)
    : state (s), parameterIds (ids)
{
    for (const auto& id : parameterIds)
    {
        state.addParameterListener (id, this);
        values.set (id, 0.0f);
    }
}

void MultiValueAttachedControlBase::parameterChanged (const juce::String& parameterId, float newValue)
{
    {
        // Held just for the store, so valueChanged below runs without it.
        const juce::ScopedLock lock (valuesLock);
        values.set (parameterId, newValue);
    }
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        cancelPendingUpdate();
        valueChanged (parameterId, newValue);
    }
    else
    {
        // Changes that arrive before the message thread gets round to it are merged into one
        // handleAsyncUpdate call.
        triggerAsyncUpdate();
    }
}

void MultiValueAttachedControlBase::handleAsyncUpdate()
{
    for (const auto& id : parameterIds)
    {
        float value;
        {
            // Copies the value out so that slow control work in valueChanged does not block a
            // thread that is reporting a change.
            const juce::ScopedLock lock (valuesLock);
            value = (float) values[id];
        }
        valueChanged (id, value);
    }
}

// Each begin needs a matching endGesture, as hosts use the pair to group the edits of one drag. An
// unknown id is ignored.
void MultiValueAttachedControlBase::beginGesture (const juce::String& id)
{
    if (auto* parameter = state.getParameter (id))
        parameter->beginChangeGesture();
}

void MultiValueAttachedControlBase::endGesture (const juce::String& id)
{
    if (auto* parameter = state.getParameter (id))
        parameter->endChangeGesture();
}

void MultiValueAttachedControlBase::setValue (const juce::String& id, float plainValue)
{
    if (auto* parameter = state.getParameter (id))
    {
        const float normalised = parameter->convertTo0to1 (plainValue);
        // The slider writes both of its values on every move, so this keeps a thumb that still
        // matches its parameter from notifying the host.
        if (normalised != parameter->getValue())
            parameter->setValueNotifyingHost (normalised);
    }
}

// Left to the concrete class because valueChanged is pure here: once the derived part is
// destroyed, there is no implementation for a late change to call.
void MultiValueAttachedControlBase::removeParameterListeners()
{
    for (const auto& id : parameterIds)
        state.removeParameterListener (id, this);
}

// Ties the lower thumb to one parameter and the upper thumb to the other. The slider is held by
// reference and must outlive this object.
class TwoValueSliderAttachment::Pimpl : public MultiValueAttachedControlBase,
                                        private juce::Slider::Listener
{
public:
    Pimpl (juce::AudioProcessorValueTreeState& s, const juce::String& minId, const juce::String& maxId, juce::Slider& sl)
        : MultiValueAttachedControlBase (s, { minId, maxId }), minParameterId (minId), maxParameterId (maxId), slider (sl)
    {
        auto* minimum = state.getParameter (minParameterId);
        auto* maximum = state.getParameter (maxParameterId);
        if (minimum != nullptr && maximum != nullptr)
        {
            const auto& maxRange = maximum->getNormalisableRange();
            // Spans both parameters: a minimum of 20 to 1000 and a maximum of 500 to 20000 give a
            // slider from 20 to 20000. Interval and skew come from the maximum alone. This
            // precedes setting the values, which the slider limits to its range.
            slider.setRange (minimum->getNormalisableRange().start, maxRange.end, maxRange.interval);
            slider.setSkewFactor (maxRange.skew, false);
        }
        // Shows the current parameter values before the slider listener is added, so this first
        // fill is not taken for a user edit.
        for (const auto& id : parameterIds)
            if (auto* parameter = state.getParameter (id))
                valueChanged (id, parameter->convertFrom0to1 (parameter->getValue()));
        slider.addListener (this);
    }

    ~Pimpl() override
    {
        slider.removeListener (this);
        removeParameterListeners();
        // Comes last: with the listeners gone, no new update can be triggered after the cancel.
        cancelPendingUpdate();
    }

    void valueChanged (const juce::String& id, float value) override
    {
        const juce::ScopedLock lock (sliderLock);
        // The slider notifies synchronously, so other listeners hear the change while our own
        // sliderValueChanged returns early instead of writing back to the parameters.
        const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
        if (id == minParameterId)
            slider.setMinValue (value, juce::sendNotificationSync, true);
        else if (id == maxParameterId)
            slider.setMaxValue (value, juce::sendNotificationSync, true);
    }

    void sliderValueChanged (juce::Slider*) override
    {
        const juce::ScopedLock lock (sliderLock);
        if (ignoreCallbacks || juce::ModifierKeys::currentModifiers.isRightButtonDown())
            return;
        // Both are written because moving one thumb can push the other.
        setValue (minParameterId, (float) slider.getMinValue());
        setValue (maxParameterId, (float) slider.getMaxValue());
    }

    void sliderDragStarted (juce::Slider*) override
    {
        // Opens a gesture on both parameters, since either may be written during the drag.
        beginGesture (minParameterId);
        beginGesture (maxParameterId);
    }

    void sliderDragEnded (juce::Slider*) override
    {
        endGesture (minParameterId);
        endGesture (maxParameterId);
    }

    juce::AudioProcessorValueTreeState& getState() const noexcept { return state; }

    const juce::String minParameterId, maxParameterId;

private:
    juce::Slider& slider;
    bool ignoreCallbacks = false;
    // Re-entered on the same thread when valueChanged moves the slider and that calls
    // sliderValueChanged, so it has to be a recursive lock.
    juce::CriticalSection sliderLock;
};

TwoValueSliderAttachment::TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& minId,
                                                    const juce::String& maxId, juce::Slider& slider)
    : pimpl (std::make_unique<Pimpl> (state, minId, maxId, slider))
{
}

// Defined here, where Pimpl is a complete type, as unique_ptr needs that to delete it.
TwoValueSliderAttachment::~TwoValueSliderAttachment() = default;

juce::RangedAudioParameter* TwoValueSliderAttachment::getMinParameter() const
{
    return pimpl->getState().getParameter (pimpl->minParameterId);
}

juce::RangedAudioParameter* TwoValueSliderAttachment::getMaxParameter() const
{
    return pimpl->getState().getParameter (pimpl->maxParameterId);
}

juce::AudioProcessorValueTreeState& TwoValueSliderAttachment::getState() const
{
    return pimpl->getState();
}

PropertiesFileAttachment::PropertiesFileAttachment (const juce::StringArray& keys, juce::PropertiesFile& file)
    : propertiesFile (file)
{
    propertiesFile.addChangeListener (this);
    // Remembers the starting values so that later broadcasts are reported only for real
    // differences.
    for (const auto& key : keys)
        lastValues.set (key, propertiesFile.getValue (key));
}

PropertiesFileAttachment::~PropertiesFileAttachment()
{
    propertiesFile.removeChangeListener (this);
}

void PropertiesFileAttachment::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Returns before lastValues is touched, so a change that arrives without a handler is still
    // found at the next broadcast after one is set.
    if (! onChange)
        return;
    bool changed = false;
    for (const auto& key : lastValues.getAllKeys())
    {
        const auto value = propertiesFile.getValue (key);
        if (value != lastValues[key])
        {
            // The key already exists, so this replaces its value and leaves the key list being
            // looped over unchanged.
            lastValues.set (key, value);
            changed = true;
        }
    }
    if (changed)
        onChange();
}

ComboBoxPropertiesFileAttachment::ComboBoxPropertiesFileAttachment (juce::ComboBox& comboBox, const juce::String& k,
                                                                    juce::Array<juce::var> v, int defaultIndex,
                                                                    juce::PropertiesFile& f)
    : box (&comboBox), key (k), values (std::move (v)), file (f),
      watcher (std::make_unique<PropertiesFileAttachment> (juce::StringArray { k }, f))
{
    // Item ids are index + 1 because a JUCE combo box reserves id 0 for no selection.
    for (int i = 0; i < values.size(); ++i)
        comboBox.addItem (values[i].toString(), i + 1);
    comboBox.setSelectedId (defaultIndex + 1, juce::dontSendNotification);

    // Takes over the box's single onChange slot, replacing any handler set before.
    comboBox.onChange = [this]
    {
        if (box == nullptr)
            return;
        const int index = box->getSelectedId() - 1;
        // With nothing selected the index is -1, which this check rejects, so the file keeps its
        // value.
        if (juce::isPositiveAndBelow (index, values.size()))
            file.setValue (key, values[index].toString());
    };
    watcher->onChange = [this]
    {
        if (box == nullptr)
            return;
        const auto text = file.getValue (key);
        // Compared as text, the form in which the file stores values: with 44100 and 48000 listed,
        // "48000" selects id 2. The first match wins, and unknown text leaves the selection alone.
        // The silent update keeps the box from writing the value back.
        for (int i = 0; i < values.size(); ++i)
            if (values[i].toString() == text)
            {
                box->setSelectedId (i + 1, juce::dontSendNotification);
                return;
            }
    };
}

ComboBoxPropertiesFileAttachment::~ComboBoxPropertiesFileAttachment()
{
    // The handler captures this, so a box that outlives the attachment must not keep it. The safe
    // pointer is null if the box went first.
    if (box != nullptr)
        box->onChange = nullptr;
}

void resetParameterToDefault (juce::RangedAudioParameter& parameter)
{
    // getDefaultValue is already normalised, so no conversion is needed.
    parameter.setValueNotifyingHost (parameter.getDefaultValue());
}

void setParameterPlainValue (juce::RangedAudioParameter& parameter, float plainValue, bool informHost)
{
    const auto& range = parameter.getNormalisableRange();
    if (! informHost)
    {
        parameter.setValue (range.convertTo0to1 (plainValue));
        return;
    }
    // With a range of 0 to 10, 12 becomes 10. The inner jmax keeps the upper limit from falling
    // below the lower one, which jlimit requires.
    const float clamped = juce::jlimit (range.start, juce::jmax (range.start, range.end), plainValue);
    parameter.setValueNotifyingHost (range.convertTo0to1 (clamped));
}
} // namespace qv_plugin
