#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qv_gui
{
/** The toolkit's single-line text field: dark palette, an outline that brightens while the
    mouse is over it, Escape drops the keyboard focus. */
class TextEditor : public juce::TextEditor
{
public:
    enum ColourIds
    {
        placeholderColourId = 0,
        outlineAwayColourId = 1,
        outlineOverColourId = 2
    };

    /** Coloured from the palette. */
    [[nodiscard]] static std::unique_ptr<TextEditor> create();
    /** As create(), with every outline colour transparent. */
    [[nodiscard]] static std::unique_ptr<TextEditor> createWithoutOutline();

    void setOutlineThickness (float thickness);
    [[nodiscard]] float getOutlineThickness() const;
    void setPlaceholder (const juce::String& text);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

protected:
    TextEditor();
};
} // namespace qv_gui
