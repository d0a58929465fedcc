#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace qv_plugin
{
/** Links controls: while the user holds a control's link key, that control's parameter
    follows the parameter of the linked control under the mouse (or keeps its offset to it
    in relative mode). Parameter changes on any thread only raise a flag; every write happens
    in the 30 Hz timer on the message thread. */
class ParameterSynchronizer : public juce::AudioProcessorValueTreeState::Listener,
                              private juce::Timer,
                              public juce::MouseListener,
                              public juce::KeyListener
{
public:
    struct LinkedControl
    {
        juce::AudioProcessorValueTreeState* state = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
        juce::KeyPress linkKey;
        juce::WeakReference<juce::Component> component;

        bool operator== (const LinkedControl& other) const
        {
            return state == other.state && parameter == other.parameter && linkKey == other.linkKey
                   && component == other.component;
        }
    };

    ParameterSynchronizer();
    ~ParameterSynchronizer() override;

    std::function<void()> onSynchronised;

    void addLinkedControl (const LinkedControl& control);
    void removeLinkedControl (juce::RangedAudioParameter* parameter);
    void setRelativeMode (bool relative) noexcept { relativeMode = relative; }
    [[nodiscard]] bool isRelativeMode() const noexcept { return relativeMode; }
    [[nodiscard]] bool isLinkActive() const;
    [[nodiscard]] const LinkedControl* getLeadControl() const;
    [[nodiscard]] juce::Array<LinkedControl> getSelectedControls() const;

    /** What the timer does. */
    void synchronise();
    /** Which keys count as held; the keyboard's state by default. */
    std::function<bool (const juce::KeyPress&)> isKeyHeld = [] (const juce::KeyPress& key)
    { return juce::KeyPress::isKeyCurrentlyDown (key.getKeyCode()); };

    void parameterChanged (const juce::String&, float) override { needsSync.store (true); }
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;

private:
    void timerCallback() override { synchronise(); }
    void rebuildSelection();
    void takeSnapshot();

    std::atomic<bool> needsSync { false };
    juce::Array<LinkedControl> linkedControls;
    juce::KeyPress lastKey;
    juce::Array<juce::RangedAudioParameter*> selectedParameters;
    juce::RangedAudioParameter* leadParameter = nullptr;
    float leadStartValue = 0.0f;
    juce::Array<float> startValues;
    bool relativeMode = false;
};
} // namespace qv_plugin
