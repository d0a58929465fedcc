#pragma once

#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

namespace bq2::top_bar
{
/** The shortcut context the top bar's key hints are looked up in: this platform's key
    names, with the standalone program's bindings only when asked for. */
inline shortcuts::KeyContext keyContext (bool standalone)
{
    shortcuts::KeyContext context;
    context.standalone = standalone;
#if JUCE_MAC
    context.mac = true;
#endif
    return context;
}
} // namespace bq2::top_bar
