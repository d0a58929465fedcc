/*
 * Ties a text editor, a search icon and a clear cross into one search field. Text changes show or
 * hide the cross, while focus changes anywhere on the desktop decide whether the field looks idle
 * (centred text) or active (left-aligned text). Clicks on the icons work through the editor, by
 * changing its text, moving the focus or calling its onTextChange. The instance registers itself
 * as listener with the editor and the desktop, and the destructor must undo both before the editor
 * goes.
 */
#include "SearchBarComponent.h"

#include <qv_laf/qv_laf.h>

namespace qv_gui
{
using namespace qv_laf;

void applyClearButtonImages (juce::ImageButton& button, bool resizeToImage, bool rescaleWithButton, bool keepProportions)
{
    auto image = getIcon (xIcon, 1);
    if (image.isValid())
        image = image.rescaled (12, 12, juce::Graphics::highResamplingQuality);
    // The same picture is tinted per state by the overlay colour: grey at rest, the error colour
    // when hovered or pressed.
    button.setImages (resizeToImage, rescaleWithButton, keepProportions, image, 1.0f, getColour (grey2), image, 1.0f,
                      getColour (errorStrong), image, 1.0f, getColour (errorStrong));
}

SearchBarComponent::XButton::XButton()
{
    applyClearButtonImages (*this, false, false, true);
}

SearchBarComponent::SearchBarComponent()
    : editor (std::make_unique<juce::TextEditor>()),
      backdrop (std::make_unique<BackgroundComponent> (17)),
      clearButton (std::make_unique<XButton>()),
      searchButton (std::make_unique<juce::ImageButton>())
{
    backdrop->setTarget (this);

    // The notification is needed: it leads to textEditorTextChanged(), which hides the cross, and
    // to the owner's onTextChange.
    clearButton->onClick = [this] { editor->setText ({}, juce::sendNotification); };
    // Added without being made visible, because the field starts out empty.
    addChildComponent (*clearButton);

    auto magnifier = getIcon (magnifierIcon, 1);
    if (magnifier.isValid())
        magnifier = magnifier.rescaled (13, 13, juce::Graphics::highResamplingQuality);
    searchButton->setImages (false, false, true, magnifier, 1.0f, getColour (grey2), magnifier, 1.0f, getColour (white),
                             magnifier, 1.0f, getColour (white));
    searchButton->onClick = [this]
    {
        if (editor->hasKeyboardFocus (true))
        {
            // Runs the owner's handler again although the text is unchanged.
            if (editor->onTextChange)
                editor->onTextChange();
        }
        else
        {
            editor->grabKeyboardFocus();
        }
    };
    // The icons must not take the focus from the field: the search icon acts on where the focus is.
    for (juce::Button* button : { (juce::Button*) searchButton.get(), (juce::Button*) clearButton.get() })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }
    addAndMakeVisible (*searchButton);

    editor->setColour (0, getColour (grey2));
    editor->setTextToShowWhenEmpty ("Search", getColour (grey2));
    editor->setJustification (juce::Justification::centred);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // The backdrop is the field's box: the editor draws only its text.
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::textColourId, getColour (white));
    editor->addListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    addAndMakeVisible (*editor);
}

SearchBarComponent::~SearchBarComponent()
{
    // globalFocusChanged() uses the editor and the search button, so the desktop must stop calling
    // before they are destroyed.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor->removeListener (this);
    searchButton.reset();
    clearButton.reset();
    backdrop.reset();
    editor.reset();
}

// Hiding destroys the backdrop and showing creates a new one. getBackground() returns null while
// it is hidden, and a pointer taken earlier does not survive the change.
void SearchBarComponent::setBackgroundVisible (bool visible)
{
    if (! visible)
    {
        backdrop.reset();
        return;
    }
    backdrop = std::make_unique<BackgroundComponent> (17);
    backdrop->setTarget (this);
}

// Hands out the width in order: search icon, cross, gap, then the editor. At 200 x 30 the inner
// width is 180, the icon sits at x 10, the cross at 178 and the editor at 28 with width 150 and
// height 26. The cross keeps its slot while hidden, so the text does not shift when it appears.
void SearchBarComponent::resized()
{
    const int inner = juce::jmax (getWidth() - 2 * margin, 0);
    const int height = getHeight();

    const int searchSlot = juce::jmin (inner, 13);
    // When the slot is narrower than the icon, the icon keeps its size and is centred on the slot,
    // overlapping its edges.
    searchButton->setBounds (margin + (searchSlot - 13) / 2, (height - 13) / 2, 13, 13);

    const int clearSlot = juce::jmin (inner - searchSlot, 12);
    const int clearX = margin + inner - clearSlot;
    clearButton->setBounds (clearX + (clearSlot - 12) / 2, (height - 12) / 2, 12, 12);

    const int editorX = margin + searchSlot + juce::jmin (5, inner - searchSlot - clearSlot);
    const int editorHeight = height < 4 ? 0 : height - 4;
    editor->setBounds (editorX, 0, juce::jmax (0, clearX - editorX), editorHeight);
}

void SearchBarComponent::textEditorTextChanged (juce::TextEditor&)
{
    clearButton->setVisible (editor->getText().isNotEmpty());
}

void SearchBarComponent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    editor->giveAwayKeyboardFocus();
}

void SearchBarComponent::globalFocusChanged (juce::Component* focused)
{
    // With no component focused the pointer is null, which also counts as having left.
    const bool focusLeft = focused != editor.get();
    // Only an empty field goes back to the idle look; entered text stays left-aligned after the
    // focus is gone.
    if (focusLeft && editor->getText().isEmpty())
    {
        searchButton->setToggleState (false, juce::dontSendNotification);
        editor->setJustification (juce::Justification::centred);
    }
    else
    {
        searchButton->setToggleState (true, juce::dontSendNotification);
        editor->setJustification (juce::Justification::centredLeft);
    }
}
} // namespace qv_gui
