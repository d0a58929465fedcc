#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qv_gui
{
/** The line drawings a ButtonPopup can show next to its heading (24 x 24, white strokes
    tinted to the colour): 1 sliders, 2 download, 3 file with a warning, 4 save, 5 level bars,
    6 shield, 7 key, 8 star, 9 warning triangle. Any other kind has no icon (nullptr). */
std::unique_ptr<juce::Drawable> createPopupIcon (int kind, juce::Colour tint);

/** The info symbol of the note box. */
std::unique_ptr<juce::Drawable> createNoteIcon (juce::Colour tint);

/** Icon kinds. */
enum PopupIconKind
{
    popupSlidersIcon = 1,
    popupDownloadIcon = 2,
    popupFileWarningIcon = 3,
    popupSaveIcon = 4,
    popupLevelIcon = 5,
    popupShieldIcon = 6,
    popupKeyIcon = 7,
    popupStarIcon = 8,
    popupWarningIcon = 9
};
} // namespace qv_gui
