/*
 * Keeps a name and stops the timer before destruction goes further.
 */
#include "FPSTracker.h"

namespace qv_util
{
FPSTracker::FPSTracker (const juce::String& name) : trackerName (name) {}

FPSTracker::~FPSTracker()
{
    stopTimer();
}
} // namespace qv_util
