/*
 * Supplies the numeric steps of a click repair: level floors, envelope smoothing and periodicity
 * scoring, fades, and autoregressive gap filling. Both running-percentile methods work on a sparse
 * frame grid and end in interpolateFrameValues, which spreads the frame values to single samples.
 * The periodicity score smooths its envelope with savitzkyGolaySmooth, and the gap filler first
 * fits a model with estimateBurgCoefficients and then solves a banded system for the lost samples.
 * Input arrays are only read, and results come back in fresh vectors or, for the frame
 * interpolation, in the caller's output vector.
 */
#include "LpcToolkit.h"

#include "BandedSymmetricMatrix.h"

#include <algorithm>
#include <cmath>

namespace qv_dsp
{
namespace
{
    // Frames start at 0 and need not reach the last sample: 10 samples with hop 4 give 0, 4 and 8.
    // A hop below 1 counts as 1, so the loop always advances.
    std::vector<int> framePositionsFor (int numSamples, int hop)
    {
        std::vector<int> positions;
        const int step = std::max (hop, 1);
        // The wide counter keeps f + step from overflowing when numSamples is close to the largest
        // int.
        for (long long f = 0; f < numSamples; f += step)
            positions.push_back ((int) f);
        return positions;
    }
} // namespace

// One histogram slides over the signal and serves all the percentiles, so an extra percentile
// costs one more scan of the bins per frame and not another pass over the samples.
std::vector<std::vector<double>> computeRunningPercentiles (const double* values, int numSamples, int windowLength, const double* percentiles,
                                                            int numPercentiles, int hop, int numBins, double lowestValue, double highestValue)
{
    const int n = std::max (numSamples, 0);
    std::vector<std::vector<double>> curves ((size_t) std::max (numPercentiles, 0), std::vector<double> ((size_t) n, 0.0));
    if (numSamples <= 0 || values == nullptr || percentiles == nullptr || numPercentiles <= 0)
        return curves;

    // A window spans 2 * half + 1 samples, so lengths 100 and 101 both cover 101. Near the ends it
    // is cut short, not padded.
    const int half = windowLength / 2;
    const auto positions = framePositionsFor (n, hop);

    const int nb = std::max (numBins, 1);
    // Both limits are forced positive and apart, because hi - lo is a divisor below and log10
    // needs an argument above zero.
    const double lowest = std::max (lowestValue, 1.0e-300);
    const double lo = std::log10 (lowest);
    const double hi = std::log10 (std::max (lowest * 1.0000001, highestValue));
    const double binsPerUnit = nb / (hi - lo);
    const double binWidth = (hi - lo) / nb;

    // Values at or below the lowest limit share bin 0 and values at or above the highest share the
    // last bin. Outliers therefore still count towards the rank, but their size is lost.
    const auto binOf = [&] (double x)
    {
        const double l = std::log10 (std::max (x, 1.0e-300));
        if (l <= lo)
            return 0;
        if (l >= hi)
            return nb - 1;
        return std::min (nb - 1, std::max (0, (int) ((l - lo) * binsPerUnit)));
    };

    std::vector<long long> histogram ((size_t) nb, 0);
    long long total = 0;
    const auto add = [&] (int i)
    {
        ++histogram[(size_t) binOf (values[i])];
        ++total;
    };
    const auto remove = [&] (int i)
    {
        auto& count = histogram[(size_t) binOf (values[i])];
        if (count > 0)
        {
            --count;
            --total;
        }
    };

    std::vector<std::vector<double>> frameValues ((size_t) numPercentiles, std::vector<double> (positions.size(), 0.0));
    int windowStart = 0, windowEnd = 0;

    for (size_t fi = 0; fi < positions.size(); ++fi)
    {
        const int F = positions[fi];
        const int newStart = std::max (0, F - half);
        const int newEnd = std::min (F + half + 1, n);

        // Windows without overlap, as when the hop exceeds the window, are emptied and refilled.
        // The first frame also lands here, because the old window 0..0 is empty.
        if (newStart >= windowEnd || newEnd <= windowStart)
        {
            for (int i = windowStart; i < windowEnd; ++i)
                remove (i);
            for (int i = newStart; i < newEnd; ++i)
                add (i);
        }
        else
        {
            // Frame positions only increase, so both window edges move right or stay. Dropping the
            // samples that left and adding those that entered is enough to keep the histogram
            // equal to the window.
            for (int i = windowStart; i < newStart; ++i)
                remove (i);
            for (int i = windowEnd; i < newEnd; ++i)
                add (i);
        }
        windowStart = newStart;
        // A negative windowLength can put the end before the start; storing an empty window then
        // keeps the next frame's removals matched to what was added.
        windowEnd = std::max (newEnd, newStart);

        for (int p = 0; p < numPercentiles; ++p)
        {
            if (total == 0)
                continue;
            // Ranks run from 0 to total - 1. With 4 values in bin 3 and 1 in bin 7, percentile 50
            // gives rank 2, bin 3 is the first whose running count exceeds it, and the position is
            // 3 + 2 / 4 = 3.5.
            const double rank = (double) (total - 1) * percentiles[p] / 100.0;
            // Stays at the upper edge, and so at the highest value, when no bin passes the rank,
            // as for a percentile well above 100.
            double position = nb;
            long long sum = 0;
            for (int k = 0; k < nb; ++k)
            {
                const auto c = histogram[(size_t) k];
                if (c == 0)
                    continue;
                if ((double) (sum + c) > rank)
                {
                    position = k + (rank - (double) sum) / (double) c;
                    break;
                }
                sum += c;
            }
            // Positions are linear in the logarithm, so the power turns them back into a level. A
            // window of zeros reads as the lowest value or slightly more, not as 0.
            frameValues[(size_t) p][fi] = std::pow (10.0, lo + position * binWidth);
        }
    }

    for (int p = 0; p < numPercentiles; ++p)
        interpolateFrameValues (positions, frameValues[(size_t) p], n, curves[(size_t) p]);
    return curves;
}

std::vector<double> computeRunningPercentile (const double* values, int numSamples, int windowLength, double percentile, int hop, int numBins,
                                              double lowestValue, double highestValue)
{
    auto curves = computeRunningPercentiles (values, numSamples, windowLength, &percentile, 1, hop, numBins, lowestValue, highestValue);
    // front() is valid even for null or empty input, since one curve is created before the early
    // return.
    return std::move (curves.front());
}

std::vector<double> computeRunningPercentileExact (const double* values, int numSamples, int windowLength, double percentile, int hop)
{
    const int n = std::max (numSamples, 0);
    std::vector<double> curve ((size_t) n, 0.0);
    if (numSamples <= 0 || values == nullptr)
        return curve;

    const int half = windowLength / 2;
    const auto positions = framePositionsFor (n, hop);
    std::vector<double> frameValues;
    frameValues.reserve (positions.size());
    std::vector<double> window;

    for (const int F : positions)
    {
        const int start = std::max (0, F - half);
        const int end = std::min (F + half + 1, n);
        // The copy lets nth_element reorder the values without touching the caller's array.
        window.assign (values + start, values + std::max (start, end));
        const int m = (int) window.size();
        if (m == 0)
        {
            frameValues.push_back (0.0);
            continue;
        }
        if (m == 1)
        {
            frameValues.push_back (window[0]);
            continue;
        }
        // The index is fractional: percentile 50 of 4 values gives 1.5, the mean of the second and
        // third smallest.
        const double idx = percentile / 100.0 * (m - 1);
        const int k = std::min (m - 1, std::max (0, (int) std::floor (idx)));
        std::nth_element (window.begin(), window.begin() + k, window.end());
        double v = window[(size_t) k];
        const double f = idx - k;
        if (f != 0.0 && k < m - 1)
        {
            // After nth_element everything right of k is at least as large as the value at k, so
            // the smallest of that part is the next order statistic and no full sort is needed.
            const double next = *std::min_element (window.begin() + k + 1, window.end());
            v = (1.0 - f) * v + f * next;
        }
        frameValues.push_back (v);
    }

    interpolateFrameValues (positions, frameValues, n, curve);
    return curve;
}

void interpolateFrameValues (const std::vector<int>& positions, const std::vector<double>& frameValues, int numSamples, std::vector<double>& output)
{
    if (numSamples <= 0)
        return;
    const int n = std::min (numSamples, (int) output.size());
    const size_t frames = std::min (positions.size(), frameValues.size());

    if (frames == 0)
    {
        std::fill (output.begin(), output.begin() + n, 0.0);
        return;
    }
    if (frames == 1)
    {
        std::fill (output.begin(), output.begin() + n, frameValues[0]);
        return;
    }

    // next persists across samples. As j only grows, the frame list is walked once in total.
    size_t next = 1;
    for (int j = 0; j < n; ++j)
    {
        if (j <= positions[0])
        {
            output[(size_t) j] = frameValues[0];
            continue;
        }
        if (j >= positions[frames - 1])
        {
            output[(size_t) j] = frameValues[frames - 1];
            continue;
        }
        // Afterwards positions[next - 1] <= j < positions[next], so the divisor below is positive.
        // Positions 0 and 4 with values 1 and 3 give 1.5 at sample 1.
        while (next < frames - 1 && positions[next] <= j)
            ++next;
        const double p0 = positions[next - 1], p1 = positions[next];
        output[(size_t) j] = frameValues[next - 1] + (j - p0) / (p1 - p0) * (frameValues[next] - frameValues[next - 1]);
    }
}

namespace
{
    // Weights w[t] that evaluate, at t0, the least-squares quadratic through (t, y[t]),
    // t = 0 .. W-1: value = sum w[t] y[t].
    std::vector<double> quadraticFitWeights (int W, double t0)
    {
        // S[k] sums t to the power k and fills the normal matrix of the fit. Multiplying up from 1
        // makes the zeroth power 1 at t = 0 as well.
        double S[5] = {};
        for (int t = 0; t < W; ++t)
        {
            double power = 1.0;
            for (auto& s : S)
            {
                s += power;
                power *= t;
            }
        }
        const double m[3][3] = { { S[0], S[1], S[2] }, { S[1], S[2], S[3] }, { S[2], S[3], S[4] } };
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                         + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        double inv[3][3] = {};
        // A singular matrix leaves the inverse, and hence every weight, at zero. The smoother
        // passes windows of at least 5 points, which determine a quadratic.
        if (det != 0.0)
        {
            inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
            inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
            inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
            inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
            inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
            inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
            inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
            inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
            inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
        }
        // The fitted value at t0 is (1, t0, t0²) times the inverse times the moments of y.
        // Collecting the factors of y[t] gives weights independent of the data: W = 5 and t0 = 2
        // yield -3, 12, 17, 12 and -3, each over 35.
        const double e[3] = { 1.0, t0, t0 * t0 };
        double row[3] = {};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                row[c] += e[r] * inv[r][c];

        std::vector<double> w ((size_t) W);
        for (int t = 0; t < W; ++t)
            w[(size_t) t] = row[0] + row[1] * t + row[2] * (double) t * t;
        return w;
    }
} // namespace

std::vector<double> savitzkyGolaySmooth (const double* values, int numSamples, int windowLength)
{
    const int n = std::max (numSamples, 0);
    std::vector<double> out ((size_t) n, 0.0);
    if (values == nullptr)
        return out;
    const int W = windowLength;
    if (! (W > 4 && W < n))
    {
        std::copy (values, values + n, out.begin());
        return out;
    }

    // The three loops together write each output once for an odd window. With W = 5 and 12
    // samples, the first covers 0 and 1, the second 10 and 11, and the last 2 to 9.
    const int h = W / 2;
    for (int t = 0; t < h; ++t)
    {
        const auto w = quadraticFitWeights (W, t);
        double v = 0.0;
        for (int i = 0; i < W; ++i)
            v += w[(size_t) i] * values[i];
        out[(size_t) t] = v;
    }
    for (int t = h + 1; t < W; ++t)
    {
        const auto w = quadraticFitWeights (W, t);
        double v = 0.0;
        for (int i = 0; i < W; ++i)
            v += w[(size_t) i] * values[n - W + i];
        out[(size_t) (n - W + t)] = v;
    }
    // Inner samples sit at the same place in their window, so one set of weights serves them all.
    const auto centre = quadraticFitWeights (W, h);
    for (int i = h; i <= n - h - 1; ++i)
    {
        double v = 0.0;
        for (int k = 0; k < W; ++k)
            v += centre[(size_t) k] * values[i - h + k];
        out[(size_t) i] = v;
    }
    return out;
}

double computeEnvelopePeriodicity (const double* signal, int numSamples, int centre, int halfWindow, int smoothingLength, int minLag, int maxLag)
{
    if (signal == nullptr || numSamples <= 0)
        return 0.0;
    const int start = std::max (0, centre - halfWindow);
    const int end = std::min (centre + halfWindow, numSamples);
    const int L = end - start;
    // Fewer than 8 samples count as not periodic.
    if (L < 8)
        return 0.0;

    std::vector<double> y ((size_t) L);
    for (int i = 0; i < L; ++i)
        y[(size_t) i] = std::abs (signal[start + i]);
    if (L > smoothingLength)
        y = savitzkyGolaySmooth (y.data(), L, smoothingLength);

    double mean = 0.0, power = 0.0;
    for (auto v : y)
    {
        mean += v;
        power += v * v;
    }
    mean /= L;
    double energy = 0.0;
    for (auto& v : y)
    {
        v -= mean;
        energy += v * v;
    }
    // A constant segment leaves only rounding noise after the smoothing and the mean removal;
    // normalising that noise would score it as strongly periodic.
    if (energy <= power * 1.0e-20)
        return 0.0;

    // Lag 0 is excluded because it would always score 1.
    const int lagLow = std::max (1, minLag);
    const int lagHigh = std::min (maxLag, L - 1);
    // Without this return an empty lag range would hand back the start value of best.
    if (lagHigh <= lagLow)
        return 0.0;

    double best = -1.0e300;
    for (int k = lagLow; k < lagHigh; ++k)
    {
        double sum = 0.0;
        for (int t = 0; t < L - k; ++t)
            sum += y[(size_t) t] * y[(size_t) (t + k)];
        // The energy covers all L values but the sum only L - k products, so long lags score
        // lower. An envelope repeating every 25 of 100 values reaches 0.75 at lag 25.
        best = std::max (best, sum / energy);
    }
    return best;
}

// With a threshold of -40 dB and a width of 10 dB, -45 dB gives 0, -42.5 dB gives 0.25 and -35 dB
// gives 1. Levels below 1e-10, zero included, count as -200 dB.
double softThresholdMask (double level, double thresholdDb, double widthDb)
{
    const double levelDb = 20.0 * std::log10 (std::max (level, 1.0e-10));
    if (widthDb <= 0.0)
        return levelDb >= thresholdDb ? 1.0 : 0.0;
    return std::clamp ((levelDb - (thresholdDb - widthDb / 2.0)) / widthDb, 0.0, 1.0);
}

std::vector<double> makeTukeyWindow (int N, double alpha)
{
    if (N <= 0)
        return {};
    // A single point has no taper, and N - 1 would be a zero divisor below.
    if (N == 1)
        return { 1.0 };
    std::vector<double> w ((size_t) N, 1.0);
    if (alpha <= 0.0)
        return w;

    const double pi = 3.14159265358979323846;
    if (alpha >= 1.0)
    {
        for (int i = 0; i < N; ++i)
            w[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / (N - 1));
        return w;
    }

    // Each side fades over alpha / 2 of the length. N = 11 and alpha = 0.4 give a taper of 2: the
    // window starts 0, 0.5, 1 and ends 1, 0.5, 0.
    const int taper = (int) std::floor (alpha * (N - 1) / 2.0);
    for (int i = 0; i <= taper && i < N; ++i)
        w[(size_t) i] = 0.5 * (1.0 + std::cos (pi * (2.0 * i / (alpha * (N - 1)) - 1.0)));
    for (int i = std::max (0, N - taper - 1); i < N; ++i)
        w[(size_t) i] = 0.5 * (1.0 + std::cos (pi * (2.0 * i / (alpha * (N - 1)) - 2.0 / alpha + 1.0)));
    return w;
}

std::vector<double> estimateBurgCoefficients (const double* values, int N, int p)
{
    if (values == nullptr || p <= 0 || N < p + 1)
        return {};

    // f and b hold the forward and backward prediction errors, offset by one sample so that equal
    // indices already form the pairs of the first stage.
    std::vector<double> f (values + 1, values + N);
    std::vector<double> b (values, values + N - 1);
    std::vector<double> a ((size_t) p + 1, 0.0);
    a[0] = 1.0;

    double D = 0.0;
    for (int i = 0; i < N - 1; ++i)
        D += f[(size_t) i] * f[(size_t) i] + b[(size_t) i] * b[(size_t) i];

    std::vector<double> previous;
    for (int s = 1; s <= p; ++s)
    {
        const int fStart = s - 1;
        const int length = N - s;
        double cross = 0.0;
        for (int j = 0; j < length; ++j)
            cross += f[(size_t) (fStart + j)] * b[(size_t) j];
        // This reflection coefficient minimises the summed forward and backward error power. For
        // the constant series 1, 1, 1 it is -1, giving coefficients 1 and -1: each sample equals
        // the one before. The tiny addend avoids 0 / 0 once the error is zero.
        const double k = -2.0 * cross / (D + 2.2250738585072014e-308);

        // The update reads the old coefficients from both ends, so it needs a copy. a[s] was still
        // 0 and becomes k.
        previous = a;
        for (int j = 1; j <= s; ++j)
            a[(size_t) j] = previous[(size_t) j] + k * previous[(size_t) (s - j)];

        // Both new errors depend on both old ones, hence the two saved values.
        for (int j = 0; j < length; ++j)
        {
            const double fOld = f[(size_t) (fStart + j)];
            const double bOld = b[(size_t) j];
            f[(size_t) (fStart + j)] = fOld + k * bOld;
            b[(size_t) j] = bOld + k * fOld;
        }

        // The next stage has one pair fewer, losing the first forward and the last backward error.
        // Taking their squares off updates D without summing again.
        const double firstForward = f[(size_t) fStart];
        const double lastBackward = b[(size_t) (length - 1)];
        D = (1.0 - k * k) * D - firstForward * firstForward - lastBackward * lastBackward;
    }

    for (auto v : a)
        if (! std::isfinite (v))
            return {};
    return a;
}

// Finds the gap samples that make the summed squared prediction error smallest. With p = 1,
// coefficients 1 and -1 and one lost sample between 2 and 4, the system is 2x = 6, so the gap
// becomes 3.
std::vector<double> interpolateGapLsar (const double* signal, int numSamples, int s, int e, int context, int p)
{
    if (signal == nullptr || p < 1 || context < p + 1 || s < 0 || e > numSamples || e <= s)
        return {};

    // Context is cut at the signal's ends. At least p + 1 samples must remain on each side, so
    // that every prediction error a gap sample takes part in lies inside the segment.
    const int leftStart = std::max (0, s - context);
    const int leftLength = s - leftStart;
    const int rightLength = std::min (e + context, numSamples) - e;
    if (leftLength < p + 1 || rightLength < p + 1)
        return {};

    // The damaged samples are left out, so they cannot influence the model.
    std::vector<double> training;
    training.reserve ((size_t) (leftLength + rightLength));
    training.insert (training.end(), signal + leftStart, signal + s);
    training.insert (training.end(), signal + e, signal + e + rightLength);
    const auto a = estimateBurgCoefficients (training.data(), (int) training.size(), p);
    if (a.empty())
        return {};

    const int G = e - s;
    const int T = leftLength + G + rightLength;
    std::vector<double> z ((size_t) T, 0.0);
    std::copy (signal + leftStart, signal + s, z.begin());
    std::copy (signal + e, signal + e + rightLength, z.begin() + leftLength + G);

    // Prediction errors with the gap at 0.
    std::vector<double> r ((size_t) T, 0.0);
    for (int t = p; t < T; ++t)
    {
        double v = 0.0;
        for (int i = 0; i <= p; ++i)
            v += a[(size_t) i] * z[(size_t) (t - i)];
        r[(size_t) t] = v;
    }

    // Entry (c + d, c) depends only on the distance d, being the coefficients' correlation at that
    // lag. Samples more than p apart share no prediction error, which limits the band to p.
    BandedSymmetricMatrix m (G, p);
    for (int c = 0; c < G; ++c)
    {
        for (int d = 0; d <= p && c + d < G; ++d)
        {
            double v = 0.0;
            for (int i = 0; i <= p - d; ++i)
                v += a[(size_t) i] * a[(size_t) (i + d)];
            m.at (c + d, c) = v;
        }
    }

    // Right-hand side: minus the known part of the errors, weighted by how strongly gap sample u
    // enters each of them.
    std::vector<double> g ((size_t) G, 0.0);
    for (int u = 0; u < G; ++u)
    {
        double v = 0.0;
        for (int i = 0; i <= p; ++i)
            v += a[(size_t) i] * r[(size_t) (leftLength + u + i)];
        g[(size_t) u] = -v;
    }

    if (! m.choleskyDecompose())
        return {};
    // g enters as the right-hand side and is overwritten with the gap samples; the lower solve has
    // to come first.
    m.solveLower (g.data());
    m.solveUpper (g.data());

    for (auto v : g)
        if (! std::isfinite (v))
            return {};
    return g;
}

// The range is clipped to the vector. The value for an empty range is also the level floor of
// softThresholdMask.
double maxInRange (const std::vector<double>& values, int begin, int end)
{
    begin = std::max (begin, 0);
    end = std::min (end, (int) values.size());
    if (end <= begin)
        return 1.0e-10;
    double best = values[(size_t) begin];
    for (int i = begin + 1; i < end; ++i)
        best = std::max (best, values[(size_t) i]);
    return best;
}

// Unlike maxInRange this does not clip, so the caller must keep the range inside the array.
int indexOfMaxInRange (const double* values, int begin, int end)
{
    int best = begin;
    for (int i = begin + 1; i < end; ++i)
        if (values[i] > values[best])
            best = i;
    return best;
}

std::vector<std::pair<int, int>> findMaskRuns (const std::uint8_t* mask, int count, int maxGap)
{
    std::vector<std::pair<int, int>> runs;
    if (mask == nullptr || count <= 0)
        return runs;

    int start = -1, last = -1;
    for (int i = 0; i < count; ++i)
    {
        if (mask[i] == 0)
            continue;
        if (start < 0)
        {
            start = last = i;
            continue;
        }
        // The distance is between indices: set bytes 3, 4 and 7 form one run [3, 8) with maxGap 3,
        // but [3, 5) and [7, 8) with maxGap 2. With maxGap 0 even neighbours are split.
        if (i - last > maxGap)
        {
            runs.emplace_back (start, last + 1);
            start = i;
        }
        last = i;
    }
    // The last run has no later byte to close it.
    if (start >= 0)
        runs.emplace_back (start, last + 1);
    return runs;
}
} // namespace qv_dsp
