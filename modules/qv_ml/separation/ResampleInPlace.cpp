#include "ResampleInPlace.h"
#include "EqualChannels.h"

#include <qv_dsp/qv_dsp.h>
#include <qv_util/misc/ParallelFor.h>

#include <algorithm>
#include <vector>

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

    // Each channel has a resampler of its own, so the channels are resampled side by side, and
    // a channel equal to an earlier one (a mono recording made stereo, the model's twin
    // outputs) takes that one's result.
    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    const auto sameAs = firstEqualChannels (buffer);
    std::vector<int> distinct;

    for (int c = 0; c < channels; ++c)
        if (sameAs[(size_t) c] == c)
            distinct.push_back (c);

    std::vector<juce::AudioBuffer<float>> resampled (distinct.size());
    qv_util::parallelFor ((int) distinct.size(), (int) distinct.size(),
                          [&] (int k)
                          {
                              auto& channel = resampled[(size_t) k];
                              channel.setSize (1, n);
                              channel.copyFrom (0, 0, buffer, distinct[(size_t) k], 0, n);
                              qv_dsp::ResamplerWrapper resampler;
                              resampler.targetOutputLength = requiredLength ? juce::jmax (0, *requiredLength) : 0;
                              resampler.prepare (fromRate, toRate, juce::jmax (1, n), 1);
                              resampler.process (channel);
                          });

    buffer.setSize (channels, resampled.front().getNumSamples(), false, false, true);

    for (int c = 0; c < channels; ++c)
    {
        const auto k = (size_t) (std::find (distinct.begin(), distinct.end(), sameAs[(size_t) c]) - distinct.begin());
        buffer.copyFrom (c, 0, resampled[k], 0, 0, buffer.getNumSamples());
    }

    if (requiredLength && buffer.getNumSamples() != *requiredLength)
        buffer.setSize (buffer.getNumChannels(), juce::jmax (0, *requiredLength), true, true, false);
}
} // namespace qv_ml
