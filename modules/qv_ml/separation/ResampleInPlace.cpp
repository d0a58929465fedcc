#include "ResampleInPlace.h"
#include "EqualChannels.h"

#include <qv_dsp/qv_dsp.h>

#include <vector>

namespace qv_ml
{
void resampleInto (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, double fromRate, double toRate,
                   std::optional<int> requiredLength)
{
    jassert (&source != &destination);
    const int channels = source.getNumChannels();
    const int n = source.getNumSamples();

    if (channels == 0)
    {
        destination.setSize (0, 0);
        return;
    }

    if (fromRate == toRate)
    {
        // Nothing to convert; the resampler would only add its own rounding.
        destination.makeCopyOf (source, true);
        if (requiredLength && *requiredLength != n)
            destination.setSize (channels, juce::jmax (0, *requiredLength), true, true, false);
        return;
    }

    if (requiredLength && *requiredLength <= 0)
    {
        destination.setSize (channels, 0, false, false, true);
        return;
    }

    // A channel equal to an earlier one (a mono recording made stereo, the model's twin
    // outputs) takes that one's result; the others are resampled side by side.
    const auto sameAs = firstEqualChannels (source);
    int own = 0;
    for (int c = 0; c < channels; ++c)
        own += sameAs[(size_t) c] == c ? 1 : 0;
    // Without a length asked for, the whole buffer's: the filter's held-back end would
    // otherwise be lost, the last few milliseconds of a recording and all of a very short one.
    const int wanted = requiredLength ? *requiredLength : qv_dsp::ResamplerWrapper::wholeLength (n, fromRate, toRate);
    qv_dsp::ResamplerWrapper resampler;
    resampler.targetOutputLength = wanted;
    resampler.prepare (fromRate, toRate, juce::jmax (1, n), own);
    if (! resampler.process (source, destination, sameAs))
    {
        // Rates it cannot convert between (reported by the resampler): silence of the length asked.
        destination.setSize (channels, wanted, false, false, true);
        destination.clear();
    }
}

void resampleInPlace (juce::AudioBuffer<float>& buffer, double fromRate, double toRate, std::optional<int> requiredLength)
{
    if (buffer.getNumChannels() == 0)
        return;

    if (fromRate == toRate)
    {
        if (requiredLength && *requiredLength != buffer.getNumSamples())
            buffer.setSize (buffer.getNumChannels(), juce::jmax (0, *requiredLength), true, true, false);
        return;
    }

    juce::AudioBuffer<float> resampled;
    resampleInto (buffer, resampled, fromRate, toRate, requiredLength);
    buffer.setSize (resampled.getNumChannels(), resampled.getNumSamples(), false, false, true);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, resampled, c, 0, buffer.getNumSamples());
}
} // namespace qv_ml
