#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace bq2::theme
{
class LookAndFeel;
}

namespace bq2::widgets
{
/** The product's single-line text input: a themed text editor in a frame that forwards
    its events and can show a focus-coloured outline. [message thread] */
class TextField : public juce::Component
{
public:
    std::function<void()> onTextChange, onReturn, onEscape, onFocusLost;

    explicit TextField (const juce::String& title);
    ~TextField() override;

    juce::String getText() const;
    /** Sets the text without a change notification. */
    void setText (const juce::String& text);
    void setPlaceholder (const juce::String& placeholder);
    void setJustification (juce::Justification justification);
    void setHighlighted (bool shouldBeHighlighted);
    bool focusAndMoveCaretToEnd();

    juce::TextEditor& getEditor() noexcept { return editor; }

    /** One theme look-and-feel shared by every living field. */
    static std::shared_ptr<theme::LookAndFeel> sharedThemeLookAndFeel();

    void resized() override;
    void enablementChanged() override;
    void paintOverChildren (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** Has a caret only while it has the keyboard focus: a caret blinks on its own timer for
        as long as it exists, focused or not. */
    struct Editor : juce::TextEditor
    {
        Editor() { setCaretVisible (false); }
        void focusGained (FocusChangeType cause) override
        {
            setCaretVisible (true);
            juce::TextEditor::focusGained (cause);
        }
        void focusLost (FocusChangeType cause) override
        {
            juce::TextEditor::focusLost (cause);
            setCaretVisible (false);
        }
    };

    std::shared_ptr<theme::LookAndFeel> lookAndFeel;
    Editor editor;
    bool highlighted = false;
};
} // namespace bq2::widgets
