#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace qv_ml
{
/** One 16 kHz copy of a block for the two steps that read it at that rate: detection takes
    channel 0, pitch the mix of all channels. Both signals go through one resampler pass, and
    a mix equal to channel 0 (a mono block, or a stereo one whose silent channel was replaced
    by the other) is resampled only once. Each step gets the values and the length it made
    from the block on its own. [worker thread] */
struct Resampled16kCopy
{
    static constexpr double rate = 16000.0;

    /** Empty where the copy cannot stand in for the steps' own resampling: no samples, an
        invalid rate, or a block already at 16 kHz (pitch leaves that as it is, detection
        still passes it through the resampler). */
    static std::optional<Resampled16kCopy> make (const juce::AudioBuffer<float>& block, double sampleRate);

    std::vector<float> channelZero; // what detection resampled: channel 0
    std::vector<float> mix;         // what pitch resampled: the mean of the channels
};
} // namespace qv_ml
