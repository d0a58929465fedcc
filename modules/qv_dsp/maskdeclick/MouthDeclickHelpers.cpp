/*
 * Filters row-major 2D float maps by median and Gaussian blur, and shapes a sample array with a
 * high shelf. Both map filters take neighbours beyond an edge from reflectIndex, so their output
 * keeps the input's size. The blur builds one kernel per axis and runs the axes one after the
 * other.
 */
#include "MouthDeclickHelpers.h"

#include <algorithm>
#include <cmath>

namespace qv_dsp
{
// Mirrors with the edge element repeated: for length 5, -1 gives 0, -2 gives 1, 5 gives 4 and 6
// gives 3. Indices too far out for these folds are clamped to an end.
int reflectIndex (int index, int length) noexcept
{
    if (index < 0)
        index = -index - 1;
    if (index >= length)
        index = 2 * length - index - 1;
    return std::clamp (index, 0, std::max (0, length - 1));
}

// in and out must be separate buffers, because later windows still read cells whose output has
// already been written.
void medianFilter2D (const float* in, float* out, int rows, int cols, int windowRows, int windowCols)
{
    if (in == nullptr || out == nullptr || rows <= 0 || cols <= 0)
        return;
    // An even or empty window would select outside the values collected.
    const int hr = std::max (1, windowRows) / 2;
    const int hc = std::max (1, windowCols) / 2;
    const int count = (2 * hr + 1) * (2 * hc + 1);
    // For odd sizes this is the middle rank: a 3 by 5 window collects 15 values and takes index 7.
    const int position = std::min (std::max (1, windowRows) * std::max (1, windowCols) / 2, count - 1);
    std::vector<float> window ((size_t) count);

    for (int i = 0; i < rows; ++i)
    {
        for (int j = 0; j < cols; ++j)
        {
            int k = 0;
            for (int ii = i - hr; ii <= i + hr; ++ii)
            {
                const float* row = in + (size_t) reflectIndex (ii, rows) * (size_t) cols;
                for (int jj = j - hc; jj <= j + hc; ++jj)
                    window[(size_t) k++] = row[reflectIndex (jj, cols)];
            }
            std::nth_element (window.begin(), window.begin() + position, window.end());
            out[(size_t) i * (size_t) cols + (size_t) j] = window[(size_t) position];
        }
    }
}

std::vector<float> makeGaussianKernel (float sigma, float truncate)
{
    // The negated test also catches NaN. A single 1 leaves its axis unblurred.
    if (! (sigma > 0.0f))
        return { 1.0f };
    // Sigma 1 with truncate 4 gives radius 4, so 9 weights.
    const int radius = (int) (sigma * truncate + 0.5f);
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
    {
        const float w = std::exp (-0.5f * (float) (i * i) / (sigma * sigma));
        kernel[(size_t) (i + radius)] = w;
        sum += w;
    }
    // Weights summing to 1 keep the level of flat areas.
    for (auto& w : kernel)
        w /= sum;
    return kernel;
}

void gaussianBlur2D (float* data, int rows, int cols, float sigmaRows, float sigmaCols)
{
    if (data == nullptr || rows <= 0 || cols <= 0)
        return;
    const auto alongRow = makeGaussianKernel (sigmaCols, 4.0f);
    const auto acrossRows = makeGaussianKernel (sigmaRows, 4.0f);
    const int rc = (int) alongRow.size() / 2, rr = (int) acrossRows.size() / 2;

    // The first pass writes here so that it never reads blurred cells; the second can then
    // overwrite data.
    std::vector<float> tmp ((size_t) rows * (size_t) cols);
    for (int i = 0; i < rows; ++i)
    {
        const float* row = data + (size_t) i * (size_t) cols;
        for (int j = 0; j < cols; ++j)
        {
            float v = 0.0f;
            for (int k = -rc; k <= rc; ++k)
                v += row[reflectIndex (j + k, cols)] * alongRow[(size_t) (k + rc)];
            tmp[(size_t) i * (size_t) cols + (size_t) j] = v;
        }
    }
    for (int i = 0; i < rows; ++i)
    {
        for (int j = 0; j < cols; ++j)
        {
            float v = 0.0f;
            for (int k = -rr; k <= rr; ++k)
                v += tmp[(size_t) reflectIndex (i + k, rows) * (size_t) cols + (size_t) j] * acrossRows[(size_t) (k + rr)];
            data[(size_t) i * (size_t) cols + (size_t) j] = v;
        }
    }
}

// Works in place and starts from zero filter state on each call, so a signal handed over in pieces
// is not filtered continuously.
void applyHighShelf (float* samples, int numSamples, double sampleRate, float cornerHz, float gainDb, float q)
{
    if (samples == nullptr || numSamples <= 0 || ! (sampleRate > 0.0) || ! (q > 0.0f))
        return;
    // A is the square root of the shelf's linear gain. The response is 1 at 0 Hz and A² at the
    // top, so +6 dB roughly doubles the highest frequencies, and 0 dB changes nothing.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w = 2.0 * 3.14159265358979323846 * cornerHz / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double cw = std::cos (w), rootA = std::sqrt (A);

    const double b0 = A * ((A + 1) + (A - 1) * cw + 2 * rootA * alpha);
    const double b1 = -2 * A * ((A - 1) + (A + 1) * cw);
    const double b2 = A * ((A + 1) + (A - 1) * cw - 2 * rootA * alpha);
    const double a0 = (A + 1) - (A - 1) * cw + 2 * rootA * alpha;
    const double a1 = 2 * ((A - 1) - (A + 1) * cw);
    const double a2 = (A + 1) - (A - 1) * cw - 2 * rootA * alpha;

    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = samples[i];
        const double y = b0 / a0 * x + s1;
        // s1 needs the previous s2, so it must be updated first.
        s1 = b1 / a0 * x - a1 / a0 * y + s2;
        s2 = b2 / a0 * x - a2 / a0 * y;
        samples[i] = (float) y;
    }
}
} // namespace qv_dsp
