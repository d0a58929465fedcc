#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>

#include <gtest/gtest.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>
#include <support/GuiTestWindow.h>
#include <support/TimingFactor.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <qv_util/files/ProductFolders.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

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

    /** The keyboard's focus given to the window, as a window manager gives it. */
    void focus (Window window) const
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
        pause (300);
    }

    /** A key typed with Ctrl held, as the X server delivers it to the window with the focus. */
    void typeWithControl (Window window, KeySym key) const
    {
        focus (window);
        const auto control = XKeysymToKeycode (display, XK_Control_L), code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, control, True, 0);
        XTestFakeKeyEvent (display, code, True, 0);
        XTestFakeKeyEvent (display, code, False, 0);
        XTestFakeKeyEvent (display, control, False, 0);
        XSync (display, False);
    }

    /** The mapped top-level windows whose title starts with the text (every one for an
        empty text), popup menus included. */
    std::vector<Window> windowsNamed (const juce::String& start) const
    {
        std::vector<Window> found;
        Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, root, &root, &parent, &children, &count) == 0)
            return found;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && nameOf (children[i]).startsWith (start))
                found.push_back (children[i]);
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    /** The window's area on the screen. */
    juce::Rectangle<int> areaOf (Window window) const
    {
        XWindowAttributes attributes {};
        int x = 0, y = 0;
        Window child = 0;
        if (XGetWindowAttributes (display, window, &attributes) == 0
            || XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
            return {};
        return { x, y, attributes.width, attributes.height };
    }

    /** A click of the left button at a point of a window, held long enough for a popup menu
        (which looks at the buttons on a timer) to see it go down and up. */
    void click (Window window, juce::Point<int> at) const
    {
        const auto area = areaOf (window);
        XTestFakeMotionEvent (display, -1, area.getX() + at.x, area.getY() + at.y, 0);
        XSync (display, False);
        pause (200);
        XTestFakeButtonEvent (display, 1, True, 0);
        XSync (display, False);
        pause (300);
        XTestFakeButtonEvent (display, 1, False, 0);
        XSync (display, False);
        pause (300);
    }

    /** Text typed on the keyboard, key by key, into the window with the focus. */
    void type (const juce::String& text) const
    {
        for (const auto c : text)
            press ((KeySym) c);
    }

    /** One key pressed and let go, with Shift held when the key's symbol needs it. */
    void press (KeySym key) const
    {
        const auto code = XKeysymToKeycode (display, key);
        const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != key;
        const auto shift = XKeysymToKeycode (display, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent (display, shift, True, 0);
        XTestFakeKeyEvent (display, code, True, 0);
        XTestFakeKeyEvent (display, code, False, 0);
        if (shifted)
            XTestFakeKeyEvent (display, shift, False, 0);
        XSync (display, False);
        pause (20);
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
                 // The dialog's fade-in is a quarter of a second; a loaded machine takes longer.
                 // A shortcut that had no effect after a few seconds is pressed again, as a user
                 // would (opening the dialog once more only keeps it open).
                 const auto dimmed = [&] (const juce::Image& image)
                 { return brightness (image, menuBar, image.getHeight()) < 0.8 * brightness (before, menuBar, before.getHeight()); };
                 juce::Image after;
                 for (int press = 0; press < 2 && ! (after.isValid() && dimmed (after)); ++press)
                 {
                     x.typeWithControl (window, XK_comma);
                     const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (4000);
                     do
                     {
                         pause (250);
                         after = x.grab (window);
                     } while (after.isValid() && ! dimmed (after) && juce::Time::getMillisecondCounter() < until);
                 }
                 ASSERT_TRUE (after.isValid());
                 pause (500); // the fade-in's end
                 after = x.grab (window);
                 x.saveScreenshot (window, qv_test::getScreenshotFolder ("bq_standalone_window_tests").getChildFile ("settings_dialog_open.png"));
                 EXPECT_TRUE (dimmed (after)) << "the dialog's scrim dims the editor";
                 EXPECT_NEAR (brightness (after, 0, menuBar), brightness (before, 0, menuBar), 1.0) << "the menu bar is not dimmed";
             });
}

/** Waits until the X server shows a window whose title starts with the text; none when it
    did not come within the time (stretched by the build's timing factor). */
std::optional<Window> waitForWindow (XConnection& x, const juce::String& title, int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (ms);
    for (;;)
    {
        if (const auto found = x.windowsNamed (title); ! found.empty())
            return found.front();
        if (juce::Time::getMillisecondCounter() > until)
            return std::nullopt;
        pause (100);
    }
}

/** The path typed into an open file dialog's name box (above its buttons) and confirmed. */
void typeIntoFileDialog (XConnection& x, Window dialog, const juce::File& file, const juce::String& screenshotName)
{
    pause (500);
    x.saveScreenshot (dialog, qv_test::getScreenshotFolder ("bq_standalone_window_tests").getChildFile (screenshotName + ".png"));
    const auto area = x.areaOf (dialog);
    x.click (dialog, { 150, area.getHeight() - 61 });
    x.type (file.getFullPathName());
    x.press (XK_Return);
    pause (500);
    x.press (XK_Return);
}

/** File ▸ Import… in the program's menu bar, the file typed into the dialog that opens. */
void importThroughTheFileMenu (XConnection& x, Window window, const juce::File& file)
{
    // The menu opens inside the window, under the menu bar; its first item is "Import...".
    // A popup menu can miss a click that comes before it looks at the mouse: the user
    // tries again.
    std::optional<Window> dialog;
    for (int attempt = 0; attempt < 3 && ! dialog; ++attempt)
    {
        x.click (window, { 21, 12 });
        pause (700);
        if (attempt == 0)
            x.saveScreenshot (window, qv_test::getScreenshotFolder ("bq_standalone_window_tests").getChildFile ("unsaved_changes_file_menu.png"));
        x.click (window, { 40, 33 });
        dialog = waitForWindow (x, "Please select the audio file", 5000);
        if (! dialog)
            x.press (XK_Escape);
    }
    ASSERT_TRUE (dialog.has_value()) << "the import dialog opened";
    typeIntoFileDialog (x, *dialog, file, "import_dialog");
}

/** The largest difference of one colour channel. */
int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

/** A button of a popup as a screenshot shows it, along one row through it. */
struct ButtonSeen
{
    juce::Range<int> columns;
    bool filled = false;
    int row = 0;
};

/** The buttons of the popup in a screenshot, from left to right. The main button is found by
    its fill, a bright block at least 30 pixels wide and 10 high; the others lie on the same
    row of the panel, a few rows below the buttons' top edge (above their labels). Along that
    row a button is either outlined (a one- or two-pixel edge, then the panel's colour) or
    filled (20 pixels or more of another colour between two stretches of panel). */
std::vector<ButtonSeen> popupButtons (const juce::Image& image)
{
    std::vector<ButtonSeen> buttons;
    const auto bright = [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.7f; };
    int row = -1, mainStart = 0, mainEnd = 0;
    for (int y = image.getHeight() / 3; y < image.getHeight() * 2 / 3 && row < 0; ++y)
    {
        juce::Colour runColour;
        for (int x = 0, run = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (bright (c) && run > 0 && distance (c, runColour) <= 8)
                ++run;
            else
            {
                run = bright (c) ? 1 : 0;
                runColour = c;
            }
            if (run == 30 && y + 10 < image.getHeight() && distance (image.getPixelAt (x - 15, y + 10), runColour) <= 8)
            {
                // Its extent a few rows lower, clear of its rounded corners.
                row = y + 4;
                const auto fill = [&] (int column) { return distance (image.getPixelAt (column, row), runColour) <= 8; };
                for (mainStart = x - 15; mainStart > 0 && fill (mainStart - 1); --mainStart) {}
                for (mainEnd = x - 15; mainEnd + 1 < image.getWidth() && fill (mainEnd + 1); ++mainEnd) {}
                break;
            }
        }
    }
    if (row < 0)
        return buttons;

    const auto panel = image.getPixelAt (mainStart - 4, row);
    const auto isPanel = [&] (int x) { return x >= 0 && x < image.getWidth() && distance (image.getPixelAt (x, row), panel) <= 6; };
    buttons.push_back ({ { mainStart, mainEnd + 1 }, true, row });
    // Outward from the main button, each way, as long as the row is the panel's.
    for (const int step : { -1, 1 })
    {
        std::optional<int> openEdge;
        int x = step < 0 ? mainStart - 1 : mainEnd + 1;
        while (x >= 0 && x < image.getWidth() && ! isPanel (x) && std::abs (x - (step < 0 ? mainStart : mainEnd)) < 4)
            x += step; // the main button's own soft edge
        while (x >= 0 && x < image.getWidth())
        {
            if (isPanel (x))
            {
                x += step;
                continue;
            }
            int length = 0;
            while (length < 150 && ! isPanel (x + step * length) && x + step * length >= 0 && x + step * length < image.getWidth())
                ++length;
            if (! isPanel (x + step * length))
                break; // beyond the popup's own edge
            const auto from = step < 0 ? x - length + 1 : x, to = step < 0 ? x + 1 : x + length;
            if (length <= 2 && openEdge)
            {
                buttons.push_back ({ { juce::jmin (*openEdge, from), juce::jmax (*openEdge, to) }, false, row });
                openEdge.reset();
            }
            else if (length <= 2)
                openEdge = step < 0 ? to : from;
            else if (length >= 20 && ! openEdge)
                buttons.push_back ({ { from, to }, true, row });
            x += step * length;
        }
    }
    std::sort (buttons.begin(), buttons.end(), [] (const ButtonSeen& a, const ButtonSeen& b) { return a.columns.getStart() < b.columns.getStart(); });
    return buttons;
}

juce::String describe (const std::vector<ButtonSeen>& buttons)
{
    juce::StringArray seen;
    for (const auto& b : buttons)
        seen.add (juce::String (b.filled ? "filled " : "outlined ") + juce::String (b.columns.getStart()) + "-" + juce::String (b.columns.getEnd()));
    return seen.joinIntoString (", ");
}
} // namespace

TEST_F (StandaloneWindow, closingWithUnsavedWorkAsksInTheProductsPopupStyle)
{
    ApplicationSettings().setValue (SettingsKeys::cookieChoiceSelected, true);
    const auto take = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (take, qv_test::audio::sine (48000.0, 4.0, 220.0, 0.3f, 1), 48000.0));
    const auto screenshots = qv_test::getScreenshotFolder ("bq_standalone_window_tests");
    runOnce ("unsaved_changes",
             [&] (XConnection& x, Window window)
             {
                 importThroughTheFileMenu (x, window, take);
                 // The import queues the recording's analysis; the session holds unsaved work
                 // once the analysis has moved on from there. Its end shows in the status box
                 // at the window's foot: "Analysis failed" in red when the program finds no
                 // worker (after the client's connection budget), or a full grey bar beside
                 // "Analysis complete" (a running analysis fills it in white, none leaves it dark).
                 const auto analysisEnded = [&]
                 {
                     const auto image = x.grab (window);
                     const juce::Colour fullBar (0xff6f6d66);
                     int red = 0, longestGreyRun = 0;
                     for (int y = juce::jmax (0, image.getHeight() - 40); y < image.getHeight(); ++y)
                         for (int column = image.getWidth() * 3 / 4, run = 0; column < image.getWidth(); ++column)
                         {
                             const auto c = image.getPixelAt (column, y);
                             red += c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 40 ? 1 : 0;
                             run = distance (c, fullBar) <= 12 ? run + 1 : 0;
                             longestGreyRun = juce::jmax (longestGreyRun, run);
                         }
                     return red > 8 || longestGreyRun >= 40;
                 };
                 const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (120000);
                 bool ended = analysisEnded();
                 for (; ! ended && juce::Time::getMillisecondCounter() < until; ended = analysisEnded())
                     pause (250);
                 x.saveScreenshot (window, screenshots.getChildFile ("unsaved_changes_imported.png"));
                 EXPECT_TRUE (ended) << "the imported recording's analysis ended";

                 // The window's close button, as the window manager passes it on.
                 x.askToClose (window);
                 std::vector<ButtonSeen> buttons;
                 for (int look = 0; look < 20 * qv_test::timingFactor() && buttons.size() != 3; ++look)
                 {
                     pause (500); // the popup fades in
                     buttons = popupButtons (x.grab (window));
                 }
                 x.saveScreenshot (window, screenshots.getChildFile ("unsaved_changes_question.png"));
                 ASSERT_EQ (buttons.size(), 3u) << "Don't Save, Cancel and Save on the popup; seen: " << describe (buttons);
                 EXPECT_FALSE (buttons[0].filled) << "Don't Save is outlined";
                 EXPECT_FALSE (buttons[1].filled) << "Cancel is outlined";
                 EXPECT_TRUE (buttons[2].filled) << "Save, the main button, is filled";

                 // Don't Save: the program ends.
                 x.click (window, { (buttons[0].columns.getStart() + buttons[0].columns.getEnd()) / 2, buttons[0].row });
             });
}

namespace
{
/** How many pixels of the area differ between two pictures of the same window. */
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += distance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 24 ? 1 : 0;
    return changed;
}

/** Opens the File menu with a click and walks it with keys, as a user does: Down to an item,
    Right into its submenu, Return on the item. Its items: Import..., Open..., Open Recent
    (a submenu), Process Several Files..., Save, Save As..., Export... False when the menu
    did not open. */
bool chooseFromFileMenu (XConnection& x, Window window, const std::vector<KeySym>& keys, const juce::String& screenshotName)
{
    x.focus (window);
    // The menu opens inside the window, under the menu bar.
    const juce::Rectangle<int> menuArea (0, 30, 200, 100);
    // What lies there may still be drawing (a slow build, an analysis under way): the menu is
    // told from it only once it has kept still for a moment.
    auto before = x.grab (window);
    const auto stillUntil = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (10000);
    for (bool still = false; ! still && juce::Time::getMillisecondCounter() < stillUntil;)
    {
        pause (300);
        const auto now = x.grab (window);
        still = changedPixels (before, now, menuArea) < 20;
        before = now;
    }
    bool opened = false;
    for (int attempt = 0; attempt < 3 && ! opened && before.isValid(); ++attempt)
    {
        x.click (window, { 21, 12 });
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (3000);
        while (! (opened = changedPixels (before, x.grab (window), menuArea) > 300) && juce::Time::getMillisecondCounter() < until)
            pause (100);
    }
    if (! opened)
        return false;
    // A user's pace: on a loaded machine a submenu opened by Right takes a moment to take keys.
    for (const auto key : keys)
    {
        x.press (key);
        pause (qv_test::scaledTimeoutMs (150));
    }
    pause (qv_test::scaledTimeoutMs (500));
    x.saveScreenshot (window, qv_test::getScreenshotFolder ("bq_standalone_window_tests").getChildFile (screenshotName + ".png"));
    x.press (XK_Return);
    return true;
}

/** Chooses from the File menu until the window of that title opens: chosen again, as a user
    would, when a loaded machine let the menu's Return go by (the menu then stays open). */
std::optional<Window> chooseUntilWindowOpens (XConnection& x, Window window, const std::vector<KeySym>& keys,
                                              const juce::String& screenshotName, const juce::String& title)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (! chooseFromFileMenu (x, window, keys, screenshotName + (attempt > 0 ? "_again" + juce::String (attempt) : juce::String())))
            return std::nullopt;
        if (const auto opened = waitForWindow (x, title, 5000))
            return opened;
        x.press (XK_Escape);
        pause (300);
        x.press (XK_Escape);
        if (const auto opened = waitForWindow (x, title, 1000))
            return opened;
    }
    return std::nullopt;
}

/** Whether the condition came about within the time (stretched by the build's timing factor). */
bool comesAbout (const std::function<bool()>& condition, int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (ms);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        pause (100);
    }
    return true;
}

/** What the program's log files hold. */
juce::String programLog()
{
    juce::String text;
    for (const auto& file : qv_util::folders::getLogFolder().findChildFiles (juce::File::findFiles, false, "*.log"))
        text << file.loadFileAsString();
    return text;
}

/** Asked to close with unsaved work, the program is told not to save it. */
void closeWithoutSaving (XConnection& x, Window window)
{
    x.askToClose (window);
    std::vector<ButtonSeen> buttons;
    for (int look = 0; look < 10 * qv_test::timingFactor() && buttons.size() != 3; ++look)
    {
        pause (500);
        const auto image = x.grab (window);
        if (! image.isValid())
            return; // closed without asking
        buttons = popupButtons (image);
    }
    if (buttons.size() == 3)
        x.click (window, { (buttons[0].columns.getStart() + buttons[0].columns.getEnd()) / 2, buttons[0].row });
}
} // namespace

// Sessions in the recent list that are no session file at all, or larger than any: each is
// refused at once with its reason in the program's popup, and the open recording stays open.
TEST_F (StandaloneWindow, aRecentSessionThatIsAPipeADeviceOrTooLargeIsRefusedAtOnceAndTheOpenRecordingStays)
{
    const auto take = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (take, qv_test::audio::sine (48000.0, 4.0, 220.0, 0.3f, 1), 48000.0));
    const auto pipe = home().getChildFile ("pipe.bqp");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = home().getChildFile ("zero.bqp");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    // Sparse: it takes no room on the disk.
    const auto large = home().getChildFile ("large.bqp");
    const juce::int64 largeSize = juce::int64 (1536) << 20;
    ASSERT_TRUE (large.create());
    ASSERT_EQ (::truncate (large.getFullPathName().toRawUTF8(), (off_t) largeSize), 0);

    struct Case
    {
        juce::File session;
        juce::String why;
    };
    const Case cases[] = {
        { pipe, "it is not a regular file" },
        { zero, "it is not a regular file" },
        { large, "it is 1.5 GB, larger than any session (at most 1.0 GB)" },
    };
    {
        ApplicationSettings settings;
        settings.setValue (SettingsKeys::cookieChoiceSelected, true);
        // Saved in this order: Open Recent shows the last first.
        for (int i = (int) std::size (cases); --i >= 0;)
            settings.addToStringList (SettingsKeys::recentFilesAttribute, cases[i].session.getFullPathName(), SettingsKeys::recentFiles);
    }

    // The program logs what its popups say from warnings up.
    qv_test::EnvironmentOverrides environment;
    environment.set ("QV_LOG_LEVEL", "WARN");
    const auto saved = home().getChildFile ("after.bqp");
    runOnce ("refused_sessions",
             [&] (XConnection& x, Window window)
             {
                 importThroughTheFileMenu (x, window, take);
                 pause (2000);

                 for (int position = 0; position < (int) std::size (cases); ++position)
                 {
                     const auto& c = cases[position];
                     SCOPED_TRACE (c.session.getFileName());
                     std::vector<KeySym> keys { XK_Down, XK_Down, XK_Down, XK_Right };
                     keys.insert (keys.end(), (size_t) position, XK_Down);
                     const auto popup = chooseUntilWindowOpens (x, window, keys, "refused_open_recent_" + juce::String (position),
                                                                "Session not opened");
                     ASSERT_TRUE (popup.has_value()) << "the program answers at once";
                     pause (500);
                     x.saveScreenshot (*popup, qv_test::getScreenshotFolder ("bq_standalone_window_tests")
                                                   .getChildFile ("refused_" + c.session.getFileNameWithoutExtension() + ".png"));

                     // The popup's OK, typed into the popup; pressed again, as a user would, when a
                     // loaded machine let the first press go by.
                     const auto closed = [&] { return x.windowsNamed ("Session not opened").empty(); };
                     for (int press = 0; press < 3 && ! closed(); ++press)
                     {
                         x.focus (*popup);
                         x.press (XK_Return);
                         comesAbout (closed, 3000);
                     }
                     EXPECT_TRUE (closed());
                 }

                 // Saved now, the session is the recording opened before.
                 const auto dialog = chooseUntilWindowOpens (x, window, { XK_Down, XK_Down, XK_Down, XK_Down, XK_Down, XK_Down },
                                                             "refused_save_as", "Please select the output destination");
                 ASSERT_TRUE (dialog.has_value()) << "the save dialog opened";
                 typeIntoFileDialog (x, *dialog, saved, "refused_save_dialog");
                 ASSERT_TRUE (comesAbout ([&] { return saved.existsAsFile(); }, 10000));
                 juce::MemoryBlock bytes;
                 ASSERT_TRUE (saved.loadFileAsData (bytes));
                 EXPECT_TRUE (bytes.toString().contains (take.getFullPathName())) << "the session of the take";
                 closeWithoutSaving (x, window);
             });

    // What each popup said, as the log keeps it once the program has ended.
    const auto log = programLog();
    for (const auto& c : cases)
    {
        const auto shown = "Error: The session " + c.session.getFileName() + " was not opened: " + c.why + ".";
        EXPECT_TRUE (log.contains ("StandaloneSerialisationManager::loadState - " + shown)) << "the popup says why: " << shown;
    }
}
