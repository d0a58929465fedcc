#pragma once

#include <Brisquel/parameters/EditingMode.h>

#include <juce_core/juce_core.h>

#include <memory>

class Analysable;

/** The modes in which the processor runs; derived at every call, never stored. */
enum PluginMode : int
{
    pluginModeNone = 0, // the tree's answer without a processor
    pluginModeTransfer = 1,
    pluginModeAra = 2,
    pluginModeStandalone = 3,
    pluginModeAudioSuite = 4
};

/** Where a parameter change came from; passed with every write and every notification. */
enum class ParameterChangeSource : int
{
    loaded = 0,       // values applied by loading or restoring (presets, saved states)
    user = 1,         // a finished change made by the user
    intermediate = 2  // an intermediate value while the user drags
};

/** One entry of the tree's active playback regions: a range of the timeline played from an
    analysable. */
struct ActivePlaybackRegion
{
    std::shared_ptr<Analysable> analysable;
    juce::int64 timelineStartSample = 0;
    juce::int64 timelineEndSample = 0;
    juce::int64 analysableStartSample = 0; // where in the analysable the range begins
    double timeRatio = 1.0;                // 1.0 when the analysable plays at its own speed
};
