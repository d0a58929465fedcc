/*
 * Reduces audio and low-resolution spectrograms to small per-group or per-frame summaries, and
 * supplies the numbers that tell one build of such data from another. The compute functions keep
 * no state between calls and return freshly allocated results. The version counter is the one
 * shared state here, and it is atomic.
 */
#include "ChunkDisplayData.h"

#include <qv_dsp/stft/LowResStft.h>

#include <atomic>
#include <cmath>

std::vector<uint8_t> computePeakBytes (const juce::AudioBuffer<float>& audio)
{
    const auto numSamples = audio.getNumSamples();
    // Rounds up so a partial last group still gets a byte: 100 samples give 4 bytes, the last
    // covering 4 samples.
    std::vector<uint8_t> bytes (static_cast<size_t> ((numSamples + samplesPerPeakByte - 1) / samplesPerPeakByte));
    for (size_t group = 0; group < bytes.size(); ++group)
    {
        const auto start = static_cast<int> (group) * samplesPerPeakByte;
        const auto length = std::min (samplesPerPeakByte, numSamples - start);
        float peak = 0.0f;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            peak = std::max (peak, audio.getMagnitude (channel, start, length));
        bytes[group] = gainToPeakByte (peak);
    }
    return bytes;
}

std::shared_ptr<std::vector<double>> computeFrameEnergies (const qv_dsp::LowResStft& stft)
{
    // A negative frame count would turn into a huge size in the cast, so it is clamped to an empty
    // result.
    auto energies = std::make_shared<std::vector<double>> (static_cast<size_t> (std::max (0, stft.numFrames)));
    for (int frame = 0; frame < stft.numFrames; ++frame)
    {
        double sum = 0.0;
        // Decibels are turned into power before adding: bands at 0 dB and -10 dB give 1 + 0.1 =
        // 1.1.
        for (int band = 0; band < qv_dsp::LowResStft::numBands; ++band)
            sum += std::pow (10.0, static_cast<double> (stft.getMagnitude (frame, band)) / 10.0);
        (*energies)[static_cast<size_t> (frame)] = sum;
    }
    return energies;
}

std::shared_ptr<std::vector<float>> computeFrameMaxLevels (const qv_dsp::LowResStft& stft)
{
    auto levels = std::make_shared<std::vector<float>> (static_cast<size_t> (std::max (0, stft.numFrames)));
    for (int frame = 0; frame < stft.numFrames; ++frame)
    {
        float loudest = -100.0f;
        for (int band = 0; band < qv_dsp::LowResStft::numBands; ++band)
            loudest = std::max (loudest, stft.getMagnitude (frame, band));
        (*levels)[static_cast<size_t> (frame)] = loudest;
    }
    return levels;
}

juce::uint64 nextDisplayDataVersion()
{
    static std::atomic<juce::uint64> counter { 0 };
    // The increment and the read are one atomic step, so concurrent callers get different numbers.
    return ++counter;
}

juce::int64 fileSignature (const juce::File& file)
{
    if (! file.existsAsFile())
        return 0;
    // The 1 keeps an empty file with modification time 0 distinct from a missing one.
    return file.getLastModificationTime().toMilliseconds() * 31 + file.getSize() + 1;
}

std::shared_ptr<SpectrumAudio> SpectrumSource::getSpectrumAudio (int)
{
    return nullptr;
}
