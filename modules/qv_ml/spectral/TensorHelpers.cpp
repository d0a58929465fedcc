/*
 * Copies tensors between real and complex layouts, pads signals by reflection, and cuts out a
 * range of frames or one source. Requirements on shapes and ranges are checked before anything is
 * written, and a breach throws. reflectPadding fills a tensor the caller has sized; the other
 * functions return a new one. The conversions loop with the first index innermost, because Eigen's
 * default column-major layout keeps its neighbours adjacent in memory.
 */
#include "TensorHelpers.h"

#include <stdexcept>

namespace qv_ml
{
// Mirrors the signal about its end samples without repeating them: a b c d with two samples of
// padding on either side becomes c b a b c d c b. Pads may be longer than the signal. Only the
// first two input rows are used.
void reflectPadding (Eigen::Tensor<float, 2>& out, const Eigen::Tensor<float, 2>& in, int padLeft, int padRight)
{
    const auto length = (int) in.dimension (1);

    // With a single sample the reflection below would never end: 1 becomes -1, which becomes 1
    // again.
    if (length < 2)
        throw std::invalid_argument ("reflectPadding requires input length > 1");

    if (padLeft < 0 || padRight < 0)
        throw std::invalid_argument ("reflectPadding requires non-negative pads");

    // A wrongly sized output would be written out of bounds.
    if (in.dimension (0) < 2 || out.dimension (0) != 2 || out.dimension (1) != (Eigen::Index) padLeft + length + padRight)
        throw std::invalid_argument ("reflectPadding requires a (2, padLeft + L + padRight) output and two input rows");

    // Folds an index back over either end until it lands inside, which takes several rounds for
    // long pads. With length 3, index -4 becomes 4, then 2 * 3 - 4 - 2 = 0, so sample 0 is used.
    const auto reflect = [length] (long long d)
    {
        for (;;)
        {
            if (d < 0)
                d = -d;
            else if (d < length)
                return (Eigen::Index) d;
            else
                d = 2LL * length - d - 2;
        }
    };

    for (int row = 0; row < 2; ++row)
    {
        for (int t = 0; t < length; ++t)
            out (row, padLeft + t) = in (row, t);

        for (int i = 0; i < padLeft; ++i)
            out (row, i) = in (row, reflect ((long long) i - padLeft));

        for (int i = 0; i < padRight; ++i)
            out (row, (Eigen::Index) padLeft + length + i) = in (row, reflect ((long long) length + i));
    }
}

// The result is a copy, not a view: writing to it leaves the input unchanged. The last index picks
// the real part at 0 and the imaginary part at 1.
Eigen::Tensor<ComplexF, 3> viewAsComplex (const Eigen::Tensor<float, 4>& in)
{
    if (in.dimension (3) != 2)
        throw std::invalid_argument ("viewAsComplex expects last dimension == 2 ([real, imag])");

    Eigen::Tensor<ComplexF, 3> out (in.dimension (0), in.dimension (1), in.dimension (2));

    for (Eigen::Index k = 0; k < in.dimension (2); ++k)
        for (Eigen::Index j = 0; j < in.dimension (1); ++j)
            for (Eigen::Index i = 0; i < in.dimension (0); ++i)
                out (i, j, k) = { in (i, j, k, 0), in (i, j, k, 1) };

    return out;
}

// The same pairing with one more index. That last index is the slowest in memory, so the two parts
// of a value lie a whole block apart and cannot simply be reinterpreted as complex numbers.
Eigen::Tensor<ComplexF, 4> viewAsComplex (const Eigen::Tensor<float, 5>& in)
{
    if (in.dimension (4) != 2)
        throw std::invalid_argument ("viewAsComplex expects last dimension == 2 ([real, imag])");

    Eigen::Tensor<ComplexF, 4> out (in.dimension (0), in.dimension (1), in.dimension (2), in.dimension (3));

    for (Eigen::Index l = 0; l < in.dimension (3); ++l)
        for (Eigen::Index k = 0; k < in.dimension (2); ++k)
            for (Eigen::Index j = 0; j < in.dimension (1); ++j)
                for (Eigen::Index i = 0; i < in.dimension (0); ++i)
                    out (i, j, k, l) = { in (i, j, k, l, 0), in (i, j, k, l, 1) };

    return out;
}

// Undoes viewAsComplex, again as a copy; the parts go into a new last dimension of size 2.
Eigen::Tensor<float, 4> viewAsReal (const Eigen::Tensor<ComplexF, 3>& in)
{
    Eigen::Tensor<float, 4> out (in.dimension (0), in.dimension (1), in.dimension (2), 2);

    for (Eigen::Index k = 0; k < in.dimension (2); ++k)
        for (Eigen::Index j = 0; j < in.dimension (1); ++j)
            for (Eigen::Index i = 0; i < in.dimension (0); ++i)
            {
                out (i, j, k, 0) = in (i, j, k).real();
                out (i, j, k, 1) = in (i, j, k).imag();
            }

    return out;
}

Eigen::Tensor<float, 5> viewAsReal (const Eigen::Tensor<ComplexF, 4>& in)
{
    Eigen::Tensor<float, 5> out (in.dimension (0), in.dimension (1), in.dimension (2), in.dimension (3), 2);

    for (Eigen::Index l = 0; l < in.dimension (3); ++l)
        for (Eigen::Index k = 0; k < in.dimension (2); ++k)
            for (Eigen::Index j = 0; j < in.dimension (1); ++j)
                for (Eigen::Index i = 0; i < in.dimension (0); ++i)
                {
                    out (i, j, k, l, 0) = in (i, j, k, l).real();
                    out (i, j, k, l, 1) = in (i, j, k, l).imag();
                }

    return out;
}

// Pairs neighbouring channels, the even one as real and the odd one as imaginary part: 4 real
// channels become 2 complex ones, channel 1 being made of rows 2 and 3.
Eigen::Tensor<ComplexF, 3> channelStackedToComplex (const Eigen::Tensor<float, 3>& in)
{
    // An odd count would leave a last real part without its imaginary partner.
    if (in.dimension (0) % 2 != 0)
        throw std::invalid_argument ("channelStackedToComplex expects an even channel dimension");

    Eigen::Tensor<ComplexF, 3> out (in.dimension (0) / 2, in.dimension (1), in.dimension (2));

    for (Eigen::Index k = 0; k < in.dimension (2); ++k)
        for (Eigen::Index j = 0; j < in.dimension (1); ++j)
            for (Eigen::Index i = 0; i < out.dimension (0); ++i)
                out (i, j, k) = { in (2 * i, j, k), in (2 * i + 1, j, k) };

    return out;
}

// The inverse interleaving of channelStackedToComplex, except that a bin dropped here is not
// restored by it.
Eigen::Tensor<float, 3> complexToChannelStacked (const Eigen::Tensor<ComplexF, 3>& spec, bool dropLastBin)
{
    const auto b = spec.dimension (1);
    // 2049 bins become 2048; a spectrum with one bin or none gives an output with zero bins.
    const auto keptBins = dropLastBin ? (b >= 2 ? b - 1 : 0) : b;
    Eigen::Tensor<float, 3> out (2 * spec.dimension (0), keptBins, spec.dimension (2));

    for (Eigen::Index k = 0; k < spec.dimension (2); ++k)
        for (Eigen::Index j = 0; j < keptBins; ++j)
            for (Eigen::Index i = 0; i < spec.dimension (0); ++i)
            {
                out (2 * i, j, k) = spec (i, j, k).real();
                out (2 * i + 1, j, k) = spec (i, j, k).imag();
            }

    return out;
}

Eigen::Tensor<ComplexF, 3> cropSpecFramesLikePython (const Eigen::Tensor<ComplexF, 3>& spec,
                                                     int original_num_samples,
                                                     int hop_length,
                                                     int frame_offset)
{
    if (original_num_samples <= 0)
        throw std::invalid_argument ("original_num_samples must be > 0");

    if (hop_length <= 0)
        throw std::invalid_argument ("hop_length must be > 0");

    if (frame_offset < 0)
        throw std::invalid_argument ("frame_offset must be >= 0");

    // Length in hops, rounded up: 2500 samples at hop 1024 give 3523 / 1024 = 3 frames, while 2048
    // samples give exactly 2. The sum is taken in 64 bits so that it cannot overflow int.
    const auto n = ((long long) hop_length + original_num_samples - 1) / hop_length;

    // Frames beyond the slice are allowed and dropped; too few are an error, not padded. Offset 2
    // with 3 wanted frames needs at least 5.
    if ((long long) spec.dimension (2) < (long long) frame_offset + n)
        throw std::out_of_range ("cropSpecFramesLikePython: requested frame slice is out of range");

    Eigen::Tensor<ComplexF, 3> out (spec.dimension (0), spec.dimension (1), (Eigen::Index) n);

    for (Eigen::Index k = 0; k < (Eigen::Index) n; ++k)
        for (Eigen::Index j = 0; j < spec.dimension (1); ++j)
            for (Eigen::Index i = 0; i < spec.dimension (0); ++i)
                out (i, j, k) = spec (i, j, frame_offset + k);

    return out;
}

Eigen::Tensor<ComplexF, 3> selectSourceSpectrum (const Eigen::Tensor<float, 6>& z_out, int batch_idx, int source_idx)
{
    if (z_out.dimension (5) != 2)
        throw std::invalid_argument ("z_out last dimension must be 2 for [real, imag]");

    // Checked explicitly because Eigen's own index checks are assertions, which release builds
    // usually leave out.
    if (batch_idx < 0 || batch_idx >= z_out.dimension (0))
        throw std::out_of_range ("batch_idx is out of range");

    if (source_idx < 0 || source_idx >= z_out.dimension (1))
        throw std::out_of_range ("source_idx is out of range");

    // Fixing the first two indices and merging the last leaves three dimensions: an input of 1 x 4
    // x 2 x 2048 x 336 x 2 gives 2 x 2048 x 336.
    Eigen::Tensor<ComplexF, 3> out (z_out.dimension (2), z_out.dimension (3), z_out.dimension (4));

    for (Eigen::Index k = 0; k < out.dimension (2); ++k)
        for (Eigen::Index j = 0; j < out.dimension (1); ++j)
            for (Eigen::Index i = 0; i < out.dimension (0); ++i)
                out (i, j, k) = { z_out (batch_idx, source_idx, i, j, k, 0), z_out (batch_idx, source_idx, i, j, k, 1) };

    return out;
}
} // namespace qv_ml
