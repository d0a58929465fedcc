#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qv_laf
{
/** Rows of the icon table. */
enum IconIndex
{
    dropdownIcon = 0, editIcon, helpIcon, infoIcon, magnifierIcon, lockedIcon, unlockedIcon, newIcon,
    nextIcon, playIcon, powerIcon, saveIcon, settingsWheelIcon, xIcon, pauseIcon, tuneVerticalIcon,
    autogainIcon, transientIcon, sustainIcon, fastSignalIcon, slowSignalIcon, undoIcon, redoIcon,
    linkedIcon, unlinkedIcon, syncIcon, timelimitIcon, headphonesIcon,
    chevronRightIcon,    // 20-pixel column only
    chevronLeftIcon,     // 20-pixel column only
    questionDiscIcon,    // 20-pixel column only
    deltaIcon, eyeIcon, backToStartIcon, recordIcon,

    numIcons
};

/** Columns of the icon table: 10, 15, 20, 40 and 80 pixels. */
constexpr int numIconSizes = 5;

/** The pixel size of a column (10, 15, 20, 40, 80), 0 for any other index. */
[[nodiscard]] int getIconSize (int sizeIndex);

/** The PNG bytes of a cell; nullptr and 0 for empty cells and indexes outside the table. */
struct IconBytes
{
    const char* data = nullptr;
    int size = 0;
};
[[nodiscard]] IconBytes getIconData (int icon, int sizeIndex);

/** The picture of a cell, decoded once through JUCE's image cache; an empty image for empty
    cells and indexes outside 0..34 and 0..4. */
[[nodiscard]] juce::Image getIcon (int icon, int sizeIndex);
} // namespace qv_laf
