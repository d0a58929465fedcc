#pragma once

#include <Brisquel/ui/widgets/base/Widget.h>

#include <memory>

namespace bq2::theme
{
class LookAndFeel;
}

namespace bq2::widgets
{
/** A drop-down choice: a field with the chosen text and a chevron that opens a popup menu
    of its items. Only user choices call onChange. [message thread] */
class Select : public Widget
{
public:
    /** Called with the new index when the user chooses an item. */
    std::function<void (int)> onChange;

    explicit Select (const juce::String& title);
    ~Select() override;

    /** Keeps the old index clamped into the new list (none only for an empty list); silent. */
    void setItems (const juce::StringArray& texts);
    const juce::StringArray& getItems() const noexcept { return items; }
    /** A user choice: ignored when disabled, out of range or unchanged. */
    void setSelectedIndex (int index);
    /** The model's choice, without notification. */
    void setIndexSilently (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    juce::String getSelectedText() const;
    int getPreferredWidth() const;

    void showMenu();

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    std::shared_ptr<theme::LookAndFeel> look;
    juce::StringArray items;
    int selectedIndex = -1;
};

/** A small key cap that shows the keyboard key of an action. */
class KeyHint : public juce::Component
{
public:
    explicit KeyHint (const juce::String& text);

    /** Keeps the size; call getPreferredWidth to fit a longer text. */
    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return text; }
    int getPreferredWidth() const;

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String text;
};
} // namespace bq2::widgets
