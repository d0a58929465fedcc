#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <span>

/** A second-order Butterworth high-pass whose cutoff may change at every sample, run forwards
    and then backwards over the buffer so that the result has no phase shift. One cutoff per
    sample; a curve of any other length leaves the buffer as it is. Works in place, without a second buffer; two channels at a time in one
    loop, pairs of channels on threads of their own. checkCancel (may be empty) is called
    every few thousand samples, from those threads at once, and may throw to stop; the buffer
    is then half done.
    [processing thread]
*/
void applyZeroPhaseTimeVaryingHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, std::span<const float> cutoffHz,
                                        const std::function<void()>& checkCancel = {});
