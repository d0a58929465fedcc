#pragma once

#include <cstddef>
#include <vector>

namespace qv_dsp
{
/** A sorted window of doubles whose values are swapped one at a time: the value that leaves is
    found and the values between its place and the new value's place move by one. */
class SortedWindow
{
public:
    /** Takes count values and sorts them. Allocates only when the window grows. */
    void assign (const double* values, size_t count);

    /** Swaps oldValue, which must be one of the window's values, for newValue. */
    void replace (double oldValue, double newValue) noexcept;

    [[nodiscard]] size_t size() const noexcept { return values.size(); }
    [[nodiscard]] double operator[] (size_t i) const noexcept { return values[i]; }

private:
    std::vector<double> values;
};

/** Working storage of neighbourPercentiles: four sorted windows side by side, kept from call
    to call so that a run of calls allocates once. */
struct NeighbourWindows
{
    std::vector<double> values; // place j of lane r at [j * 4 + r]
};

/** For up to four rows of frames row[0 .. frames), side by side: for frames [begin, end) the
    value of rank ranks[i] (0 the smallest) among the frame's neighbours, row[i - before .. i - 1]
    and row[i + 1 .. i + after], indices past either end taken as the end frame. The value of
    row r at frame i goes to levels[(i - begin) * 4 + r]; with fewer than four rows the last
    lanes repeat the last row. rowCount is 1 ... 4, before and after at least 1, and ranks[i]
    below before + after. */
void neighbourPercentiles (const double* const* rows, int rowCount, int frames, int before, int after, const int* ranks,
                           int begin, int end, NeighbourWindows& windows, double* levels);
} // namespace qv_dsp
