#pragma once

#include "LoopDisplay.h"

class PluginModelObject;

namespace bq2::editor
{
/** The loop of the processor's mode: the standalone controller's range in seconds, or the
    host's loop points with its tempo map inside a host. [message thread] */
LoopInfo readLoop (PluginModelObject& processor);

/** Hands a loop request to the mode's request handler; false when it takes none. */
bool requestLoop (PluginModelObject& processor, bool enabled, double start, double end);

/** Switches the loop on or off: the standalone controller's loop (nothing sent when it is
    already in that state), or the host's cycle through ARA; false when the mode cannot. */
bool setLoopEnabled (PluginModelObject& processor, bool enabled);
} // namespace bq2::editor
