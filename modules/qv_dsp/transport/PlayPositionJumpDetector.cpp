/*
 * Compares each block's start with the end of the block before it and latches a mismatch until
 * consumeJump collects it.
 */
#include "PlayPositionJumpDetector.h"

#include <cstdlib>

namespace qv_dsp
{
void PlayPositionJumpDetector::update (juce::int64 position, int numSamples) noexcept
{
    // After a block of 512 samples at 1000, starts from 1511 to 1513 pass and 1514 sets the flag.
    if (expectedPosition.has_value() && std::llabs (position - *expectedPosition) > 1)
        jumped.exchange (true);

    expectedPosition = position + numSamples;
}

void PlayPositionJumpDetector::update (const juce::AudioBuffer<float>& buffer, const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    if (const auto time = info.getTimeInSamples())
        update (*time, buffer.getNumSamples());
}

bool PlayPositionJumpDetector::consumeJump() noexcept
{
    const bool old = jumped.exchange (false);
    expectedPosition.reset();
    return old;
}
} // namespace qv_dsp
