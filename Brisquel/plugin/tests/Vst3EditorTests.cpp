#include "Vst3BundleTest.h"

#include <support/GuiTestWindow.h>
#include <support/ara/AraTestHost.h>

#include <malloc.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
class Vst3Editor : public vst3_test::Vst3BundleTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() override { return createPluginInstance (48000.0, 512); }
};

/** The window as the X server shows it, the plug-in's own embedded window included (the
    host's components alone would paint an empty frame). */
juce::Image grabWindow (juce::ComponentPeer& peer, int width, int height)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    XSync (display, False);
    // From the screen, which holds what every window shows; only the part of the window on
    // the screen is kept.
    const auto root = DefaultRootWindow (display);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, (Window) (juce::pointer_sized_uint) peer.getNativeHandle(), root, 0, 0, &x, &y, &child);
    const juce::Rectangle<int> screen (0, 0, DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)));
    const auto area = screen.getIntersection ({ x, y, width, height });
    juce::Image image (juce::Image::RGB, width, height, true);
    if (! area.isEmpty())
        if (auto* grabbed = XGetImage (display, root, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            for (int row = 0; row < area.getHeight(); ++row)
                for (int column = 0; column < area.getWidth(); ++column)
                {
                    const auto pixel = XGetPixel (grabbed, column, row);
                    image.setPixelAt (area.getX() - x + column, area.getY() - y + row,
                                      juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
                }
            XDestroyImage (grabbed);
        }
    XCloseDisplay (display);
    return area.isEmpty() ? image : image.getClippedImage (area - juce::Point<int> (x, y));
}

/** The editor's window as the X server shows it, saved among the screenshots. */
void saveScreenshot (qv_test::GuiTestWindow& window, juce::Component& editor, const juce::String& name)
{
    // The test window opens a little in from the corner; a 1280-pixel editor on the
    // 1280-pixel test screen would lose its right edge.
    auto& peer = window.getPeer();
    peer.setBounds (peer.getBounds().withPosition (0, 0), false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    const auto image = grabWindow (window.getPeer(), editor.getWidth(), editor.getHeight());
    ASSERT_TRUE (image.isValid());
    const auto file = qv_test::getScreenshotFolder ("bq_vst3_editor_tests").getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Every window on the display, top-level or embedded. */
int countWindows()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return -1;
    XSync (display, False);
    std::function<int (Window)> count = [&] (Window parent)
    {
        Window root = 0, ignored = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree (display, parent, &root, &ignored, &children, &n) == 0)
            return 0;
        int total = (int) n;
        for (unsigned int i = 0; i < n; ++i)
            total += count (children[i]);
        if (children != nullptr)
            XFree (children);
        return total;
    };
    const int total = count (DefaultRootWindow (display));
    XCloseDisplay (display);
    return total;
}

/** Bytes the heap holds for the program now, the plug-in's share included. */
std::size_t heapInUse()
{
    malloc_trim (0);
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

juce::Point<int> expectedSize()
{
    // The editor opens at its stored size (1280 x 780 on a fresh installation), limited to
    // the display.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    return { juce::jmin (1280, juce::jmax (1040, area.getWidth())), juce::jmin (780, juce::jmax (600, area.getHeight())) };
}
} // namespace

TEST_F (Vst3Editor, theHostShowsTheProductsEditorAndCanOpenItAgain)
{
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 512);

    for (int opening = 0; opening < 3; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), expectedSize());
        {
            // The host's side of the editor embeds the plug-in's own native window.
            qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            EXPECT_TRUE (editor->isShowing());
            if (opening == 0)
                saveScreenshot (window, *editor, "vst3_editor_in_host");
        }
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr) << "closing lets go of the editor";
    }
    instance->releaseResources();
}

TEST_F (Vst3Editor, closingAndReopeningLeavesNoWindowAndNoMemoryBehind)
{
    instance->prepareToPlay (48000.0, 512);
    const auto openAndClose = [this] (std::size_t* whileOpen)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        {
            qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            if (whileOpen != nullptr)
                *whileOpen = heapInUse();
        }
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    };

    // The first openings build what lives for the whole process (fonts, images, caches).
    openAndClose (nullptr);
    openAndClose (nullptr);
    const int windowsBefore = countWindows();
    const auto heapBefore = heapInUse();
    std::size_t heapOpen = 0;
    openAndClose (&heapOpen);
    ASSERT_GT (heapOpen, heapBefore);
    const auto oneEditor = heapOpen - heapBefore;

    constexpr int reopenings = 8;
    for (int i = 0; i < reopenings; ++i)
    {
        openAndClose (nullptr);
        EXPECT_EQ (countWindows(), windowsBefore) << "closing takes the editor's windows away, opening " << i;
    }
    const auto heapAfter = heapInUse();
    const auto grown = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    // An editor, or any sizeable part of it, left behind at each closing adds up with every
    // reopening; what the process keeps anyway (log lines, usage events) stays far below that.
    EXPECT_LT (grown, reopenings * oneEditor / 4) << "one editor takes " << oneEditor << " bytes; " << reopenings << " reopenings kept " << grown;
    instance->releaseResources();
}

TEST_F (Vst3Editor, anAraHostGetsTheSameEditorAndCanOpenItAgain)
{
    using qv_test::ara::AraTestHost;
    auto host = AraTestHost::create (AraTestHost::getFactoryOf (*instance), "Editor document");
    ASSERT_NE (host, nullptr);
    // Roles are bound before the instance is prepared, as ARA asks.
    const auto* extension = host->bind (*instance, AraTestHost::allRoles);
    ASSERT_NE (extension, nullptr);
    ASSERT_NE (extension->editorViewRef, nullptr);
    instance->prepareToPlay (48000.0, 512);

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        {
            qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            EXPECT_TRUE (editor->isShowing());
            if (opening == 0)
                saveScreenshot (window, *editor, "vst3_editor_in_ara_host");
        }
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
    instance->releaseResources();
    instance.reset(); // a plug-in instance goes before its document controller
}
