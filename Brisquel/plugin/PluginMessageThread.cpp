// First of all: the wrapper's message thread class needs the X11 declarations of the windowing
// layer, which JUCE's headers give only when asked before they are first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#if JUCE_LINUX || JUCE_BSD
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#endif

#include "PluginMessageThread.h"

#include <Brisquel/ara/LyrAraController.h>

void holdPluginMessageThreadWithDocuments()
{
   #if JUCE_LINUX || JUCE_BSD
    // The same shared thread that each of the wrapper's instances holds: it stops (and stops
    // JUCE's dispatch loop for good) only once no instance and no document holds it.
    DocumentLifetimeHold::setAcquire ([] { return std::make_shared<juce::SharedResourcePointer<juce::MessageThread>>(); });
   #endif
}
