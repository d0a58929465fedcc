// Debug and warning lines are part of what these tests check; the level is read once, at
// the first log call, long after static initialisation.
#include <cstdlib>

namespace
{
const bool debugLogging = (setenv ("QV_LOG_LEVEL", "DEBUG", 1), true);
}
