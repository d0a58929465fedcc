#include "NeighbourPercentile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qv_dsp
{
namespace
{
    typedef double Four __attribute__ ((vector_size (32)));

    /** Four rows side by side, frames past either end taken as the end frame. */
    struct Lanes
    {
        Lanes (const double* const* rows, int rowCount, int frameCount) : frames (frameCount)
        {
            for (int r = 0; r < 4; ++r)
                lane[r] = rows[std::min (r, rowCount - 1)];
        }

        [[gnu::always_inline]] void load (Four& v, long long j) const noexcept
        {
            const auto f = std::clamp (j, 0LL, (long long) frames - 1);
            for (int r = 0; r < 4; ++r)
                v[r] = lane[r][f];
        }

        const double* lane[4];
        int frames;
    };

    /** Four sorted windows of count places in the store, place j of lane r at [(j + 1) * 4 + r]:
        a value below and one above either end make the first and the last place like the
        others. */
    struct FourWindows
    {
        FourWindows (std::vector<double>& store, size_t placeCount) : count (placeCount)
        {
            constexpr auto infinity = std::numeric_limits<double>::infinity();
            store.resize ((count + 2) * 4);
            std::fill (store.begin(), store.begin() + 4, -infinity);
            std::fill (store.end() - 4, store.end(), infinity);
            w = store.data() + 4;
        }

        /** The values of frames first ... first + count - 1, sorted. */
        void fill (const Lanes& lanes, long long first, std::vector<double>& sorted)
        {
            sorted.resize (count);
            for (int r = 0; r < 4; ++r)
            {
                for (size_t j = 0; j < count; ++j)
                    sorted[j] = lanes.lane[r][std::clamp (first + (long long) j, 0LL, (long long) lanes.frames - 1)];
                std::sort (sorted.begin(), sorted.end());
                for (size_t j = 0; j < count; ++j)
                    w[j * 4 + (size_t) r] = sorted[j];
            }
        }

        [[gnu::always_inline]] void place (Four& v, ptrdiff_t j) const noexcept { std::memcpy (&v, w + j * 4, sizeof (v)); }

        /** Each lane swaps its leaving value for its coming one as an insertion sort would. Every
            place takes its new value from itself or a neighbour, without branching on the data:
            moving up, the places from the leaving value's one to below the coming value's take
            their upper neighbour's value and the last of them the coming value; moving down,
            mirrored. */
        [[gnu::always_inline]] void swap (const Four& leaving, const Four& coming) noexcept
        {
            const auto up = coming > leaving, down = coming < leaving;
            Four previous, current, next;
            place (previous, -1);
            place (current, 0);
            // Moving up, past the leaving value's place: the next value while it is below the
            // coming one, then the coming one, then the place's own. Moving down, mirrored.
            for (size_t j = 0; j < count; ++j)
            {
                place (next, (ptrdiff_t) j + 1);
                const Four atLeastComing = current > coming ? current : coming;
                const Four atMostComing = current < coming ? current : coming;
                const Four moveUp = current < leaving ? current : (next < atLeastComing ? next : atLeastComing);
                const Four moveDown = previous < leaving ? (previous > atMostComing ? previous : atMostComing) : current;
                const Four value = up ? moveUp : (down ? moveDown : current);
                std::memcpy (w + j * 4, &value, sizeof (value));
                previous = current;
                current = next;
            }
        }

        size_t count;
        double* w;
    };
} // namespace

__attribute__ ((target_clones ("avx2", "default")))
void neighbourPercentiles (const double* const* rows, int rowCount, int frames, int before, int after, const int* ranks,
                           int begin, int end, NeighbourWindows& windows, double* levels)
{
    if (begin >= end || rowCount < 1 || frames < 1)
        return;
    const Lanes lanes (rows, rowCount, frames);

    // The window holds the frame itself too, so that it moves by one value a frame.
    FourWindows window (windows.values, (size_t) (before + after + 1));
    window.fill (lanes, (long long) begin - before, windows.sorted);
    for (int i = begin; i < end; ++i)
    {
        if (i > begin)
        {
            Four leaving, coming;
            lanes.load (leaving, (long long) i - 1 - before);
            lanes.load (coming, (long long) i + after);
            window.swap (leaving, coming);
        }
        // Below the frame's own value, rank q is read at q; from it on, one further up (with
        // equal values either place holds the same value).
        const auto q = (ptrdiff_t) ranks[i];
        Four own, below, above;
        lanes.load (own, i);
        window.place (below, q);
        window.place (above, q + 1);
        const Four value = below < own ? below : above;
        std::memcpy (levels + (size_t) (i - begin) * 4, &value, sizeof (value));
    }
}

__attribute__ ((target_clones ("avx2", "default")))
void neighbourMedians (const double* const* rows, int rowCount, int frames, int before, int after, const int* list, size_t listed,
                       NeighbourWindows& windows, double* levels)
{
    if (listed == 0 || rowCount < 1 || frames < 1)
        return;
    const Lanes lanes (rows, rowCount, frames);
    FourWindows left (windows.values, (size_t) before), right (windows.other, (size_t) after);
    auto previous = -2;
    for (size_t n = 0; n < listed; ++n)
    {
        const auto i = list[n];
        if (i != previous + 1)
        {
            left.fill (lanes, (long long) i - before, windows.sorted);
            right.fill (lanes, (long long) i + 1, windows.sorted);
        }
        else
        {
            Four leaving, coming;
            lanes.load (leaving, (long long) i - before - 1);
            lanes.load (coming, (long long) i - 1);
            left.swap (leaving, coming);
            lanes.load (leaving, i);
            lanes.load (coming, (long long) i + after);
            right.swap (leaving, coming);
        }
        previous = i;
        Four leftMedian, rightMedian;
        left.place (leftMedian, (ptrdiff_t) before / 2);
        right.place (rightMedian, (ptrdiff_t) after / 2);
        // The larger of the two, the right one where they are equal or do not compare.
        const Four value = rightMedian < leftMedian ? leftMedian : rightMedian;
        std::memcpy (levels + n * 4, &value, sizeof (value));
    }
}
} // namespace qv_dsp
