/*
 * Fits a centred window around the gallery and shows it during construction.
 */
#include "GalleryWindow.h"

#include <Brisquel/ui/theme/Palette.h>

namespace bq2::gallery
{
GalleryWindow::GalleryWindow()
    : juce::DocumentWindow ("Widget gallery", theme::Palette::window, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    // Non-owned because gallery is a member; true resizes the window to fit it, which the centring
    // below relies on.
    setContentNonOwned (&gallery, true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void GalleryWindow::closeButtonPressed()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
}
} // namespace bq2::gallery
