// The session tests read info and warning lines from the log; the level is read once, at the
// first log call, long after static initialisation.
#include <cstdlib>

namespace
{
const bool debugLogging = (setenv ("QV_LOG_LEVEL", "DEBUG", 1), true);
}
