#pragma once

#include <cstddef>
#include <vector>

namespace qv_dsp
{
/** Complex FFT of power-of-two size on split (real array, imaginary array) data.

    Unnormalised both ways, out of place: inverse (forward (x)) = size * x. A recursive
    radix-4 decimation in time that lands in natural order, alternating between the output
    and a scratch array instead of a bit-reversal pass. setSize allocates; a transform never does.
*/
class PowerOfTwoFft
{
public:
    void setSize (int newSize);
    [[nodiscard]] int getSize() const noexcept { return size; }

    void forward (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept;
    void inverse (const float* inReal, const float* inImag, float* outReal, float* outImag) noexcept;

private:
    template <bool isInverse>
    void runSplit (const float* inR, const float* inI, float* outR, float* outI) noexcept;

    template <bool isInverse>
    void run (int n, int stride, int count, const float* inR, const float* inI,
              float* outR, float* outI, float* otherR, float* otherI) noexcept;

    int size = 0;
    std::vector<float> twiddleReal, twiddleImag; // 3n/4 entries, exp(-2 pi i k / n)
    std::vector<float> scratchReal, scratchImag;

    // The same twiddles laid out per radix-4 level (w^k, w^2k, w^3k for k < n/4, each run
    // contiguous), so the passes read them in order; levelOffsets[log4 of n] finds a level.
    std::vector<float> levelTwiddles;
    std::vector<std::size_t> levelOffsets;

    // Room for the blocks of small large-stride transforms, which run in a dense copy: input,
    // output and scratch (real and imaginary) of up to maxBlockedSize * blockSize values each.
    static constexpr int blockSize = 64, maxBlockedSize = 64;
    std::vector<float> blockBuffer;

    // Twiddles of the passes that do two radix-4 levels at once, per level n (fusedOffsets[log2 n]).
    std::vector<float> fusedTwiddles;
    std::vector<std::size_t> fusedOffsets;

    // Large sizes run as size = rows * columns: `columns` transforms of size `rows` over the
    // input's columns, a twiddle, and `rows` transforms of size `columns` over the result's rows,
    // each a block of splitBlock transforms at a time in splitBuffer, which stays in the fast caches.
    // The twiddle of row k1, column c is coarse (c / splitBlock, k1) * fine (k1, c % splitBlock).
    // rows == 0 where the size runs as one recursion.
    // The block's transforms lie splitPitch apart, not a power of two, so that the streams of a
    // pass do not fall on the same cache sets.
    static constexpr int splitBlock = 32, splitPitch = 36, minSplitSize = 16384;
    int rows = 0, columns = 0;
    std::vector<float> splitBuffer;
    std::vector<float> coarseReal, coarseImag, fineReal, fineImag;
};
} // namespace qv_dsp
