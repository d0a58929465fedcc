#include "ResampleInPlace.h"
#include "EqualChannels.h"

#include <qv_dsp/qv_dsp.h>
#include <qv_util/misc/ParallelFor.h>

#include <algorithm>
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

    // Each channel has a resampler of its own, so the channels are resampled side by side,
    // each from its place in the source into its place in the destination. A channel equal
    // to an earlier one (a mono recording made stereo, the model's twin outputs) takes that
    // one's result.
    const auto sameAs = firstEqualChannels (source);
    std::vector<int> distinct;

    for (int c = 0; c < channels; ++c)
        if (sameAs[(size_t) c] == c)
            distinct.push_back (c);

    std::vector<juce::AudioBuffer<float>> resampled (distinct.size());
    std::vector<int> lengths (distinct.size(), 0);
    qv_util::parallelFor ((int) distinct.size(), (int) distinct.size(),
                          [&] (int k)
                          {
                              // A view of the source channel; the resampler only reads it.
                              auto* channel = const_cast<float*> (source.getReadPointer (distinct[(size_t) k]));
                              const juce::AudioBuffer<float> input (&channel, 1, n);
                              qv_dsp::ResamplerWrapper resampler;
                              resampler.targetOutputLength = requiredLength ? juce::jmax (0, *requiredLength) : 0;
                              resampler.prepare (fromRate, toRate, juce::jmax (1, n), 1);
                              resampler.process (input, resampled[(size_t) k]);
                              lengths[(size_t) k] = resampled[(size_t) k].getNumSamples();
                          });

    const int length = requiredLength ? juce::jmax (0, *requiredLength) : lengths.front();
    destination.setSize (channels, length, false, false, true);

    for (int c = 0; c < channels; ++c)
    {
        const auto k = (size_t) (std::find (distinct.begin(), distinct.end(), sameAs[(size_t) c]) - distinct.begin());
        const int available = juce::jmin (length, lengths.front(), lengths[k]);
        destination.copyFrom (c, 0, resampled[k], 0, 0, available);
        if (available < length)
            destination.clear (c, available, length - available);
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
