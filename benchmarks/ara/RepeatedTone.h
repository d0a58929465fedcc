#pragma once

#include <support/ara/AraTestHost.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace qv_bench
{
/** A host recording served from memory, as a host with it loaded does: one period of a 480 Hz
    tone (at 48 kHz) repeated, so the host's own cost stays small beside the plug-in's. */
inline std::unique_ptr<qv_test::ara::HostAudio> repeatedTone (double rate, int channels, juce::int64 samples)
{
    auto audio = std::make_unique<qv_test::ara::HostAudio>();
    audio->sampleRate = rate;
    audio->numChannels = channels;
    audio->numSamples = samples;
    auto period = std::make_shared<std::vector<float>> (100);
    for (size_t i = 0; i < period->size(); ++i)
        (*period)[i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * (double) i / 100.0);
    audio->generate = [period] (float* const* out, int numChannels, juce::int64 position, int count)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < count;)
            {
                const auto offset = (int) ((position + i) % 100);
                const auto run = std::min (count - i, 100 - offset);
                std::copy_n (period->data() + offset, run, out[ch] + i);
                i += run;
            }
    };
    return audio;
}
} // namespace qv_bench
