#pragma once

#include <unsupported/Eigen/CXX11/Tensor>
#include <complex>

/** Tensor layout helpers between audio, spectra and the layouts of the models.
    All tensors are Eigen column-major (first index fastest); a "real view" adds a last
    dimension of 2 holding [real, imag]. Bad shapes and indices throw std::invalid_argument
    or std::out_of_range, and nothing is written when they throw. */
namespace qv_ml
{
using ComplexF = std::complex<float>;

/** Columns of `in` (rows, L) reflected into out (2, padLeft + L + padRight), the edge sample
    not repeated; only two rows are copied. */
void reflectPadding (Eigen::Tensor<float, 2>& out, const Eigen::Tensor<float, 2>& in, int padLeft, int padRight);

Eigen::Tensor<ComplexF, 3> viewAsComplex (const Eigen::Tensor<float, 4>& in);
Eigen::Tensor<ComplexF, 4> viewAsComplex (const Eigen::Tensor<float, 5>& in);
Eigen::Tensor<float, 4> viewAsReal (const Eigen::Tensor<ComplexF, 3>& in);
Eigen::Tensor<float, 5> viewAsReal (const Eigen::Tensor<ComplexF, 4>& in);

/** (2C, b, c) with real and imaginary parts on alternate channels -> complex (C, b, c). */
Eigen::Tensor<ComplexF, 3> channelStackedToComplex (const Eigen::Tensor<float, 3>& in);

/** complex (C, b, c) -> (2C, b', c), b' = b - 1 when dropLastBin (0 when b < 2). */
Eigen::Tensor<float, 3> complexToChannelStacked (const Eigen::Tensor<ComplexF, 3>& spec, bool dropLastBin);

/** Frames frame_offset ... frame_offset + n - 1, n = ceil (original_num_samples / hop_length). */
Eigen::Tensor<ComplexF, 3> cropSpecFramesLikePython (const Eigen::Tensor<ComplexF, 3>& spec,
                                                     int original_num_samples,
                                                     int hop_length,
                                                     int frame_offset);

/** One (batch, source) entry of a (batches, sources, a, b, c, 2) tensor as complex (a, b, c). */
Eigen::Tensor<ComplexF, 3> selectSourceSpectrum (const Eigen::Tensor<float, 6>& z_out, int batch_idx, int source_idx);
} // namespace qv_ml
