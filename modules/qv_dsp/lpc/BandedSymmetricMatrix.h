#pragma once

#include <cstddef>
#include <vector>

namespace qv_dsp
{
/** A symmetric positive definite band matrix of size n and bandwidth p, lower band stored by
    column: element (r, c), c <= r <= c + p, at data[r + c * p] (column c's diagonal at
    data[c * (p + 1)]). choleskyDecompose overwrites it with the lower factor L (A = L L^T);
    a solve is solveLower then solveUpper on the right-hand side. */
struct BandedSymmetricMatrix
{
    BandedSymmetricMatrix() = default;
    BandedSymmetricMatrix (int size, int bandwidth);

    [[nodiscard]] double& at (int row, int column) noexcept { return data[(std::size_t) (row + column * bandwidth)]; }
    [[nodiscard]] double at (int row, int column) const noexcept { return data[(std::size_t) (row + column * bandwidth)]; }

    /** False when a pivot is not positive (the storage is then partly overwritten). */
    bool choleskyDecompose() noexcept;
    void solveLower (double* b) const noexcept;
    void solveUpper (double* b) const noexcept;

    int size = 0;
    int bandwidth = 0;
    std::vector<double> data;
};
} // namespace qv_dsp
