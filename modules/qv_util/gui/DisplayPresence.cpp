/*
 * Takes a null primary display from JUCE to mean no screen.
 */
#include "DisplayPresence.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_util
{
bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace qv_util
