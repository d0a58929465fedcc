#include "ResampleInPlace.h"

#include <qv_dsp/qv_dsp.h>

namespace qv_ml
{
void resampleInPlace (juce::AudioBuffer<float>& buffer, double fromRate, double toRate, std::optional<int> requiredLength)
{
    if (buffer.getNumChannels() == 0)
        return;

    if (fromRate == toRate)
    {
        // Nothing to convert; the resampler would only add its own rounding.
        if (requiredLength && *requiredLength != buffer.getNumSamples())
            buffer.setSize (buffer.getNumChannels(), juce::jmax (0, *requiredLength), true, true, false);
        return;
    }

    qv_dsp::ResamplerWrapper resampler;
    resampler.targetOutputLength = requiredLength ? juce::jmax (0, *requiredLength) : 0;
    resampler.prepare (fromRate, toRate, juce::jmax (1, buffer.getNumSamples()), buffer.getNumChannels());
    resampler.process (buffer);

    if (requiredLength && buffer.getNumSamples() != *requiredLength)
        buffer.setSize (buffer.getNumChannels(), juce::jmax (0, *requiredLength), true, true, false);
}
} // namespace qv_ml
