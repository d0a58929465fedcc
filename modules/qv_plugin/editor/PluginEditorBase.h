#pragma once

#include "../processor/StateManagerBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace qv_plugin
{
/** A slider bound to one parameter; the attachment goes before the slider. */
class AttachedSlider : public juce::Slider
{
public:
    AttachedSlider() = default;
    ~AttachedSlider() override { attachment.reset(); }

    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

/** The base of an editor over a state manager: Ctrl+Z and Ctrl+Y undo and redo through the
    main state's undo manager, the host learns which parameter a control belongs to, and a
    separate window can show a plain slider for every parameter of both states.
    [message thread] */
class PluginEditorBase : public juce::AudioProcessorEditor
{
public:
    static const juce::Identifier controlParameterIndexProperty;

    class ParameterWindow : public juce::DocumentWindow
    {
    public:
        class ContentComponent : public juce::Component
        {
        public:
            explicit ContentComponent (StateManagerBase& stateManager);
            void paint (juce::Graphics&) override;
            void resized() override;

            [[nodiscard]] const std::vector<std::unique_ptr<AttachedSlider>>& getSliders (bool main) const noexcept
            {
                return main ? mainSliders : secondSliders;
            }

        private:
            void addSliders (juce::AudioProcessorValueTreeState* state, std::vector<std::unique_ptr<AttachedSlider>>& list);

            StateManagerBase& stateManager;
            std::vector<std::unique_ptr<AttachedSlider>> mainSliders, secondSliders;
        };

        explicit ParameterWindow (StateManagerBase& stateManager);
        ~ParameterWindow() override;
        void closeButtonPressed() override;
        [[nodiscard]] ContentComponent& getContent() noexcept { return *content; }

    private:
        StateManagerBase& stateManager;
        std::unique_ptr<ContentComponent> content;
    };

    explicit PluginEditorBase (StateManagerBase& stateManager);
    ~PluginEditorBase() override;

    void toggleParameterWindow();
    [[nodiscard]] ParameterWindow* getParameterWindow() const;
    static void setControlParameterIndex (juce::Component& component, const juce::AudioProcessorParameter& parameter);
    int getControlParameterIndex (juce::Component& component) override;
    void setUndoManager (juce::UndoManager* manager) noexcept { undoManager = manager; }

    void paintOverChildren (juce::Graphics&) override {}
    bool keyPressed (const juce::KeyPress&) override;

protected:
    StateManagerBase& stateManager;

private:
    juce::Component::SafePointer<juce::Component> parameterWindow;
    juce::UndoManager* undoManager;
};
} // namespace qv_plugin
