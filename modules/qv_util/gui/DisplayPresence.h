#pragma once

namespace qv_util
{
/** Whether a screen is there to show a window on: the command line runs without one, and a
    message box made there has no monitor to lay itself out on. Message thread only. */
bool hasDisplay();
} // namespace qv_util
