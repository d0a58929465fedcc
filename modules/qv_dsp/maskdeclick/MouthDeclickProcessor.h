#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qv_dsp
{
/** Mouth-click suppression by a time-frequency gain mask: on a 1024-point, hop-256
    spectrogram of the mono mix, cells that stand out from a 2-D median of their neighbourhood
    are pulled down towards it, and every channel is resynthesised from its own spectrogram
    with the mask applied. Offline and stateless; allocates per call. */
class MouthDeclickProcessor
{
public:
    struct Params
    {
        float thresholdDb = 3.0f;
        float kneeDb = 3.0f;
        float strength = 2.0f;
        float freqLoHz = 500.0f;  // active from 21 Hz
        float freqHiHz = 2000.0f; // active up to 19900 Hz
        float smoothFrames = 1.0f;
        float smoothBins = 5.0f;
        int medianFrames = 7;
        int medianBins = 5;
        float shelfHz = 0.0f;
        float shelfGainDb = 0.0f;
    };

    struct Result
    {
        juce::AudioBuffer<float> audio;
        /** Bin-major: the gain of bin b in frame f is at b * numFrames + f. */
        std::vector<float> gainMask;
        int numBins = 0;
        int numFrames = 0;
    };

    static constexpr int fftSize = 1024;
    static constexpr int hopSize = 256;

    [[nodiscard]] static Result process (const juce::AudioBuffer<float>& input, double sampleRate, const Params& params);
    static void processInPlace (juce::AudioBuffer<float>& buffer, double sampleRate, const Params& params);
};
} // namespace qv_dsp
