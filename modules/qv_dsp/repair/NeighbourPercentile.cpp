#include "NeighbourPercentile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qv_dsp
{
namespace
{
    typedef double Four __attribute__ ((vector_size (32)));

    /** How many of values[0..count) lie below x (orEqual: at or below): in a sorted window,
        the place of x. */
    template <bool orEqual>
    size_t countBelow (const double* values, size_t count, double x) noexcept
    {
        size_t c0 = 0, c1 = 0, i = 0;
        for (; i + 2 <= count; i += 2)
        {
            c0 += orEqual ? values[i] <= x : values[i] < x;
            c1 += orEqual ? values[i + 1] <= x : values[i + 1] < x;
        }
        for (; i < count; ++i)
            c0 += orEqual ? values[i] <= x : values[i] < x;
        return c0 + c1;
    }
} // namespace

void SortedWindow::assign (const double* newValues, size_t count)
{
    values.assign (newValues, newValues + count);
    std::sort (values.begin(), values.end());
}

void SortedWindow::replace (double oldValue, double newValue) noexcept
{
    const auto count = values.size();
    if (oldValue == newValue || count == 0)
        return;
    auto* v = values.data();
    // The first value not below the old one is the old one. Values that compare with nothing
    // (NaN) can leave it unfound; the places are kept inside the window all the same.
    const auto p = std::min (countBelow<false> (v, count, oldValue), count - 1);
    if (newValue > oldValue)
    {
        // The values after it and below the new one move down by one.
        const auto q = std::max (countBelow<false> (v, count, newValue), p + 1);
        std::memmove (v + p, v + p + 1, (q - 1 - p) * sizeof (double));
        v[q - 1] = newValue;
    }
    else
    {
        // The values before it and above the new one move up by one.
        const auto q = std::min (countBelow<true> (v, p, newValue), p);
        std::memmove (v + q + 1, v + q, (p - q) * sizeof (double));
        v[q] = newValue;
    }
}

__attribute__ ((target_clones ("avx2", "default")))
void neighbourPercentiles (const double* const* rows, int rowCount, int frames, int before, int after, const int* ranks,
                           int begin, int end, NeighbourWindows& windows, double* levels)
{
    if (begin >= end || rowCount < 1 || frames < 1)
        return;
    const double* lane[4];
    for (int r = 0; r < 4; ++r)
        lane[r] = rows[std::min (r, rowCount - 1)];
    const auto load = [&lane, frames] (Four& v, long long j)
    {
        const auto f = std::clamp (j, 0LL, (long long) frames - 1);
        for (int r = 0; r < 4; ++r)
            v[r] = lane[r][f];
    };

    // The window holds the frame itself too, so that it moves by one value a frame; a value
    // below either end of it makes the first and the last place like the others.
    const auto count = (size_t) (before + after + 1);
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    auto& store = windows.values;
    store.resize ((count + 2) * 4);
    std::fill (store.begin(), store.begin() + 4, -infinity);
    std::fill (store.end() - 4, store.end(), infinity);
    auto* w = store.data() + 4;
    {
        std::vector<double> sorted (count);
        for (int r = 0; r < 4; ++r)
        {
            for (size_t j = 0; j < count; ++j)
                sorted[j] = lane[r][std::clamp ((long long) begin - before + (long long) j, 0LL, (long long) frames - 1)];
            std::sort (sorted.begin(), sorted.end());
            for (size_t j = 0; j < count; ++j)
                w[j * 4 + (size_t) r] = sorted[j];
        }
    }
    // The places are read and written as four lanes at once.
    const auto place = [w] (Four& v, ptrdiff_t j) { std::memcpy (&v, w + j * 4, sizeof (v)); };

    for (int i = begin; i < end; ++i)
    {
        if (i > begin)
        {
            // Each lane swaps its leaving value for its new one as an insertion sort would. Every
            // place takes its new value from itself or a neighbour, without branching on the data:
            // moving up, the places from the old value's one to below the new value's take their
            // upper neighbour's value and the last of them the new value; moving down, mirrored.
            Four leaving, coming;
            load (leaving, (long long) i - 1 - before);
            load (coming, (long long) i + after);
            const auto up = coming > leaving, down = coming < leaving;
            Four previous, current, next;
            place (previous, -1);
            place (current, 0);
            for (size_t j = 0; j < count; ++j)
            {
                place (next, (ptrdiff_t) j + 1);
                const auto moveUp = current < leaving ? current : (next < coming ? next : (current < coming ? coming : current));
                const auto moveDown = current <= coming ? current : (previous <= coming ? coming : (previous < leaving ? previous : current));
                const Four value = up ? moveUp : (down ? moveDown : current);
                std::memcpy (w + j * 4, &value, sizeof (value));
                previous = current;
                current = next;
            }
        }
        // Below the frame's own value, rank q is read at q; from it on, one further up (with
        // equal values either place holds the same value).
        const auto q = (size_t) ranks[i];
        Four own;
        load (own, i);
        Four below, above;
        place (below, (ptrdiff_t) q);
        place (above, (ptrdiff_t) q + 1);
        const Four value = below < own ? below : above;
        std::memcpy (levels + (size_t) (i - begin) * 4, &value, sizeof (value));
    }
}
} // namespace qv_dsp
