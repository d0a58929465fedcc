#pragma once

#include "ButtonPopupStyle.h"

#include <qv_gui/helpers/KeyboardFocusMark.h>

#include <memory>

namespace qv_gui
{
/** A button of a ButtonPopup. Kind 0 is the main action (filled in the accent colour),
    1 a secondary action (grey with a border), 2 a quiet text-only action that goes to the
    left of the button row. Other kinds look like kind 2 but stand with the right group. */
class PopupButton : public juce::Button
{
public:
    PopupButton (const juce::String& text, int kind);

    int getKind() const noexcept { return kind; }

    void setStyle (std::shared_ptr<const ButtonPopupStyle> newStyle);
    const ButtonPopupStyle& getStyle() const noexcept { return *style; }

    /** Inter at the kind's weight and the style's button font height. */
    juce::Font getFont() const;

    /** The text width in the button font plus the kind's padding on both sides, or the
        minimum when the kind keeps a minimum width and the minimum is not smaller. */
    int getPreferredWidth (int minimumWidth) const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Ends the pressed look that a click quicker than a repaint leaves waiting for the next
        paint: a hidden popup is never painted, and the wait polls ten times a second. */
    void endPressFlash() { juce::Button::visibilityChanged(); }

    /** Whether the button shows that it has the keyboard focus (a ring inside its edge). */
    bool isFocusShown() const { return focusMark.isShownOn (*this); }

private:
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    const int kind;
    KeyboardFocusMark focusMark;
    std::shared_ptr<const ButtonPopupStyle> style;
};
} // namespace qv_gui
