#pragma once

#include <vector>

namespace qv_dsp
{
/** One channel of samples in a fixed-size circle with a write position. Every operation takes
    at most size() samples and throws std::invalid_argument otherwise; none allocates. */
class RingBuffer
{
public:
    explicit RingBuffer (int size = 0);

    [[nodiscard]] int size() const noexcept { return (int) data.size(); }
    [[nodiscard]] int position() const noexcept { return pos; }

    /** Writes n samples at the position (wrapping) and moves the position on by n. */
    void read_n_from (const float* source, int n);
    /** Copies the n most recent samples (those ending at the position) out. */
    void copy_n_to (float* destination, int n) const;
    /** Copies n samples from the position out, zeroes them and moves the position on by n. */
    void take (float* destination, int n);
    /** Adds n samples times factor at the position; the position stays. */
    void accumulate (const float* source, int n, float factor);
    /** Writes n samples at the position, replacing what is there; the position stays. */
    void overwrite (const float* source, int n);

private:
    std::vector<float> data;
    int pos = 0;
};
} // namespace qv_dsp
