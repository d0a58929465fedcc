#include "VirtualDisplay.h"

#include <X11/Xlib.h> // the event structure only: the library is looked up at run time

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace qv_test
{
namespace
{
void* x11 = nullptr;
Display* connection = nullptr;
} // namespace

void prepareVirtualDisplay()
{
    // JUCE looks up the window-manager atoms only if they exist, and then uses
    // WM_PROTOCOLS and WM_STATE unchecked; on a bare X server no window manager has made
    // them yet, and the first window would end the program with a BadAtom error. Making
    // them here, on a connection kept open for the whole run (so the server does not
    // reset and forget them), is what a window manager would have done.
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return;

    x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = Display* (*) (const char*);
    using InternAtom = Atom (*) (Display*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    connection = openDisplay (nullptr);
    if (connection == nullptr)
        return;

    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
        internAtom (connection, name, 0);
}

void wakeWindow (void* nativeWindow)
{
    if (connection == nullptr || nativeWindow == nullptr)
        return;

    using InternAtom = Atom (*) (Display*, const char*, int);
    using SendEvent = int (*) (Display*, Window, int, long, XEvent*);
    using Flush = int (*) (Display*);
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto sendEvent = reinterpret_cast<SendEvent> (dlsym (x11, "XSendEvent"));
    auto flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
    if (internAtom == nullptr || sendEvent == nullptr || flush == nullptr)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) nativeWindow;
    event.xclient.message_type = internAtom (connection, "QV_TEST_WAKE", 0);
    event.xclient.format = 32;
    sendEvent (connection, (Window) nativeWindow, 0, NoEventMask, &event);
    flush (connection);
}
} // namespace qv_test
