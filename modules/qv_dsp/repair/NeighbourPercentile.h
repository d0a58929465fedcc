#pragma once

#include <cstddef>
#include <vector>

namespace qv_dsp
{
/** Working storage of neighbourPercentiles and neighbourMedians: sorted windows of four rows
    side by side, kept from call to call so that a run of calls allocates once. */
struct NeighbourWindows
{
    std::vector<double> values, other, sorted;
};

/** For up to four rows of frames row[0 .. frames), side by side: for frames [begin, end) the
    value of rank ranks[i] (0 the smallest) among the frame's neighbours, row[i - before .. i - 1]
    and row[i + 1 .. i + after], indices past either end taken as the end frame. The value of
    row r at frame i goes to levels[(i - begin) * 4 + r]; with fewer than four rows the last
    lanes repeat the last row. rowCount is 1 ... 4, before and after at least 1, and ranks[i]
    below before + after. */
void neighbourPercentiles (const double* const* rows, int rowCount, int frames, int before, int after, const int* ranks,
                           int begin, int end, NeighbourWindows& windows, double* levels);

/** For the same rows, at each of the frames list[0 .. listed) (ascending): the larger of the
    medians (place size / 2 of the sorted window) of the before frames ahead of it and of the
    after frames behind it, to levels[n * 4 + r]. Runs of consecutive frames move the windows by
    one value. */
void neighbourMedians (const double* const* rows, int rowCount, int frames, int before, int after, const int* list, size_t listed,
                       NeighbourWindows& windows, double* levels);
} // namespace qv_dsp
