#pragma once

#include "AudioRingBuffer.h"
#include "SoxrResampler.h"

#include <memory>
#include <vector>

namespace qv_dsp
{
/** Resamples a playback stream block by block: every call takes one input block and
    delivers exactly one output block of the size asked for, buffering the surplus.
    prepare allocates; reset and process never do. [one thread at a time]
*/
class StreamingResampler
{
public:
    /** Throws std::invalid_argument for no channels or a zero output length. */
    void prepare (double sourceRate, double targetRate, int maxBlockSize, int numChannels);
    void reset();

    /** True when `output` was filled completely; otherwise it is silent. At most
        maxBlockSize input samples per call (longer blocks are taken in pieces). */
    bool process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) noexcept;

    /** Input samples needed for `outputCount` more output samples. */
    [[nodiscard]] double getInputNeededForOutput (double outputCount) const noexcept;
    [[nodiscard]] int getInputLatency() const noexcept;
    [[nodiscard]] int getOutputLatency() const noexcept;
    [[nodiscard]] bool isPrepared() const noexcept { return prepared; }
    [[nodiscard]] int getRingCapacity() const noexcept { return ringCapacity; }

private:
    std::vector<std::unique_ptr<SoxrResampler>> resamplers;
    std::unique_ptr<AudioRingBuffer> ring;
    std::vector<double> inputWork;         // one channel of input in doubles
    juce::AudioBuffer<float> outputWork;   // numChannels x maximum output length
    double sourceRate = 0.0, targetRate = 0.0;
    int maxBlockSize = 0, numChannels = 0, ringCapacity = 0;
    bool prepared = false;
};
} // namespace qv_dsp
