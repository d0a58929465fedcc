#include "VirtualDisplay.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace qv_test
{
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

    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    static void* connection = openDisplay (nullptr);
    if (connection == nullptr)
        return;

    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
        internAtom (connection, name, 0);
}
} // namespace qv_test
