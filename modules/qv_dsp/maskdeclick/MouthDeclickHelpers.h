#pragma once

#include <vector>

namespace qv_dsp
{
/** Mirrors an index at the edges (-1 -> 0, -2 -> 1, length -> length - 1), then clamps it. */
int reflectIndex (int index, int length) noexcept;

/** Median of each cell's windowRows x windowCols neighbourhood (mirrored at the edges) of a
    row-major rows x cols matrix. Window lengths are meant to be odd; lengths below 1 count as 1. */
void medianFilter2D (const float* in, float* out, int rows, int cols, int windowRows, int windowCols);

/** Separable Gaussian smoothing in place: sigmaCols along each row, then sigmaRows across rows. */
void gaussianBlur2D (float* data, int rows, int cols, float sigmaRows, float sigmaCols);

/** Normalised weights exp(-i^2 / (2 sigma^2)), i = -R .. R, R = (int) (sigma * truncate + 0.5);
    the single weight 1 for sigma <= 0. */
std::vector<float> makeGaussianKernel (float sigma, float truncate);

/** The cookbook high-shelf biquad, in place, from a zero state. */
void applyHighShelf (float* samples, int numSamples, double sampleRate, float cornerHz, float gainDb, float q);
} // namespace qv_dsp
