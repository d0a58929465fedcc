/*
 * Matches channels by their raw bytes, so values that compare equal with different bits, such as
 * 0.0 and -0.0, count as different.
 */
#include "EqualChannels.h"

#include <cstring>

namespace qv_ml
{
std::vector<int> firstEqualChannels (const juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const auto bytes = sizeof (float) * (size_t) buffer.getNumSamples();
    std::vector<int> first ((size_t) channels);

    for (int c = 0; c < channels; ++c)
    {
        first[(size_t) c] = c;

        // Comparing with own firsts is enough: channels A, B, A, B give 0, 1, 0, 1.
        for (int d = 0; d < c; ++d)
            if (first[(size_t) d] == d && std::memcmp (buffer.getReadPointer (c), buffer.getReadPointer (d), bytes) == 0)
            {
                first[(size_t) c] = d;
                break;
            }
    }

    return first;
}
} // namespace qv_ml
