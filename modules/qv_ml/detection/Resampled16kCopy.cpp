#include "Resampled16kCopy.h"

#include "../pitch/CrepeProcessor.h"

#include <qv_dsp/qv_dsp.h>

#include <cmath>
#include <cstring>

namespace qv_ml
{
std::optional<Resampled16kCopy> Resampled16kCopy::make (const juce::AudioBuffer<float>& block, double sampleRate)
{
    const int n = block.getNumSamples();
    const int channels = block.getNumChannels();

    // The steps derive their rates and lengths in float and in double; only where both agree
    // does one pass give each step its own values.
    if (n < 1 || channels < 1 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || sampleRate == rate
        || (double) (float) sampleRate != sampleRate)
        return std::nullopt;

    // The lengths as detection (float) and pitch (double) compute them.
    const int detectionLength = (int) ((float) rate / (float) sampleRate * (float) n);
    const int pitchLength = juce::jmax (1, (int) ((double) n * rate / sampleRate));

    if (detectionLength < 1)
        return std::nullopt;

    const auto mono = CrepeProcessor::mixToMono (
        juce::dsp::AudioBlock<const float> (block.getArrayOfReadPointers(), (size_t) channels, (size_t) n));
    const bool mixIsChannelZero = std::memcmp (mono.getReadPointer (0), block.getReadPointer (0), sizeof (float) * (size_t) n) == 0;

    // Channel 0 and the mix each have a resampler of their own, so they are resampled side by
    // side; each gives what one resampler over both gave it. Both are read where they are.
    float* inputs[] = { const_cast<float*> (block.getReadPointer (0)), const_cast<float*> (mono.getReadPointer (0)) };
    const int channelsToResample = mixIsChannelZero ? 1 : 2;
    const juce::AudioBuffer<float> input (inputs, channelsToResample, n);
    qv_dsp::ResamplerWrapper resampler;
    resampler.targetOutputLength = juce::jmax (detectionLength, pitchLength);
    resampler.prepare (sampleRate, rate, n, channelsToResample);
    juce::AudioBuffer<float> resampled;
    resampler.process (input, resampled);

    const auto take = [&resampled] (int channel, int length)
    {
        std::vector<float> values ((size_t) length, 0.0f);
        const auto* source = resampled.getReadPointer (channel);
        std::copy (source, source + juce::jmin (length, resampled.getNumSamples()), values.begin());
        return values;
    };

    Resampled16kCopy copy;
    copy.channelZero = take (0, detectionLength);
    copy.mix = take (mixIsChannelZero ? 0 : 1, pitchLength);
    return copy;
}
} // namespace qv_ml
