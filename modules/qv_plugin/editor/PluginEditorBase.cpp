/*
 * Implements the editor's shared behaviour and its separate parameter window. The editor takes its
 * processor and first undo manager from the main state, tags controls with a parameter index in
 * their component properties, and creates the window on demand. The window's content component
 * walks both state trees and makes an attached slider for each child that names a parameter. The
 * editor holds the window through a SafePointer, so a toggle, the window's own close button or the
 * editor's destructor can delete it.
 */
#include "PluginEditorBase.h"

namespace qv_plugin
{
const juce::Identifier PluginEditorBase::controlParameterIndexProperty ("ControlParameterIndex");

void AttachedSlider::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, *this);
}

// The main state must exist, since the pointer to it is dereferenced before the body runs; its
// undo manager may be null, which turns the shortcuts off.
PluginEditorBase::PluginEditorBase (StateManagerBase& manager)
    : juce::AudioProcessorEditor (manager.getState (true)->processor), stateManager (manager),
      undoManager (manager.getState (true)->undoManager)
{
    setWantsKeyboardFocus (true);
    setResizable (false, true);
}

PluginEditorBase::~PluginEditorBase()
{
    // The SafePointer does not own the window, so it is deleted here; if it was closed earlier the
    // cast gives null.
    if (auto* window = dynamic_cast<ParameterWindow*> (parameterWindow.getComponent()))
        delete window;
}

PluginEditorBase::ParameterWindow* PluginEditorBase::getParameterWindow() const
{
    return dynamic_cast<ParameterWindow*> (parameterWindow.getComponent());
}

void PluginEditorBase::toggleParameterWindow()
{
    if (auto* window = getParameterWindow())
        delete window;
    else
        parameterWindow = new ParameterWindow (stateManager);

    // Takes the focus back so the undo keys reach the editor again; a component that is not
    // showing cannot take it.
    if (isShowing())
        grabKeyboardFocus();
}

void PluginEditorBase::setControlParameterIndex (juce::Component& component, const juce::AudioProcessorParameter& parameter)
{
    component.getProperties().set (controlParameterIndexProperty, parameter.getParameterIndex());
}

int PluginEditorBase::getControlParameterIndex (juce::Component& component)
{
    return (int) component.getProperties().getWithDefault (controlParameterIndexProperty, -1);
}

bool PluginEditorBase::keyPressed (const juce::KeyPress& key)
{
    if (undoManager == nullptr || ! key.getModifiers().isCtrlDown())
        return false;
    // A key press may carry no text character, so the key code is used then; lower-casing makes a
    // code of 'Z' match 'z'.
    const auto character = juce::CharacterFunctions::toLowerCase (key.getTextCharacter() != 0 ? key.getTextCharacter()
                                                                                              : (juce::juce_wchar) key.getKeyCode());
    if (character == 'z')
    {
        undoManager->undo();
        return true;
    }
    if (character == 'y')
    {
        undoManager->redo();
        return true;
    }
    return false;
}

PluginEditorBase::ParameterWindow::ParameterWindow (StateManagerBase& manager)
    : juce::DocumentWindow ("ParameterWindow", juce::Colour (0xFF1A1A1A), juce::DocumentWindow::allButtons, true),
      stateManager (manager)
{
    setResizable (true, false);
    setResizeLimits (600, 300, 1000, 1000);
    setUsingNativeTitleBar (true);

    content = std::make_unique<ContentComponent> (stateManager);
    const int rows = (int) juce::jmax (content->getSliders (true).size(), content->getSliders (false).size());
    // The longer list sets the height: 3 and 5 sliders give 250, and two empty lists still give
    // 50.
    const int height = juce::jmax (50, 50 * rows);
    setBounds (0, 100, 400, height);
    content->setBounds (0, 0, 400, height);
    setContentNonOwned (content.get(), true);
    setVisible (true);
}

PluginEditorBase::ParameterWindow::~ParameterWindow()
{
    // The window only borrows the content, so it lets go of the pointer before the content is
    // destroyed.
    clearContentComponent();
    content.reset();
}

void PluginEditorBase::ParameterWindow::closeButtonPressed()
{
    // Needs a window made with new, as toggleParameterWindow does; nothing may touch a member
    // after this. The editor's SafePointer turns null by itself.
    delete this;
}

PluginEditorBase::ParameterWindow::ContentComponent::ContentComponent (StateManagerBase& manager)
    : stateManager (manager)
{
    setBufferedToImage (true);
    addSliders (stateManager.getState (true), mainSliders);
    addSliders (stateManager.getState (false), secondSliders);
}

void PluginEditorBase::ParameterWindow::ContentComponent::addSliders (juce::AudioProcessorValueTreeState* state,
                                                                      std::vector<std::unique_ptr<AttachedSlider>>& list)
{
    if (state == nullptr)
        return;
    for (const auto& child : state->state)
    {
        const auto id = child.getProperty ("id").toString();
        // A tree can hold children that match no parameter; these get no slider.
        if (state->getParameter (id) == nullptr)
            continue;
        auto slider = std::make_unique<AttachedSlider>();
        slider->attach (*state, id);
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 50);
        slider->setName (id);
        addAndMakeVisible (*slider);
        list.push_back (std::move (slider));
    }
}

void PluginEditorBase::ParameterWindow::ContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    for (const auto* list : { &mainSliders, &secondSliders })
        for (const auto& slider : *list)
            g.drawFittedText (slider->getName(), slider->getBounds().translated (0, -50), juce::Justification::centred, 3);
}

void PluginEditorBase::ParameterWindow::ContentComponent::resized()
{
    // Sliders start 100 apart, at 50, 150 and so on, which leaves the 50 above each one free for
    // the name that paint draws there.
    const int column = getWidth() / 2;
    for (size_t i = 0; i < mainSliders.size(); ++i)
        mainSliders[i]->setBounds (0, (int) i * 100 + 50, column, 50);
    for (size_t i = 0; i < secondSliders.size(); ++i)
        secondSliders[i]->setBounds (column, (int) i * 100 + 50, column, 50);
}
} // namespace qv_plugin
