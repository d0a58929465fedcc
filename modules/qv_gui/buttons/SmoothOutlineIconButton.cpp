#include "SmoothOutlineIconButton.h"

namespace qv_gui
{
void SmoothOutlineIconButton::paintContent (juce::Graphics& g)
{
    if (! icon.isValid())
        return;
    g.setColour (qv_laf::getColour (qv_laf::grey1).interpolatedWith (qv_laf::getColour (qv_laf::white), getHoverAmount()));
    g.drawImageAt (icon, (getWidth() - icon.getWidth()) / 2, (getHeight() - icon.getHeight()) / 2, true);
}

UndoButton::UndoButton()
{
    setIcon (qv_laf::getIcon (qv_laf::undoIcon, 2));
}

RedoButton::RedoButton()
{
    setIcon (qv_laf::getIcon (qv_laf::redoIcon, 2));
}
} // namespace qv_gui
