/*
 * Builds the toolkit's text field by colouring a plain JUCE editor from the palette. The factories
 * hand out instances because the constructor is protected. Hovering works by copying one of two
 * stored colours into JUCE's own outline colour, so the resting and hover colours have to be set
 * before the mouse arrives. The outline thickness travels as a component property and not as a
 * member.
 */
#include "TextEditor.h"

#include "../helpers/PaletteLookup.h"

#include <qv_laf/qv_laf.h>

namespace qv_gui
{
TextEditor::TextEditor()
    : juce::TextEditor ({}, 0)
{
    setOutlineThickness (2.0f);
    setFont (qv_laf::getPresetFont (2));
    setJustification (juce::Justification::centred);
    // The handler looks up the focused component when Escape is pressed and captures nothing, so
    // it does not depend on this object's address.
    onEscapeKey = []
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
    };
}

std::unique_ptr<TextEditor> TextEditor::create()
{
    // std::make_unique cannot reach the protected constructor, hence the plain new. The resting
    // outline and outlineAwayColourId get the same grey, so the field looks the same before the
    // first hover and after it.
    std::unique_ptr<TextEditor> editor (new TextEditor());
    auto colour = [&editor] (qv_laf::ColourId id) { return findPaletteColour (*editor, id); };
    editor->setColour (backgroundColourId, colour (qv_laf::grey6));
    editor->setColour (textColourId, colour (qv_laf::white));
    editor->setColour (highlightColourId, colour (qv_laf::white));
    editor->setColour (highlightedTextColourId, colour (qv_laf::grey6));
    editor->setColour (juce::CaretComponent::caretColourId, colour (qv_laf::white));
    editor->setColour (outlineColourId, colour (qv_laf::grey3));
    editor->setColour (focusedOutlineColourId, colour (qv_laf::white));
    editor->setColour (placeholderColourId, colour (qv_laf::grey3));
    editor->setColour (outlineAwayColourId, colour (qv_laf::grey3));
    editor->setColour (outlineOverColourId, colour (qv_laf::grey2));
    return editor;
}

std::unique_ptr<TextEditor> TextEditor::createWithoutOutline()
{
    auto editor = create();
    // The away and over colours must go too: mouseEnter() and mouseExit() copy them into
    // outlineColourId, which would bring an outline back at the first hover.
    for (auto id : { (int) outlineColourId, (int) focusedOutlineColourId, (int) outlineAwayColourId, (int) outlineOverColourId })
        editor->setColour (id, juce::Colours::transparentBlack);
    return editor;
}

void TextEditor::setOutlineThickness (float thickness)
{
    getProperties().set (qv_laf::QuorvaneLookAndFeel::editorOutlineThicknessProperty, thickness);
}

float TextEditor::getOutlineThickness() const
{
    // The fallback equals the thickness the constructor stores, so removing the property changes
    // nothing for a field still at its default.
    return (float) getProperties().getWithDefault (qv_laf::QuorvaneLookAndFeel::editorOutlineThicknessProperty, 2.0);
}

void TextEditor::setPlaceholder (const juce::String& text)
{
    // JUCE stores the colour passed here, so a later change of placeholderColourId shows after the
    // next call of setPlaceholder().
    setTextToShowWhenEmpty (text, findColour (placeholderColourId));
}

void TextEditor::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextEditor::mouseEnter (e);
    setColour (outlineColourId, findColour (outlineOverColourId));
}

void TextEditor::mouseExit (const juce::MouseEvent& e)
{
    juce::TextEditor::mouseExit (e);
    setColour (outlineColourId, findColour (outlineAwayColourId));
}
} // namespace qv_gui
