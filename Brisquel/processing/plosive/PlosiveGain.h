#pragma once

#include "PlosiveRegions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace plosive
{
/** One gain in dB per frame of the detection. With an empty lane the detector's accepted
    gains, scaled by amount; otherwise the lane's enabled Lowend regions decide: each follows
    the detector's smoothed curve (or, for a region the user added where the detector found
    no pop, a Hann dip of 12 dB) times strength and amount, with tapered edges; overlaps take
    the deeper cut. Always within [-36, 0]. */
[[nodiscard]] std::vector<float> composeGainDb (const Detection& detection, const SectionRegionList& regions,
                                                float amount, juce::int64 startFrame);

/** Lowers the part below 250 Hz of every channel by the per-frame gains (interpolated per
    sample, frame values at frame centres), and with sub > 1 the part below 100 Hz by
    (sub - 1) x gain more; zero-phase, 64-bit. sampleOffset is the buffer's first sample in
    the frame grid of gainDb. */
void applyPlosiveGain (float* const* channels, int numChannels, int numSamples, juce::int64 sampleOffset,
                       double sampleRate, const std::vector<float>& gainDb, double sub);

/** The plosive gain step of the chain on one chunk buffer.
    rangeStartSeconds: the chunk's start (overlap included) in the file. Does nothing without
    a detection, with empty gains or amount <= 0; skips with the warning when the detection's
    rate differs from the chunk's by more than 0.5 Hz. recordLevelChange receives the buffer
    before and after when the step ran. Returns true when the gain was applied. */
bool processPlosiveGain (juce::AudioBuffer<float>& buffer, double chunkSampleRate, double rangeStartSeconds,
                         const std::shared_ptr<const BlockDetection>& detection, const SectionRegionList& regions,
                         float amount, double sub,
                         const std::function<void (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&)>& recordLevelChange);
} // namespace plosive
