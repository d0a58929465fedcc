#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qv_gui
{
/** A small text field that floats just above (at the top of the window: below) the centre
    of a target component, so that the user can type a value for it. Return and Escape hide
    it and then call their callback; losing focus hides it. [message thread] */
class InputFieldPopup : public juce::Component,
                        private juce::ComponentListener
{
public:
    /** width below 0: the target's bounds; height below 0: the editor's font height + 12. */
    InputFieldPopup (const juce::String& text, juce::Component& target, std::function<void()> onReturn,
                     std::function<void()> onEscape, int width, int height, std::unique_ptr<juce::TextEditor> editor);
    ~InputFieldPopup() override;

    virtual void show();
    virtual void hide();

    bool isShown() const noexcept { return shown; }
    juce::String getText() const;
    /** Applies the font to all text, keeps it as the editor's font and centres the text. */
    void applyFont (const juce::Font& font);
    juce::TextEditor& getEditor() noexcept { return *editor; }

    std::function<void()> onHide = [] {};

    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override;

    int width, height;
    bool shown = false;
    juce::Component::SafePointer<juce::Component> target;
    std::unique_ptr<juce::TextEditor> editor;
    std::function<void()> returnCallback, escapeCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputFieldPopup)
};
} // namespace qv_gui
