/*
 * Opens the real gallery window, checks the layout of its children, and saves screenshots of the
 * sheet and of each floating panel. The layout is checked before a panel is opened, and the panels
 * are then opened in turn on the same gallery. The screenshots are written for viewing and are not
 * compared with anything.
 */
#include <Brisquel/ui/gallery/GalleryWindow.h>
#include <Brisquel/ui/theme/CustomLookAndFeel.h>
#include <Brisquel/ui/theme/Palette.h>

#include <gmock/gmock.h>
#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

namespace
{
void save (juce::Component& c, const char* name)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    const auto file = qv_test::getScreenshotFolder ("bq_widget_gallery").getChildFile (name);
    // juce::FileOutputStream appends to an existing file, so an old screenshot has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << name;
}
} // namespace

TEST (WidgetGallery, showsEveryWidgetInARealWindowAndSavesWhatItShows)
{
    CustomLookAndFeel::setAsDefault();
    {
        bq2::gallery::GalleryWindow window;
        auto& gallery = window.getGallery();
        ASSERT_TRUE (qv_test::waitFor ([&gallery] { return gallery.isShowing(); }, 5000));
        EXPECT_EQ (gallery.getWidth(), bq2::gallery::WidgetGallery::width);
        EXPECT_EQ (gallery.getHeight(), bq2::gallery::WidgetGallery::height);
        // The condition never holds, so this waits out its limit of 200 and gives the window time
        // to settle; the result is ignored on purpose.
        qv_test::waitFor ([] { return false; }, 200);

        const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 1.0f);
        const auto file = qv_test::getScreenshotFolder ("bq_widget_gallery").getChildFile ("gallery.png");
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }
        EXPECT_TRUE (file.existsAsFile());

        // Every widget lies inside the gallery and none overlaps another.
        std::vector<juce::Rectangle<int>> placed;
        for (auto* child : gallery.getChildren())
        {
            // Overlays float above the sheet, so overlapping is expected of them.
            if (dynamic_cast<bq2::widgets::Overlay*> (child) != nullptr)
                continue;
            const auto r = child->getBounds();
            EXPECT_TRUE (gallery.getLocalBounds().contains (r)) << child->getTitle();
            // Comparing with the earlier widgets only is enough to test each pair once. Rectangles
            // that merely touch do not intersect.
            for (const auto& other : placed)
                EXPECT_FALSE (r.intersects (other)) << child->getTitle();
            placed.push_back (r);
        }
        // Keeps the loop from passing on a nearly empty gallery; build() adds 47 widgets.
        EXPECT_GE (placed.size(), 30u);

        // The floating panels over it: a popover and a tooltip, then a dialog.
        gallery.animator().forceReducedMotion (true);
        gallery.showPopover();
        EXPECT_TRUE (gallery.getPopover().isOpen());
        save (gallery, "gallery_popover.png");
        gallery.getPopover().close();
        gallery.showTooltip();
        // Lets the tooltip's bounds reach up to 32 pixels beyond the gallery on each side.
        EXPECT_TRUE (gallery.getLocalBounds().contains (gallery.getTooltip().getBounds().reduced (32)));
        save (gallery, "gallery_tooltip.png");
        gallery.getTooltip().close();
        gallery.showPopover();
        gallery.showDialog();
        // showDialog() does not close the popover itself, so this checks that opening the dialog
        // has that effect.
        EXPECT_FALSE (gallery.getPopover().isOpen());
        save (gallery, "gallery_dialog.png");
    }
    // Runs after the inner scope has destroyed the window, so no component is still using the
    // look-and-feel.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
