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

    // One resampler per distinct channel, writing where that channel goes in the destination.
    const auto count = (int) distinct.size();
    // Without a length asked for, the whole buffer's: the filter's held-back end would
    // otherwise be lost, the last few milliseconds of a recording and all of a very short one.
    const int wanted = requiredLength ? juce::jmax (0, *requiredLength) : qv_dsp::ResamplerWrapper::wholeLength (n, fromRate, toRate);
    std::vector<qv_dsp::ResamplerWrapper> resamplers ((size_t) count);
    qv_util::parallelFor (count, count,
                          [&] (int k)
                          {
                              auto& resampler = resamplers[(size_t) k];
                              resampler.targetOutputLength = wanted;
                              resampler.prepare (fromRate, toRate, juce::jmax (1, n), 1);
                          });

    const int room = resamplers.front().getOutputRoom (n);
    destination.setSize (channels, room, false, false, true);
    std::vector<int> lengths ((size_t) count, 0);
    // Pointers taken before the tasks: every write access to the shared buffer also writes its
    // clear flag, which side by side would be a data race.
    float* const* const destinationChannels = destination.getArrayOfWritePointers();
    qv_util::parallelFor (count, count,
                          [&] (int k)
                          {
                              const int c = distinct[(size_t) k];
                              const int produced = resamplers[(size_t) k].processChannel (0, source.getReadPointer (c), n,
                                                                                          destinationChannels[c], room);
                              lengths[(size_t) k] = resamplers[(size_t) k].cutToTarget (produced);
                          });

    const int length = wanted;
    destination.setSize (channels, length, true, false, true);

    for (int c = 0; c < channels; ++c)
    {
        const auto k = (size_t) (std::find (distinct.begin(), distinct.end(), sameAs[(size_t) c]) - distinct.begin());
        const int available = juce::jmin (length, lengths.front(), lengths[k]);

        if (distinct[k] != c)
            destination.copyFrom (c, 0, destination, distinct[k], 0, available);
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
