#pragma once

#include "RingBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qv_dsp
{
class PowerOfTwoFft;

/** A compressor on every bin of a Hann-windowed STFT (overlap-added), each bin with its own
    envelope and soft-knee gain, the threshold following a curve in log frequency:
    T(f) = offset + slope * L + curve * L^2 with L = ln (f / centre).

    prepare and rebuild may run on another thread than process: a rebuild fills the engine
    that process is not using and the switch happens at the start of the next process call,
    wait-free for the audio thread. process never allocates, locks or logs. The parameters are
    read at every frame, so writes between blocks (a ratio curve over a chunk) take effect.
    The output lags the input by `latency` samples (the FFT size). */
class SpectralCompressor
{
public:
    explicit SpectralCompressor (int fftOrder);
    ~SpectralCompressor();

    /** [any thread but the processing one] Builds the engine when there is none, when the FFT
        order changed, or when the engine has fewer channels than asked for. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    /** [processing thread] In place. The sidechain has no effect; channels beyond the
        engine's are cleared. Never allocates. */
    void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* sidechain) noexcept;

    /** The ratio to write before the block of `length` samples at `offset` (none: leave it). */
    using RatioOfBlock = std::function<std::optional<float> (int offset, int length)>;

    /** True while nothing has gone through the engine since it was built: processAligned()
        then gives what process() would. */
    [[nodiscard]] bool isFresh() const noexcept;

    /** [processing thread] Each of `numChannels` channels of `length` samples, followed by
        latency zeros, as process() would run them in blocks of blockLength with ratioOfBlock's
        value written before each block; each output sample is written latency samples
        earlier, so the output lines up with the input. Needs a fresh engine (isFresh()).
        The bins go frame by frame as in process(); the transforms of a run of frames are
        shared out among threads. checkCancel (may throw) is called before every run.
        Allocates. */
    void processAligned (float* const* channels, int numChannels, int length, int blockLength, const RatioOfBlock& ratioOfBlock,
                         const std::function<void()>& checkCancel);

    /** [processing thread] The first channel delayed by the FFT size, no spectral change. */
    void processBypassed (juce::AudioBuffer<float>& buffer) noexcept;

    /** Rebuilds the spare engine from the current FFT order and channel count; it becomes
        current at the next process call. */
    void rebuild();
    void releaseResources();

    [[nodiscard]] int getLatency() const noexcept { return latency.load(); }

    // Parameters: stored directly by the caller.
    std::atomic<bool> removeDC { true };
    std::atomic<float> ratio { 1.0f };
    std::atomic<float> attack { 140.0f };  // ms
    std::atomic<float> release { 202.0f }; // ms
    std::atomic<int> fftOrder;
    std::atomic<int> overlapOrder { 2 };
    std::atomic<float> knee { 6.0f };      // dB, full width
    std::atomic<int> latency;
    std::atomic<bool> parametersChanged { true };
    // Written before prepare.
    float thresholdOffset = 0.0f;          // dB
    float centreFrequency = 0.0f;          // Hz
    float thresholdSlope = 0.0f;           // dB per natural-log unit of frequency ratio
    float thresholdCurve = 0.0f;           // dB per squared natural-log unit
    // The largest magnitude of any sample process will be given (infinity: not known). Bins
    // whose gain computer no frame of such a signal can reach are left as they are, without
    // following their level.
    float inputPeak = std::numeric_limits<float>::infinity();

    /** The gain computer and envelope of one bin, shared by the channels (one envelope each). */
    struct BinState
    {
        void set (float thresholdDb, float ratio, float attackMs, float releaseMs, float kneeDb);
        void prepare (double frameRate, int blockSize, int numChannels);
        [[nodiscard]] float gainFor (float envelope) const noexcept;

        double frameRate = 44100.0;
        float threshold = 0.0f, ratio = 1.0f, attackMs = 1.0f, releaseMs = 100.0f, knee = 0.0f;
        float linearThreshold = 1.0f, reciprocalThreshold = 1.0f, reciprocalRatio = 1.0f;
        float lowerKneeEdge = 1.0f, upperKneeEdge = 1.0f, kneeOffset = 0.0f, kneeCoefficient = 0.0f;
        juce::dsp::BallisticsFilter<float> envelope;
    };

private:
    struct Parameters
    {
        float ratio, attack, release, knee, offset, centre, slope, curve, peak;
        bool operator== (const Parameters&) const = default;
    };

    struct Engine
    {
        void build (int order, int channels);
        void releaseAll();

        int fftSize = 0;
        int numChannels = 0;
        int64_t frameCounter = 0;
        bool built = false;
        std::unique_ptr<PowerOfTwoFft> fft;
        std::vector<float> window;
        std::vector<float> frameReal, frameImag, spectrumReal, spectrumImag; // the frame buffer, split
        std::vector<RingBuffer> inputRings, outputRings;
        std::vector<BinState> bins; // bin i + 1 of the FFT; bin 0 is not compressed
        std::vector<int> reachableBins; // the indices into bins that the input can compress
        float windowSum = 0.0f;
        double frameRateSeen = 0.0;
        Parameters applied {};
        bool parametersApplied = false;
    };

    Engine* fetchCurrentEngine() noexcept;
    void waitForProcessCall() const noexcept;
    [[nodiscard]] Parameters readParameters() const noexcept;
    void processBins (Engine& engine, int channel, double frameRate, float* re, float* im) noexcept;

    std::atomic<int> rebuildsInProgress { 0 };
    std::mutex buildMutex;
    std::atomic<bool> swapPending { false };
    std::atomic<int> frontIndex { 0 };
    std::atomic<uint32_t> processEpoch { 0 }; // odd while a process call runs
    Engine engines[2];

    std::atomic<int> blockSize { 0 };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> channelCount { 2 };

    JUCE_DECLARE_NON_COPYABLE (SpectralCompressor)
};

/** Moves every channel of a block by offset samples (later when positive, earlier when
    negative), filling with zeros; |offset| >= the length clears the block. */
void shiftBlock (juce::dsp::AudioBlock<float>& block, int offset) noexcept;
} // namespace qv_dsp
