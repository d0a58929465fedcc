#pragma once

#include <Brisquel/processor/PluginModelObject.h>
#include <Brisquel/ui/inspector/model/AnalysableLists.h>

#include <qv_gui/qv_gui.h>

#include <memory>

/** Binds one toolkit control to one product parameter on a list of analyses edited together.
    A user change of the control is written to every analysis of the list inside a named undo
    transaction ("User Set AnalysableParameter: " + the identifier); a change of the parameter
    in any of them is shown on the control. The list is fixed: a new list needs new
    attachments. The handlers installed on a control hold their own weak copies of the list
    and of the control and stay on it after the attachment is gone. [message thread] */
class AnalysableParameterAttachment : public PluginModelObject
{
public:
    AnalysableParameterAttachment (PluginModelObject* parentNode, const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                   const AnalysableParameter* parameter);

    void parameterChanged (std::shared_ptr<Analysable> analysable, const AnalysableParameter& parameter,
                           const juce::var& newValue, ParameterChangeSource source) override;

    /** Shows a value on the control without writing anything back. */
    virtual void updateControl (const juce::var& value) = 0;

    [[nodiscard]] static juce::String transactionName (const AnalysableParameter& parameter);

protected:
    juce::Array<std::weak_ptr<Analysable>> analysables;
    const AnalysableParameter* parameter;
};

class FloatParameterAttachment : public AnalysableParameterAttachment
{
public:
    FloatParameterAttachment (PluginModelObject* parentNode, const juce::Array<std::shared_ptr<Analysable>>& analysables,
                              const AnalysableParameter* parameter, std::shared_ptr<qv_gui::Slider> slider);
    /** Gives the slider back the value-change handler it had before. */
    ~FloatParameterAttachment() override;

    void updateControl (const juce::var& value) override;

private:
    std::weak_ptr<qv_gui::Slider> control;
    std::function<void()> previousOnValueChange;
};

class BoolParameterAttachment : public AnalysableParameterAttachment
{
public:
    /** A click also writes the switch's state to every linked parameter. */
    BoolParameterAttachment (PluginModelObject* parentNode, const juce::Array<std::shared_ptr<Analysable>>& analysables,
                             const AnalysableParameter* parameter, std::shared_ptr<qv_gui::SwitchToggleButton> button,
                             juce::Array<const AnalysableParameter*> linkedParameters);

    void updateControl (const juce::var& value) override;

private:
    std::weak_ptr<qv_gui::SwitchToggleButton> control;
    juce::Array<const AnalysableParameter*> linkedParameters;
};

class BoolIconParameterAttachment : public AnalysableParameterAttachment
{
public:
    BoolIconParameterAttachment (PluginModelObject* parentNode, const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                 const AnalysableParameter* parameter, std::shared_ptr<qv_gui::IconButton> button);

    void updateControl (const juce::var& value) override;

private:
    std::weak_ptr<qv_gui::IconButton> control;
};

using ParameterChoiceControl = qv_gui::ValueTreeParamMultiComponent<qv_gui::TextSlider>;

/** Writes the selected index. */
class ChoiceParameterAttachment : public AnalysableParameterAttachment
{
public:
    ChoiceParameterAttachment (PluginModelObject* parentNode, const juce::Array<std::shared_ptr<Analysable>>& analysables,
                               const AnalysableParameter* parameter, std::shared_ptr<ParameterChoiceControl> control);

    void updateControl (const juce::var& value) override;

private:
    std::weak_ptr<ParameterChoiceControl> control;
    std::shared_ptr<qv_vt::ChoiceValueTreeParameter> typedParameter;
};

/** Writes the selected choice's text. */
class StringChoiceParameterAttachment : public AnalysableParameterAttachment
{
public:
    StringChoiceParameterAttachment (PluginModelObject* parentNode, const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                     const AnalysableParameter* parameter, std::shared_ptr<ParameterChoiceControl> control);

    void updateControl (const juce::var& value) override;

private:
    std::weak_ptr<ParameterChoiceControl> control;
    std::shared_ptr<qv_vt::StringChoiceValueTreeParameter> typedParameter;
};

//==============================================================================
// Factories: each prepares the control from the first analysis's value and returns the
// attachment, or an empty pointer (leaving the control alone) for an empty list or a
// parameter of another kind. `parent` becomes the attachment's parent in the model tree.

std::shared_ptr<FloatParameterAttachment> attachFloatParameter (PluginModelObject* parent,
                                                                const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                                                const AnalysableParameter* parameter,
                                                                std::shared_ptr<qv_gui::Slider> slider);
std::shared_ptr<BoolParameterAttachment> attachBoolParameter (PluginModelObject* parent,
                                                              const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                                              const AnalysableParameter* parameter,
                                                              std::shared_ptr<qv_gui::SwitchToggleButton> button,
                                                              juce::Array<const AnalysableParameter*> linkedParameters);
std::shared_ptr<BoolIconParameterAttachment> attachBoolParameter (PluginModelObject* parent,
                                                                  const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                                                  const AnalysableParameter* parameter,
                                                                  std::shared_ptr<qv_gui::IconButton> button);
std::shared_ptr<ChoiceParameterAttachment> attachChoiceParameter (PluginModelObject* parent,
                                                                  const juce::Array<std::shared_ptr<Analysable>>& analysables,
                                                                  const AnalysableParameter* parameter,
                                                                  std::shared_ptr<ParameterChoiceControl> control);
std::shared_ptr<StringChoiceParameterAttachment> attachStringChoiceParameter (
    PluginModelObject* parent, const juce::Array<std::shared_ptr<Analysable>>& analysables,
    const AnalysableParameter* parameter, std::shared_ptr<ParameterChoiceControl> control);

/** A button that plays the first analysis's selected section alone: on, it writes each
    analysis's own "SelectedSectionName" into "ListenModeActiveSection"; off, the empty text.
    It does not follow later changes. `parent` is not used. */
void attachListenButton (PluginModelObject* parent, const juce::Array<std::shared_ptr<Analysable>>& analysables,
                         std::shared_ptr<qv_gui::IconButton> button);
