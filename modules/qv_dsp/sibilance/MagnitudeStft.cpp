/*
 * Cuts a mono mix of a buffer into overlapping windowed frames and stores the magnitude spectrum
 * of each, then sums energy over frequency bands from that result. computeMagnitudeStft first
 * settles frame, hop and transform sizes, since the padding, frame count and array sizes all
 * follow from them. bandEnergyPerFrame relies on the row layout and the ascending bin frequencies
 * set there.
 */
#include "MagnitudeStft.h"

#include "../fft/PowerOfTwoFft.h"

#include <cmath>

namespace qv_dsp
{
MagnitudeStft computeMagnitudeStft (const juce::AudioBuffer<float>& buffer, double sampleRate, float frameMs,
                                    float overlapFraction)
{
    MagnitudeStft stft;

    // A non-finite or absurd length would size the frames from garbage; the smallest frame stands in.
    const auto wanted = std::round ((double) frameMs * 0.001 * sampleRate);
    // 10 ms at 48000 Hz gives 480 samples. The limits are applied before the cast, so a huge
    // length cannot overflow the int.
    stft.frameSize = std::isfinite (wanted) ? (int) juce::jlimit (16.0, (double) (1 << 24), wanted) : 16;

    auto overlap = std::round ((float) stft.frameSize * overlapFraction);
    if (! std::isfinite (overlap) || overlap < 0.0f)
        overlap = 0.0f;
    // Staying below frameSize keeps the hop at 1 or more; it is a divisor further down.
    stft.overlap = juce::jmin ((int) overlap, stft.frameSize - 1);
    stft.hopSize = stft.frameSize - stft.overlap;
    stft.fftSize = juce::nextPowerOfTwo (stft.frameSize);
    stft.numBins = stft.fftSize / 2 + 1;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const auto pad = stft.frameSize / 2;
    // Rounds up so that the frames cover the signal and both pads. 48000 samples with frames of
    // 480 and an overlap of 240 give (48480 - 240 + 239) / 240 = 201 frames, and a mono length of
    // 200 * 240 + 480 = 48480, so the writes at pad + i stay inside.
    const auto framesWanted = ((juce::int64) numSamples + 2 * pad - stft.overlap + stft.hopSize - 1) / stft.hopSize;
    stft.numFrames = (int) juce::jmax ((juce::int64) 1, framesWanted);

    const auto monoLength = (size_t) (stft.numFrames - 1) * (size_t) stft.hopSize + (size_t) stft.frameSize;
    std::vector<float, qv_util::PageBlockAllocator<float>> mono (monoLength, 0.0f);
    if (numChannels > 0)
    {
        const auto weight = 1.0f / (float) numChannels;
        for (int c = 0; c < numChannels; ++c)
        {
            const auto* in = buffer.getReadPointer (c);
            for (int i = 0; i < numSamples; ++i)
                mono[(size_t) (pad + i)] += in[i] * weight;
        }
    }

    std::vector<float> window ((size_t) stft.frameSize);
    float windowSum = 0.0f;
    for (int i = 0; i < stft.frameSize; ++i)
    {
        // Dividing by frameSize, not frameSize - 1, gives the periodic form of the window, whose
        // first value is 0 and whose last is not.
        window[(size_t) i] = 0.5f * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) stft.frameSize));
        windowSum += window[(size_t) i];
    }
    const auto scale = windowSum > 0.0f ? 1.0f / windowSum : 1.0f;

    stft.binFrequencies.resize ((size_t) stft.numBins);
    for (int j = 0; j < stft.numBins; ++j)
        stft.binFrequencies[(size_t) j] = (float) (sampleRate * j / stft.fftSize);

    // Real input through the complex transform: the imaginary input stays zero.
    PowerOfTwoFft fft;
    fft.setSize (stft.fftSize);
    std::vector<float> inReal ((size_t) stft.fftSize, 0.0f), inImag ((size_t) stft.fftSize, 0.0f);
    std::vector<float> outReal ((size_t) stft.fftSize), outImag ((size_t) stft.fftSize);
    stft.magnitudes.resize ((size_t) stft.numFrames * (size_t) stft.numBins);

    for (int m = 0; m < stft.numFrames; ++m)
    {
        const auto* frame = mono.data() + (size_t) m * (size_t) stft.hopSize;
        // Only the first frameSize entries are written. The rest were zeroed at allocation and pad
        // the frame, for example from 480 to 512.
        for (int i = 0; i < stft.frameSize; ++i)
            inReal[(size_t) i] = frame[i] * window[(size_t) i];
        fft.forward (inReal.data(), inImag.data(), outReal.data(), outImag.data());
        auto* out = stft.magnitudes.data() + (size_t) m * (size_t) stft.numBins;
        // With this scale a steady sine centred on a bin reads about half its amplitude, because
        // the other half lies in the mirrored upper bins that are not stored.
        for (int j = 0; j < stft.numBins; ++j)
            out[j] = scale * std::hypot (outReal[(size_t) j], outImag[(size_t) j]);
    }
    return stft;
}

std::vector<double> bandEnergyPerFrame (const MagnitudeStft& stft, float lowHz, float highHz)
{
    std::vector<double> energies ((size_t) stft.numFrames, 0.0);
    // These start values leave the summing loop without a pass when no bin lies in the band, so
    // each frame then reports 0.
    int first = stft.numBins, last = -1;
    for (int j = 0; j < stft.numBins; ++j)
    {
        const auto f = stft.binFrequencies[(size_t) j];
        if (f >= lowHz && f <= highHz)
        {
            first = juce::jmin (first, j);
            last = j;
        }
    }
    for (int m = 0; m < stft.numFrames; ++m)
    {
        const auto* row = stft.magnitudes.data() + (size_t) m * (size_t) stft.numBins;
        double sum = 0.0;
        for (int j = first; j <= last; ++j)
            sum += (double) row[j] * (double) row[j];
        energies[(size_t) m] = sum;
    }
    return energies;
}
} // namespace qv_dsp
