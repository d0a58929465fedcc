#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace qv_dsp
{
/** True when the buffer has fewer than two channels or no samples, or when the side energy
    sum((L - R)^2) is at most 10^(thresholdDb / 10) times the mid energy sum(((L + R) / 2)^2).
    Channels beyond the second are not looked at. */
[[nodiscard]] bool isEffectivelyMono (const juce::AudioBuffer<float>& buffer, float thresholdDb);

/** How the two copies of a real stereo buffer, one per channel, are processed. */
enum class StereoCopies
{
    oneAfterAnother,
    /** At the same time, the second on a thread of its own (one after the other when no thread
        can be had). Both are waited for; an exception of the first copy, else of the second,
        is then passed on, as one after the other would have done. */
    sideBySide
};

/** What each copy of a real stereo buffer holds. */
enum class CopyChannels
{
    /** Its channel twice (dual mono): for a process that needs two channels. */
    two,
    /** Its channel once: for a process that mixes its channels to one anyway, which then sees
        the same signal in half the memory. */
    one
};

/** Runs a one-signal process so that a real stereo buffer stays stereo: a mono, dual-mono or
    non-stereo buffer is processed once in place; otherwise each channel is processed as a
    copy of its own and the first channel of each answer is kept. The process may change the
    length and must leave at least one channel. When the process throws for a copy, the buffer
    is left as it was. */
void processKeepingStereo (juce::AudioBuffer<float>& buffer, const std::function<void (juce::AudioBuffer<float>&)>& process,
                           StereoCopies copies = StereoCopies::oneAfterAnother, CopyChannels channels = CopyChannels::two);
} // namespace qv_dsp
