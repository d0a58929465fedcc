/*
 * Keeps a circular store of samples in which one position serves both reading and writing.
 * Transfers that cross the end of the array carry on from its start. read_n_from and take move the
 * position on, while accumulate and overwrite leave it where it is, so overlapping frames can be
 * summed at one place and then drained a hop at a time by take.
 */
#include "RingBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <stdexcept>

namespace qv_dsp
{
RingBuffer::RingBuffer (int size)
    : data ((size_t) std::max (0, size), 0.0f)
{
}

void RingBuffer::read_n_from (const float* source, int n)
{
    if (n > size())
        throw std::invalid_argument ("num > size() in RingBuffer::read_n_from()");
    const auto first = std::min (n, size() - pos);
    std::copy (source, source + first, data.begin() + pos);
    std::copy (source + first, source + n, data.begin());
    // With n of 0 nothing moves, which also keeps an empty buffer away from a modulo by zero.
    if (n > 0)
        pos = (pos + n) % size();
}

void RingBuffer::copy_n_to (float* destination, int n) const
{
    if (n > size())
        throw std::invalid_argument ("num > size() in RingBuffer::copy_n_to()");
    if (n <= 0)
        return;
    // Adding size() keeps the dividend from going negative: with size 8, pos 3 and n 5, start is
    // 6, so samples 6 and 7 are copied, then 0 to 2. With n equal to size(), the whole ring comes
    // out, oldest first.
    const auto start = (pos - n + size()) % size();
    const auto first = std::min (n, size() - start);
    std::copy (data.begin() + start, data.begin() + start + first, destination);
    std::copy (data.begin(), data.begin() + (n - first), destination + first);
}

void RingBuffer::take (float* destination, int n)
{
    if (n > size())
        throw std::invalid_argument ("num > size() in RingBuffer::copy_n_to()");
    if (n <= 0)
        return;
    const auto first = std::min (n, size() - pos);
    std::copy (data.begin() + pos, data.begin() + pos + first, destination);
    // accumulate adds to whatever is stored, so a sample left here would sound again one lap
    // later.
    std::fill (data.begin() + pos, data.begin() + pos + first, 0.0f);
    std::copy (data.begin(), data.begin() + (n - first), destination + first);
    std::fill (data.begin(), data.begin() + (n - first), 0.0f);
    pos = (pos + n) % size();
}

void RingBuffer::accumulate (const float* source, int n, float factor)
{
    if (n > size())
        throw std::invalid_argument ("num > size() in RingBuffer::copy_n_to()");
    // Two runs, to the end of the array and on from its start, in vector passes; every
    // sample gets the same product and sum as one at a time.
    const auto add = [factor] (float* to, const float* from, int count)
    {
        if (count <= 0)
            return;
        if (factor != 1.0f)
            juce::FloatVectorOperations::addWithMultiply (to, from, factor, count);
        else
            juce::FloatVectorOperations::add (to, from, count);
    };
    if (n <= 0)
        return;
    const auto first = std::min (n, size() - pos);
    add (data.data() + pos, source, first);
    add (data.data(), source + first, n - first);
}

void RingBuffer::overwrite (const float* source, int n)
{
    if (n > size())
        throw std::invalid_argument ("num > size() in RingBuffer::read_n_from()");
    for (int i = 0, j = pos; i < n; ++i, j = (j + 1 == size() ? 0 : j + 1))
        data[(size_t) j] = source[i];
}
} // namespace qv_dsp
