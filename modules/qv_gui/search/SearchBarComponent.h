#pragma once

#include "../background/BackgroundComponent.h"

#include <memory>

namespace qv_gui
{
/** A search field on a shadowed backdrop: a search icon that focuses the field (or, when it
    has focus, runs the search again), the editor with a centred "Search" placeholder, and a
    clear cross shown while there is text. */
class SearchBarComponent : public juce::Component,
                           private juce::TextEditor::Listener,
                           private juce::FocusChangeListener
{
public:
    /** The clear cross: icon 13 at 12 x 12, grey, red when hovered or pressed. */
    class XButton : public juce::ImageButton
    {
    public:
        XButton();
    };

    SearchBarComponent();
    ~SearchBarComponent() override;

    juce::TextEditor& getEditor() noexcept { return *editor; }
    juce::ImageButton& getSearchButton() noexcept { return *searchButton; }
    XButton& getClearButton() noexcept { return *clearButton; }
    BackgroundComponent* getBackground() const noexcept { return backdrop.get(); }

    void setBackgroundVisible (bool visible);

    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void globalFocusChanged (juce::Component* focused) override;

    static constexpr int margin = 10;

    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<BackgroundComponent> backdrop;
    std::unique_ptr<XButton> clearButton;
    std::unique_ptr<juce::ImageButton> searchButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchBarComponent)
};

/** Gives any image button the clear cross's images and colours. */
void applyClearButtonImages (juce::ImageButton& button, bool resizeToImage, bool rescaleWithButton, bool keepProportions);
} // namespace qv_gui
