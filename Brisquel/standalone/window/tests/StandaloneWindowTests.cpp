#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>

#include <gtest/gtest.h>
#include <support/TempHome.h>
#include <support/GuiTestWindow.h>
#include <support/TimingFactor.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <optional>

// The built program started as a user starts it, on the test's own X server, with its
// settings in a fresh home folder; the window is seen and closed through the X server, as a
// window manager sees and closes it.
namespace
{
void pause (int ms)
{
    juce::Thread::sleep (ms);
}

struct WindowSeen
{
    int width = 0, height = 0;
    XSizeHints hints {};
    long hintFlags = 0;
};

/** A connection of the test's own to the X server that the program shows its window on. */
class XConnection
{
public:
    XConnection() : display (XOpenDisplay (nullptr))
    {
        // The program makes its window anew while it starts: a window looked at a moment ago
        // may be gone, which is no fault of the test.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }
    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    bool isOpen() const noexcept { return display != nullptr; }

    /** The program's mapped top-level window, found by its title. */
    std::optional<Window> findWindow (const char* title) const
    {
        Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::optional<Window> found;
        if (XQueryTree (display, root, &root, &parent, &children, &count) == 0)
            return found;
        for (unsigned int i = 0; i < count && ! found; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && nameOf (children[i]) == title)
                found = children[i];
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    /** The window's title, whatever text type it was stored with (JUCE stores UTF-8). */
    juce::String nameOf (Window window) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        juce::String name;
        if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count, &remaining, &data)
                == Success
            && data != nullptr)
            name = juce::String::fromUTF8 ((const char*) data, (int) count);
        if (data != nullptr)
            XFree (data);
        return name;
    }

    WindowSeen look (Window window) const
    {
        WindowSeen seen;
        XSync (display, False);
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) != 0)
        {
            seen.width = attributes.width;
            seen.height = attributes.height;
        }
        XGetWMNormalHints (display, window, &seen.hints, &seen.hintFlags);
        return seen;
    }

    /** What a window manager does when the user drags the window's edge. */
    void resize (Window window, int width, int height) const
    {
        XResizeWindow (display, window, (unsigned) width, (unsigned) height);
        XSync (display, False);
    }

    /** What a window manager sends when the user clicks the window's close button. */
    void askToClose (Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XSync (display, False);
    }

    /** What the window shows; an invalid image when it cannot be read. */
    juce::Image grab (Window window) const
    {
        XSync (display, False);
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return {};
        auto* grabbed = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
        if (grabbed == nullptr)
            return {};
        juce::Image image (juce::Image::RGB, attributes.width, attributes.height, true);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel (grabbed, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                      (juce::uint8) (pixel & 0xff)));
            }
        XDestroyImage (grabbed);
        return image;
    }

    /** A key typed with Ctrl held, as the X server delivers it to the window with the focus. */
    void typeWithControl (Window window, KeySym key) const
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
        pause (300);
        const auto control = XKeysymToKeycode (display, XK_Control_L), code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, control, True, 0);
        XTestFakeKeyEvent (display, code, True, 0);
        XTestFakeKeyEvent (display, code, False, 0);
        XTestFakeKeyEvent (display, control, False, 0);
        XSync (display, False);
    }

    void saveScreenshot (Window window, const juce::File& file) const
    {
        const auto image = grab (window);
        if (! image.isValid())
            return;
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

private:
    Display* display;
};

class StandaloneWindow : public qv_test::TempHomeTest
{
protected:
    /** Starts the program, waits for its window to settle, lets the test look at it and
        act on it, then closes the window as the user would; the program must end. */
    WindowSeen runOnce (const juce::String& screenshotName, const std::function<void (XConnection&, Window)>& whileOpen = {})
    {
        WindowSeen seen;
        XConnection x;
        EXPECT_TRUE (x.isOpen()) << "the test runs on an X server";
        if (! x.isOpen())
            return seen;

        juce::ChildProcess program;
        EXPECT_TRUE (program.start (juce::StringArray { QV_TEST_BRISQUEL_PROGRAM }, 0));

        // Settled: the same window at the same size for a second, giving the window manager
        // its smallest size, which it does once the editor is in it (the program makes its
        // window anew while it starts, and on a loaded machine its first, empty one can stand
        // still for a second; a close asked of that one is lost).
        std::optional<Window> window;
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (60000);
        for (int stable = 0; stable < 10 && program.isRunning() && juce::Time::getMillisecondCounter() < until;)
        {
            pause (100);
            const auto now = x.findWindow ("Brisquel");
            const auto nowSeen = now ? x.look (*now) : WindowSeen {};
            stable = now && now == window && nowSeen.width == seen.width && nowSeen.height == seen.height && nowSeen.width > 0
                             && (nowSeen.hints.flags & PMinSize) != 0
                         ? stable + 1
                         : 0;
            window = now;
            seen = nowSeen;
        }
        EXPECT_TRUE (window.has_value()) << "the program's window opened";
        if (! window)
        {
            program.kill();
            return seen;
        }
        x.saveScreenshot (*window, qv_test::getScreenshotFolder ("bq_standalone_window_tests").getChildFile (screenshotName + ".png"));

        if (whileOpen)
            whileOpen (x, *window);

        // A close that reaches the window before the program listens for it is lost, as a
        // click would be: a user clicks again. What the window shows then is kept, so that a
        // program that stays open for a reason of its own can be seen.
        x.askToClose (*window);
        if (! program.waitForProcessToFinish (qv_test::scaledTimeoutMs (10000)))
        {
            x.saveScreenshot (*window, qv_test::getScreenshotFolder ("bq_standalone_window_tests")
                                           .getChildFile (screenshotName + "_after_first_close.png"));
            x.askToClose (*window);
        }
        EXPECT_TRUE (program.waitForProcessToFinish (qv_test::scaledTimeoutMs (30000))) << "the program ended when its window closed";
        if (program.isRunning())
            program.kill();
        return seen;
    }
};

TEST_F (StandaloneWindow, opensAtTheSizeItWasLeftAtStartAfterStart)
{
    const auto first = runOnce ("1_first_start");
    ASSERT_GT (first.width, 0);
    EXPECT_EQ (first.width, 1280) << "a fresh installation opens at the editor's first size";
    EXPECT_GT (first.height, 780) << "the editor's 780 pixels with the menu bar above them";

    // The user makes the window larger; the next starts open at that size, every time.
    const int wantedWidth = 1200, wantedHeight = first.height + 40;
    const auto second = runOnce ("2_after_resizing",
                                 [&] (XConnection& x, Window window)
                                 {
                                     x.resize (window, wantedWidth, wantedHeight);
                                     const auto until = juce::Time::getMillisecondCounter() + 3000;
                                     while (x.look (window).height != wantedHeight && juce::Time::getMillisecondCounter() < until)
                                         pause (100);
                                     pause (500);
                                 });
    EXPECT_EQ (second.width, first.width) << "the second start opens as the first left it";
    EXPECT_EQ (second.height, first.height);

    for (int start = 3; start <= 4; ++start)
    {
        const auto seen = runOnce (juce::String (start) + "_start");
        EXPECT_EQ (seen.width, wantedWidth) << "start " << start;
        EXPECT_EQ (seen.height, wantedHeight) << "start " << start << ": the window kept its size, no menu bar's height lost";
    }
}

TEST_F (StandaloneWindow, tellsTheWindowManagerItsSmallestSize)
{
    const auto seen = runOnce ("smallest_size_hints");
    ASSERT_GT (seen.height, 0);
    ASSERT_NE (seen.hints.flags & PMinSize, 0) << "the window gives a smallest size";
    // The editor's smallest layout is 1040 x 600; the menu bar sits above it.
    const int menuBar = seen.height - 780;
    EXPECT_GT (menuBar, 0);
    EXPECT_EQ (seen.hints.min_width, 1040);
    EXPECT_EQ (seen.hints.min_height, 600 + menuBar);
    ASSERT_NE (seen.hints.flags & PMaxSize, 0);
    EXPECT_GE (seen.hints.max_width, 4160);
}
/** The mean brightness (0..255) of the image's rows from top to bottom, all columns. */
double brightness (const juce::Image& image, int top, int bottom)
{
    double sum = 0.0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.getWidth(); x += 2, ++count)
            sum += image.getPixelAt (x, y).getPerceivedBrightness() * 255.0;
    return count > 0 ? sum / count : 0.0;
}

TEST_F (StandaloneWindow, theSettingsDialogDimsTheEditorAndLeavesTheMenuBarAsItWas)
{
    // A user who answered the consent question on an earlier start.
    ApplicationSettings().setValue (SettingsKeys::cookieChoiceSelected, true);
    runOnce ("settings_dialog",
             [] (XConnection& x, Window window)
             {
                 const auto before = x.grab (window);
                 ASSERT_TRUE (before.isValid());
                 const int menuBar = before.getHeight() - 780;
                 ASSERT_GT (menuBar, 0);
                 x.typeWithControl (window, XK_comma);
                 pause (1500); // the dialog's fade-in is a quarter of a second
                 const auto after = x.grab (window);
                 ASSERT_TRUE (after.isValid());
                 x.saveScreenshot (window, qv_test::getScreenshotFolder ("bq_standalone_window_tests").getChildFile ("settings_dialog_open.png"));
                 EXPECT_LT (brightness (after, menuBar, after.getHeight()), 0.8 * brightness (before, menuBar, before.getHeight()))
                     << "the dialog's scrim dims the editor";
                 EXPECT_NEAR (brightness (after, 0, menuBar), brightness (before, 0, menuBar), 1.0) << "the menu bar is not dimmed";
             });
}
} // namespace
