/*
 * Turns the mono mix into one gain mask that the channels share. Levels are in dB: a cell's excess
 * over its local median is smoothed, reduced by the threshold and made into a gain from 0 to 1,
 * weighted by where its bin lies relative to the chosen band. Levels, medians, excess and mask
 * share one bin-major layout, so one index fits them all. If the mono analysis fails or has an
 * unexpected frame count, the audio comes back silent and the mask all ones.
 */
#include "MouthDeclickProcessor.h"

#include "MouthDeclickHelpers.h"
#include "../spectrogram/Stft.h"

#include <algorithm>
#include <cmath>

namespace qv_dsp
{
namespace
{
    constexpr int pad = MouthDeclickProcessor::fftSize / 2; // frame f is centred on input sample 256 f

    std::vector<float> bandWeights (int numBins, double sampleRate, const MouthDeclickProcessor::Params& params)
    {
        std::vector<float> w ((size_t) numBins, 1.0f);
        const float binWidth = (float) sampleRate / (float) MouthDeclickProcessor::fftSize;
        const bool lowOn = params.freqLoHz >= 21.0f;
        const bool highOn = params.freqHiHz <= 19900.0f;
        const int loBin = lowOn ? (int) (params.freqLoHz / binWidth) : 0;
        const int hiBin = highOn ? (int) (params.freqHiHz / binWidth) : numBins - 1;
        // The taper is at most 16 bins and at most half the band. At 44100 Hz with 500 to 2000 Hz
        // a bin is 43.07 Hz wide, loBin is 11, hiBin 46 and taper 16, so bins 47 to 62 fade out.
        // With taper 0 the tests below choose 0 before the division by taper is reached.
        const int taper = std::min (16, std::max (0, hiBin - loBin) / 2);
        const float pi = juce::MathConstants<float>::pi;

        for (int b = 0; b < numBins; ++b)
        {
            if (lowOn && b < loBin)
                w[(size_t) b] = b < loBin - taper ? 0.0f : 0.5f - 0.5f * std::cos (pi * (float) (b + taper - loBin) / (float) taper);
            else if (highOn && b > hiBin)
                w[(size_t) b] = b > hiBin + taper ? 0.0f : 0.5f + 0.5f * std::cos (pi * (float) (b - hiBin) / (float) taper);
        }
        return w;
    }
} // namespace

MouthDeclickProcessor::Result MouthDeclickProcessor::process (const juce::AudioBuffer<float>& input, double sampleRate, const Params& params)
{
    const int channels = input.getNumChannels();
    const int S = input.getNumSamples();
    const bool cleared = input.hasBeenCleared();

    Result result;
    result.audio.setSize (channels, S);
    result.audio.clear();
    result.numBins = fftSize / 2 + 1;
    // The padded signal of S + 1024 samples holds S / 256 + 1 full windows: 1000 samples give 4
    // frames, and no samples still give 1.
    result.numFrames = S / hopSize + 1;
    result.gainMask.assign ((size_t) result.numBins * (size_t) result.numFrames, 1.0f);
    if (channels == 0)
        return result;

    Stft stft (fftSize, hopSize);

    juce::AudioBuffer<float> mono (1, S + fftSize);
    mono.clear();
    if (! cleared)
        for (int ch = 0; ch < channels; ++ch)
            mono.addFrom (0, pad, input, ch, 0, S, 1.0f / (float) channels);

    const auto analysis = stft.analyse (mono);
    const int B = result.numBins, Fr = result.numFrames;
    if (analysis == nullptr || analysis->numFrames != Fr)
        return result;

    std::vector<float> X ((size_t) B * (size_t) Fr);
    for (int b = 0; b < B; ++b)
        for (int f = 0; f < Fr; ++f)
            X[(size_t) b * (size_t) Fr + (size_t) f] = analysis->getMagnitude (0, f, b);

    std::vector<float> M (X.size());
    medianFilter2D (X.data(), M.data(), B, Fr, params.medianBins, params.medianFrames);

    std::vector<float> D (X.size());
    for (size_t i = 0; i < D.size(); ++i)
        D[i] = X[i] - M[i];

    if (params.smoothFrames > 0.0f || params.smoothBins > 0.0f)
    {
        // Smoothing spreads the excess; rescaling keeps its peak.
        const float before = *std::max_element (D.begin(), D.end());
        gaussianBlur2D (D.data(), B, Fr, params.smoothBins, params.smoothFrames);
        const float after = *std::max_element (D.begin(), D.end());
        // Without a positive peak the smoothed excess stays unscaled, which also keeps the divisor
        // away from zero.
        if (after > 1.0e-10f)
            for (auto& v : D)
                v *= before / after;
    }
    for (auto& v : D)
        v -= params.thresholdDb;

    const auto w = bandWeights (B, sampleRate, params);
    const float knee = std::max (0.01f, params.kneeDb);
    for (int b = 0; b < B; ++b)
    {
        for (int f = 0; f < Fr; ++f)
        {
            const auto i = (size_t) b * (size_t) Fr + (size_t) f;
            // The negated test also skips a NaN excess, leaving that cell's gain at 1.
            if (! (D[i] > 0.0f))
                continue;
            // ratio is the gain that brings the cell down to its median, limited to 1 because
            // smoothing can leave excess in cells below theirs. For a cell 4.5 dB over, if
            // smoothing leaves its excess alone, the defaults give ratio 0.596, depth 1.5 / 3 =
            // 0.5 and, at weight 1, gain 1 - 2 * 0.5 * 0.404 = 0.596.
            const float ratio = std::clamp (std::pow (10.0f, (M[i] - X[i]) / 20.0f), 0.0f, 1.0f);
            const float depth = std::clamp (D[i] / knee, 0.0f, 1.0f);
            result.gainMask[i] = std::clamp (1.0f - w[(size_t) b] * params.strength * depth * (1.0f - ratio), 0.0f, 1.0f);
        }
    }

    juce::AudioBuffer<float> channelBuffer (1, S + fftSize);
    for (int ch = 0; ch < channels; ++ch)
    {
        channelBuffer.clear();
        if (! cleared)
            channelBuffer.copyFrom (0, pad, input, ch, 0, S);

        auto spectrogram = stft.analyse (channelBuffer);
        if (spectrogram == nullptr)
            continue;
        for (int b = 0; b < B; ++b)
        {
            for (int f = 0; f < Fr; ++f)
            {
                const float g = result.gainMask[(size_t) b * (size_t) Fr + (size_t) f];
                if (g < 1.0f)
                {
                    // Magnitudes are in dB, so the gain is added: 0.5 becomes about -6.02 dB. Gain
                    // 0 has no finite logarithm and takes the -100 dB floor.
                    const float added = g > 0.0f ? std::max (20.0f * std::log10 (g), -100.0f) : -100.0f;
                    spectrogram->setMagnitude (spectrogram->getMagnitude (0, f, b) + added, 0, f, b);
                }
            }
        }

        const auto resynthesised = stft.synthesise (spectrogram);
        // Skips the leading half window, so output sample 0 lines up with input sample 0.
        const int n = std::min (resynthesised.getNumSamples() - pad, S);
        if (n > 0)
        {
            if (resynthesised.hasBeenCleared())
                result.audio.clear (ch, 0, n);
            else
                result.audio.copyFrom (ch, 0, resynthesised, 0, pad, n);
        }
    }

    if (params.shelfHz > 0.0f && params.shelfGainDb != 0.0f)
        for (int ch = 0; ch < channels; ++ch)
            applyHighShelf (result.audio.getWritePointer (ch), S, sampleRate, params.shelfHz, params.shelfGainDb, 0.707f);

    return result;
}

void MouthDeclickProcessor::processInPlace (juce::AudioBuffer<float>& buffer, double sampleRate, const Params& params)
{
    const auto result = process (buffer, sampleRate, params);
    const int resultChannels = result.audio.getNumChannels();
    if (resultChannels == 0)
        return;
    const int n = std::min (result.audio.getNumSamples(), buffer.getNumSamples());
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.copyFrom (ch, 0, result.audio, std::min (ch, resultChannels - 1), 0, n);
}
} // namespace qv_dsp
