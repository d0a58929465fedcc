#pragma once

#include "WidgetGallery.h"

namespace bq2::gallery
{
/** The gallery's top-level window; closing it ends the message loop. */
class GalleryWindow : public juce::DocumentWindow
{
public:
    GalleryWindow();
    void closeButtonPressed() override;

    WidgetGallery& getGallery() noexcept { return gallery; }

private:
    WidgetGallery gallery;
};
} // namespace bq2::gallery
