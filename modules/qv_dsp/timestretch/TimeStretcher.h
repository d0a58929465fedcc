#pragma once

#include "../stft/WindowedStft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace qv_dsp
{
/** Changes the duration of multichannel audio without changing its pitch: a phase vocoder
    whose output frames take their magnitudes from the input at the matching position and
    predict their phases from the previous output frame and from neighbouring bins. The ratio
    is output duration / input duration (2 plays at half speed).

    prepare allocates; process never does, and processBuffer only grows its own buffer when a
    larger block is asked for. Not thread-safe: one caller at a time. */
class TimeStretcher
{
public:
    struct BinState
    {
        std::complex<float> current, earlier, output;
        float power = 0.0f;
    };

    struct BinTarget
    {
        float power = 0.0f;
        std::complex<float> value;
    };

    TimeStretcher();

    /** Frames of 120 ms at a 30 ms hop of the rate, then reset. */
    void prepare (int numChannels, double sampleRate);
    void setup (int numChannels, int frameLength, int hop);
    void reset();
    /** reset, and the next processBuffer drops the stretcher's delay. */
    void resetForNewPosition();

    /** The generator behind the random phase spread of ratios above 2; seeded from the
        system at construction. */
    void setRandomSeed (uint32_t seed) { random.seed (seed); }

    [[nodiscard]] int getInputDelay() const noexcept { return frameLength - frameLength / 2; }
    [[nodiscard]] int getOutputDelay() const noexcept { return frameLength / 2; }
    [[nodiscard]] int getFrameLength() const noexcept { return frameLength; }
    [[nodiscard]] int getHop() const noexcept { return hop; }
    [[nodiscard]] int getChannelCount() const noexcept { return channelCount; }

    /** Input samples needed for outputSamples at this ratio (with the delay after a fresh start). */
    [[nodiscard]] int getInputRequired (double ratio, int outputSamples) const noexcept;
    [[nodiscard]] int getStartLatency (double ratio) const noexcept;

    /** The buffer holds the input on entry and exactly outputSamples stretched samples on return. */
    void processBuffer (juce::AudioBuffer<float>& buffer, int outputSamples, double ratio);

    /** The kernel: channelCount input and output channel pointers. Never allocates. */
    void process (const float* const* inputs, int inputCount, float* const* outputs, int outputCount) noexcept;

private:
    void clearFrameState() noexcept;
    void copyInput (const float* const* inputs, int upTo) noexcept;
    void runFrame() noexcept;
    [[nodiscard]] float drawOrKeep (float t) noexcept;
    [[nodiscard]] std::complex<float> currentAt (int channel, float position) const noexcept;
    [[nodiscard]] int extraFor (double ratio) const noexcept;

    int channelCount = 0, frameLength = 0, hop = 0, transformSize = 0, binCount = 0;
    std::vector<BinState> bins;     // channel after channel
    std::vector<BinTarget> targets; // same layout

    uint32_t samplesSinceFrame = UINT32_MAX;
    bool freshInput = false, refreshEarlier = false;
    float hopRatio = 1.0f;
    int lastFramePosition = -1;
    int copiedInput = 0;
    uint64_t silentSamples = 0;
    bool silenceArmed = true;

    std::mt19937 random;
    WindowedStft stft;

    juce::AudioBuffer<float> internal;
    std::vector<const float*> inputPointers;
    bool freshStart = false;
};
} // namespace qv_dsp
