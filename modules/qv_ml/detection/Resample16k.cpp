/*
 * Resamples a buffer in place and copies its channel 0 into a vector whose length follows from the
 * two rates, not from what the resampler returned.
 */
#include "Resample16k.h"

#include <qv_dsp/qv_dsp.h>

#include <cmath>
#include <stdexcept>

namespace qv_ml
{
void resampleTo16kInPlace (juce::AudioBuffer<float>& buffer, std::vector<float>& out, double sampleRate, const Resample16kForm& form)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (form.checkChannelsFirst && numChannels < 1)
        throw std::runtime_error ("Input buffer has no channels to resample");

    // Written as a negated comparison so that NaN is refused as well.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        throw std::runtime_error ("Invalid sample rate to resample from");

    // Float arithmetic, cut to a whole number: 1000 samples at 32000 Hz give 500.
    // Resampled16kCopy::make repeats this expression, so both must change together.
    const int outLength = (int) ((float) form.targetRate / (float) sampleRate * (float) numSamples);
    out.assign ((size_t) juce::jmax (0, outLength), 0.0f);

    if (numChannels >= 1 && numSamples > 0)
    {
        qv_dsp::ResamplerWrapper resampler;
        resampler.targetOutputLength = form.exactLength ? juce::jmax (0, outLength) : 0;
        resampler.prepare ((double) (float) sampleRate, (double) (float) form.targetRate, numSamples, numChannels);
        resampler.process (buffer);
    }

    if (numChannels < 1)
        throw std::runtime_error ("Input buffer has no channels to resample");

    // Copies the shorter of the two lengths; the rest of out keeps the zeros from assign.
    const int available = juce::jmin ((int) out.size(), buffer.getNumSamples());
    const auto* source = buffer.getReadPointer (0);
    std::copy (source, source + juce::jmax (0, available), out.begin());
}
} // namespace qv_ml
