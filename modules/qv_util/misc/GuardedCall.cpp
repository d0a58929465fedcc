#include "GuardedCall.h"

#include "../logging/Logger.h"

namespace qv_util
{
void logCaughtException (const char* where, const char* what) noexcept
{
    try
    {
        logError (juce::String (where) + " - Caught an exception: " + juce::String (what));
    }
    catch (...)
    {
        // nothing left to tell it with
    }
}
} // namespace qv_util
