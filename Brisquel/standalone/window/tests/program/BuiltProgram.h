#pragma once

// The built program started as a user starts it, on the test's own X server, with its
// settings in a fresh home folder; the window is seen and acted on through the X server, as a
// window manager and a user's mouse and keyboard see and act on it.
// Before the X headers, which define KeyPress.
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <optional>
#include <vector>

namespace qv_test
{
inline void pause (int ms)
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

/** A file of the folder that the tests of the built program keep their screenshots in. */
juce::File programScreenshot (const juce::String& name);

class BuiltProgramTest : public TempHomeTest
{
protected:
    /** Starts the program, waits for its window to settle, lets the test look at it and
        act on it, then closes the window as the user would; the program must end. */
    WindowSeen runOnce (const juce::String& screenshotName, const std::function<void (XConnection&, Window)>& whileOpen = {});
};

/** Waits until the X server shows a window whose title starts with the text; none when it
    did not come within the time (stretched by the build's timing factor). */
std::optional<Window> waitForWindow (XConnection& x, const juce::String& title, int ms);

/** The path typed into an open file dialog's name box (above its buttons) and confirmed. */
void typeIntoFileDialog (XConnection& x, Window dialog, const juce::File& file, const juce::String& screenshotName);

/** File ▸ Import… in the program's menu bar, the file typed into the dialog that opens. */
void importThroughTheFileMenu (XConnection& x, Window window, const juce::File& file);

/** The largest difference of one colour channel. */
int distance (juce::Colour a, juce::Colour b);

/** How many pixels of the area differ between two pictures of the same window. */
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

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
std::vector<ButtonSeen> popupButtons (const juce::Image& image);

juce::String describe (const std::vector<ButtonSeen>& buttons);

/** Opens the File menu with a click and walks it with keys, as a user does: Down to an item,
    Right into its submenu, Return on the item. Its items: Import..., Open..., Open Recent
    (a submenu), Process Several Files..., Save, Save As..., Export... False when the menu
    did not open. */
bool chooseFromFileMenu (XConnection& x, Window window, const std::vector<KeySym>& keys, const juce::String& screenshotName);

/** Chooses from the File menu until the window of that title opens: chosen again, as a user
    would, when a loaded machine let the menu's Return go by (the menu then stays open). */
std::optional<Window> chooseUntilWindowOpens (XConnection& x, Window window, const std::vector<KeySym>& keys,
                                              const juce::String& screenshotName, const juce::String& title);

/** File ▸ Save As…, the file typed into the dialog; true once the file is there. */
bool saveAsThroughTheFileMenu (XConnection& x, Window window, const juce::File& file, const juce::String& screenshotName);

/** The popup's OK, typed into the popup; pressed again, as a user would, when a loaded machine
    let the first press go by. True once no window of the popup's title is shown. */
bool pressOkOnPopup (XConnection& x, Window popup, const juce::String& title);

/** Whether the condition came about within the time (stretched by the build's timing factor). */
bool comesAbout (const std::function<bool()>& condition, int ms);

/** What the program's log files hold. */
juce::String programLog();

/** Asked to close with unsaved work, the program is told not to save it. */
void closeWithoutSaving (XConnection& x, Window window);

/** The process id of the built program this test started (its child whose executable is the
    program), for a signal sent to it. */
std::optional<int> findStartedProgram();
} // namespace qv_test
