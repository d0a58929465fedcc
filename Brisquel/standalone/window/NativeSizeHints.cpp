#include "NativeSizeHints.h"

// JUCE's X11 window layer, kept out of every other file: the X headers define names (None,
// Status, Bool) that clash with ordinary code.
#ifndef JUCE_GUI_BASICS_INCLUDE_XHEADERS
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

void refreshNativeSizeHints (juce::ComponentPeer& peer)
{
#if JUCE_LINUX
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
    {
        windowSystem->updateConstraints ((::Window) (juce::pointer_sized_uint) peer.getNativeHandle());
        // Sent now: an idle program would keep the request in its queue until the next event.
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush (windowSystem->getDisplay());
    }
#else
    juce::ignoreUnused (peer);
#endif
}
