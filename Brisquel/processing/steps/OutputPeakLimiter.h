#pragma once

#include <qv_util/misc/PageBlocks.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The last step of the chain: brings the samples that the chain's own gains pushed past the
    ceiling back under it, with the least change that does. The gain falls over the
    look-ahead before each such sample, to exactly what that sample needs, and recovers over
    the release after it; the channels share one gain, so that the stereo image stays.

    Audio farther than the look-ahead before, or the release after, any sample over the
    ceiling is left as it is, bit for bit: a recording that never reaches the ceiling comes
    out exactly as without this step.

    prepare() takes the memory; process() takes none. [one thread at a time] */
class OutputPeakLimiter
{
public:
    /** -0.5 dBFS: room for the small overshoot of a later change of sample rate. */
    static constexpr float ceiling = 0.94406088f;
    static constexpr double lookAheadSeconds = 0.005;
    /** From no gain at all back to unity; a reduction of 3 dB recovers in about 60 ms. */
    static constexpr double releaseSeconds = 0.2;

    void prepare (double sampleRate, int maxSamples);

    /** In place, on every channel; the number of sample frames whose gain was lowered. A
        buffer longer than the prepared size is still kept under the ceiling, by clamping. */
    int process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    /** needed[k] = the gain frame k needs; false when no frame needs any. */
    bool findNeededGains (const juce::AudioBuffer<float>& buffer) noexcept;
    /** hold[k] = the smallest gain needed in frames k .. k + look-ahead. */
    void holdAhead (int numFrames) noexcept;
    /** The held gains averaged over the look-ahead behind each frame, then the release;
        written over needed[]. */
    void smooth (int numFrames) noexcept;
    int applyGains (juce::AudioBuffer<float>& buffer) const noexcept;
    static int clampAll (juce::AudioBuffer<float>& buffer) noexcept;

    int lookAhead = 0;
    float releaseStep = 1.0f;
    // One gain per sample of a whole chunk: page blocks, reused by the next chunk.
    std::vector<float, qv_util::PageBlockAllocator<float>> needed, hold;
    std::vector<int> window; // ring of frame indices, for the running minimum
};
