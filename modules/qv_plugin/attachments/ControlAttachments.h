#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace qv_plugin
{
/** The base of a control that shows several parameters of a state at once. Changes from any
    thread are stored; on the message thread the control hears at once, from other threads
    later, through an asynchronous update that delivers every attached id in order.
    The concrete control unregisters (removeParameterListeners) in its own destructor. */
class MultiValueAttachedControlBase : public juce::AudioProcessorValueTreeState::Listener,
                                      public juce::AsyncUpdater
{
public:
    MultiValueAttachedControlBase (juce::AudioProcessorValueTreeState& state, const juce::StringArray& parameterIds);
    ~MultiValueAttachedControlBase() override = default;

    void parameterChanged (const juce::String& parameterId, float newValue) override;
    virtual void valueChanged (const juce::String& parameterId, float newValue) = 0;

    void beginGesture (const juce::String& parameterId);
    void endGesture (const juce::String& parameterId);
    /** Informs the host only when the normalised value differs from the current one. */
    void setValue (const juce::String& parameterId, float plainValue);
    void removeParameterListeners();

    void handleAsyncUpdate() override;

protected:
    juce::AudioProcessorValueTreeState& state;
    juce::StringArray parameterIds;

private:
    juce::CriticalSection valuesLock;
    juce::NamedValueSet values;
};

/** Binds a two-value slider to a minimum and a maximum parameter. */
class TwoValueSliderAttachment
{
public:
    TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& minParameterId,
                              const juce::String& maxParameterId, juce::Slider& slider);
    ~TwoValueSliderAttachment();

    [[nodiscard]] juce::RangedAudioParameter* getMinParameter() const;
    [[nodiscard]] juce::RangedAudioParameter* getMaxParameter() const;
    [[nodiscard]] juce::AudioProcessorValueTreeState& getState() const;

    class Pimpl;

private:
    std::unique_ptr<Pimpl> pimpl;
};

/** Watches keys of a properties file and calls onChange once when any of their values
    changed. [message thread] */
class PropertiesFileAttachment : public juce::ChangeListener
{
public:
    PropertiesFileAttachment (const juce::StringArray& keys, juce::PropertiesFile& file);
    ~PropertiesFileAttachment() override;

    std::function<void()> onChange;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    juce::PropertiesFile& propertiesFile;
    juce::StringPairArray lastValues;
};

/** A combo box bound both ways to one key of a properties file. [message thread] */
class ComboBoxPropertiesFileAttachment
{
public:
    ComboBoxPropertiesFileAttachment (juce::ComboBox& box, const juce::String& key, juce::Array<juce::var> values,
                                      int defaultIndex, juce::PropertiesFile& file);
    ~ComboBoxPropertiesFileAttachment();

private:
    juce::Component::SafePointer<juce::ComboBox> box;
    juce::String key;
    juce::Array<juce::var> values;
    juce::PropertiesFile& file;
    std::unique_ptr<PropertiesFileAttachment> watcher;
};

/** Sets the parameter to its default and informs the host. */
void resetParameterToDefault (juce::RangedAudioParameter& parameter);
/** From a plain value; with informHost the value is first clamped into the range. */
void setParameterPlainValue (juce::RangedAudioParameter& parameter, float plainValue, bool informHost);
} // namespace qv_plugin
