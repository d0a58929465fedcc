#pragma once

#include "TimeMapping.h"

#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <vector>

namespace bq_ui::timeline
{
struct RulerTick
{
    double time = 0.0;
    float x = 0.0f;
    juce::String label;
};

/** Clock-time ticks at least `spacing` pixels apart; empty for an invalid mapping. */
std::vector<RulerTick> secondsTicks (const TimeMapping& mapping, double spacing);
/** Bar and beat ticks; empty for an invalid mapping or meter. */
std::vector<RulerTick> barBeatTicks (const TimeMapping& mapping, const Meter& meter, double spacing);
juce::int64 barBeatStep (const Meter& meter, double secondsPerPixel, double spacing);
/** mm:ss (h:mm:ss from an hour), with hundredths when the step is below a second. */
juce::String timeLabel (double time, double step);
/** "5" on a downbeat, "5.3" on the third beat of bar 5. */
juce::String barBeatLabel (juce::int64 bar, int beat);
} // namespace bq_ui::timeline
