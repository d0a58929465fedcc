#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <qv_dsp/qv_dsp.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

/** What the step needs of the DSP library's spectral resonance reducer: an STFT processor
    that compresses each bin above a threshold curve over ln (frequency), steered by a side
    signal, with a latency of its FFT size. */
class SpectralResonanceReducer
{
public:
    struct Settings
    {
        int fftOrder = 12;
        int overlapExponent = 2;
        float ratio = 1.0f;
        float attackMs = 150.0f;
        float releaseMs = 300.0f;
        float thresholdDb = 0.0f;     // at the reference frequency
        float referenceHz = 110.0f;
        float slope = 0.0f;
        float curvature = 0.0f;
        float kneeDb = 6.0f;
        // The largest magnitude of any main sample the reducer will be given (infinity: not
        // known), so that it can leave alone the bins no such signal can compress.
        float inputPeak = std::numeric_limits<float>::infinity();
    };

    virtual ~SpectralResonanceReducer() = default;
    virtual void configure (const Settings& settings) = 0;
    virtual void prepare (double sampleRate, int blockSize, int numChannels) = 0;
    [[nodiscard]] virtual int getLatencySamples() const = 0;
    /** May change between blocks. */
    virtual void setRatio (float ratio) = 0;
    virtual void process (const juce::dsp::AudioBlock<float>& main, const juce::dsp::AudioBlock<const float>& side) = 0;
    /** The ratio to set before the block of `length` samples at `offset`; none: leave it. */
    using RatioOfBlock = std::function<std::optional<float> (int offset, int length)>;

    /** Channels firstChannel ... firstChannel + numChannels - 1 of main (side: the same of
        the side signal), each followed by getLatencySamples() zeros, through the prepared
        reducer in blocks of blockSize, each in a block of its own after checkCancel (it
        throws to cancel) and the ratio of the block; every output sample goes back by the
        latency, so that main's samples stay aligned and of the same length. A reducer that
        can do the same run faster overrides it. */
    virtual void processAligned (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& side, int firstChannel, int numChannels,
                                 int blockSize, const RatioOfBlock& ratioOfBlock, const std::function<void()>& checkCancel);
    /** A fresh reducer of the same kind, for a reducer whose channels do not depend on one
        another: the step then runs each channel on its own thread with its own reducer.
        Null (the default) keeps all channels in this one. */
    [[nodiscard]] virtual std::unique_ptr<SpectralResonanceReducer> createForAnotherChannel() const { return nullptr; }
};

/** Tames booming low-end resonances: the reducer's threshold is set from the chunk's own
    low-band loudness, and the output stays aligned with the input and of the same length. */
struct LowendResonanceReduction
{
    struct Settings
    {
        float reduction = 0.0f;         // "LowendResonanceReduction" (0 = off)
        float cutoffHz = 250.0f;        // "LowendCutoffFrequency"
        float thresholdRatio = 0.5f;    // "LowendThresholdRatio", 0..1
        float thresholdAddDb = 0.0f;    // "LowendSpectralThresholdAdd"
        float thresholdSlope = 0.0f;    // "LowendThresholdSlope"
        float thresholdCurvature = 0.0f; // "LowendThresholdCurvature"
    };

    static constexpr int blockSize = 128;

    using SliceLevels = std::function<juce::Array<float> (const juce::AudioBuffer<float>&, juce::int64, qv_dsp::LoudnessType,
                                                          std::optional<float>)>;
    using RecordLevelChange = std::function<void (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after)>;

    /** The chain has checked that the Lowend section is heard. strength: per-sample strength
        curve of the user's edits (empty for none). checkCancel is called as the reducer's
        processAligned() says (it throws to cancel), from the channels' threads at once when
        the reducer runs one per channel. Returns true when the buffer was processed. */
    static bool apply (juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                       SpectralResonanceReducer& reducer, const SliceLevels& sliceLevels, const std::vector<float>& strength,
                       const std::function<void()>& checkCancel, const RecordLevelChange& recordLevelChange);
};
