#pragma once

#include <gmock/gmock.h>
#include <juce_graphics/juce_graphics.h>
#include <support/GuiTestWindow.h>

// Pixel checks and the render folder shared by the theme's drawing tests.
namespace bq_ui_test
{
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** The sum of all alpha values: how much was painted. */
inline int ink (const juce::Image& image)
{
    int total = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            total += image.getPixelAt (x, y).getAlpha();
    return total;
}

/** Writes the image as a PNG into the build tree's render folder of the theme. */
inline void saveRender (const juce::Image& image, const char* name)
{
    const auto file = qv_test::getScreenshotFolder ("bq_ui_theme").getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace bq_ui_test
