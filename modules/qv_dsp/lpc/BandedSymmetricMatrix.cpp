/*
 * Factors a symmetric positive definite band matrix in place and solves with the factor.
 * choleskyDecompose must succeed before solveLower and solveUpper run, since both divide by its
 * diagonal, and both overwrite the right-hand side with their result.
 */
#include "BandedSymmetricMatrix.h"

#include <algorithm>
#include <cmath>

namespace qv_dsp
{
// data is sized from the clamped members, which works because size and bandwidth are declared
// before it.
BandedSymmetricMatrix::BandedSymmetricMatrix (int n, int p)
    : size (std::max (0, n)), bandwidth (std::max (0, p)), data ((size_t) (bandwidth + 1) * (size_t) size, 0.0)
{
}

bool BandedSymmetricMatrix::choleskyDecompose() noexcept
{
    const int n = size, p = bandwidth;
    for (int j = 0; j < n; ++j)
    {
        double d = at (j, j);
        for (int k = std::max (0, j - p); k < j; ++k)
            d -= at (j, k) * at (j, k);
        // Written as a negation so that a NaN pivot fails too.
        if (! (d > 0.0))
            return false;
        const double diagonal = std::sqrt (d);
        at (j, j) = diagonal;

        for (int r = j + 1; r <= std::min (j + p, n - 1); ++r)
        {
            double v = at (r, j);
            for (int k = std::max (0, r - p); k < j; ++k)
                v -= at (r, k) * at (j, k);
            at (r, j) = v / diagonal;
        }
    }
    return true;
}

void BandedSymmetricMatrix::solveLower (double* b) const noexcept
{
    for (int i = 0; i < size; ++i)
    {
        double v = b[i];
        for (int k = std::max (0, i - bandwidth); k < i; ++k)
            v -= at (i, k) * b[k];
        b[i] = v / at (i, i);
    }
}

void BandedSymmetricMatrix::solveUpper (double* b) const noexcept
{
    for (int i = size - 1; i >= 0; --i)
    {
        double v = b[i];
        // Reads L transposed: element (i, k) of the upper factor is stored at (k, i).
        for (int k = i + 1; k <= std::min (i + bandwidth, size - 1); ++k)
            v -= at (k, i) * b[k];
        b[i] = v / at (i, i);
    }
}
} // namespace qv_dsp
