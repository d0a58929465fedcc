#pragma once

#include <qv_util/misc/PageBlocks.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qv_dsp
{
/** Magnitude spectra of a whole buffer (channels averaged to mono) in Hann-windowed frames;
    bin j of frame m sits at m * numBins + j. */
struct MagnitudeStft
{
    int frameSize = 0;
    int overlap = 0;
    int hopSize = 0;
    int fftSize = 0;
    int numBins = 0;
    int numFrames = 0;
    std::vector<float, qv_util::PageBlockAllocator<float>> magnitudes; // whole chunk: page blocks
    std::vector<float> binFrequencies;
};

/** Frames of max(16, frameMs) centred on multiples of the hop (the signal is padded by half
    a frame at the front), magnitudes scaled by 1 / sum of the window. Always one frame at
    least. Allocates; keeps nothing between calls. */
[[nodiscard]] MagnitudeStft computeMagnitudeStft (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                  float frameMs, float overlapFraction);

/** Sum of squared magnitudes of the bins within [lowHz, highHz], one value per frame. */
[[nodiscard]] std::vector<double> bandEnergyPerFrame (const MagnitudeStft& stft, float lowHz, float highHz);
} // namespace qv_dsp
