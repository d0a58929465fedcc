#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qv_dsp
{
/** Stateless numeric routines of the linear-prediction declicker. Samples are doubles in
    plain arrays; positions and lengths are ints. None reports errors: bad arguments give the
    neutral result each routine names (zeros, a copy, an empty vector, 0 or false). */

/** One curve of numSamples values per percentile (0..100): the running percentile of values
    over windows of windowLength centred on frames every hop samples, read from a logarithmic
    histogram of numBins bins between lowestValue and highestValue, and spread linearly to
    every sample. */
std::vector<std::vector<double>> computeRunningPercentiles (const double* values, int numSamples, int windowLength, const double* percentiles,
                                                            int numPercentiles, int hop, int numBins, double lowestValue, double highestValue);
std::vector<double> computeRunningPercentile (const double* values, int numSamples, int windowLength, double percentile, int hop, int numBins,
                                              double lowestValue, double highestValue);
/** The same framing with exact order statistics (sorting each window), interpolated between them. */
std::vector<double> computeRunningPercentileExact (const double* values, int numSamples, int windowLength, double percentile, int hop);

/** Linear between frame positions (increasing), constant before the first and after the last.
    output already holds numSamples values. */
void interpolateFrameValues (const std::vector<int>& framePositions, const std::vector<double>& frameValues, int numSamples, std::vector<double>& output);

/** Quadratic Savitzky-Golay smoothing over an odd window; the ends come from the quadratics
    fitted to the first and the last window. A copy when windowLength <= 4 or >= numSamples. */
std::vector<double> savitzkyGolaySmooth (const double* values, int numSamples, int windowLength);

/** The strongest normalised autocorrelation, over lags [minLag, maxLag), of the smoothed,
    mean-free envelope of signal around centre (+- halfWindow). 0 for short or flat segments. */
double computeEnvelopePeriodicity (const double* signal, int numSamples, int centre, int halfWindow, int smoothingLength, int minLag, int maxLag);

/** 0 below thresholdDb - widthDb / 2, 1 above thresholdDb + widthDb / 2, linear between; a
    step at the threshold for widthDb <= 0. level is a linear amplitude. */
double softThresholdMask (double level, double thresholdDb, double widthDb);

/** All ones for taper 0, the Hann window for taper 1, raised-cosine tapers between. */
std::vector<double> makeTukeyWindow (int length, double taperFraction);

/** order + 1 autoregressive coefficients (the first 1) by Burg's method; empty when count <
    order + 1 or the result is not finite. */
std::vector<double> estimateBurgCoefficients (const double* values, int count, int order);

/** gapEnd - gapStart samples for the gap that minimise the prediction error of a model
    fitted to contextLength samples on each side; empty when either side has fewer than
    order + 1 samples or the solve fails. */
std::vector<double> interpolateGapLsar (const double* signal, int numSamples, int gapStart, int gapEnd, int contextLength, int order);

/** The largest value in [begin, end) (the first of equal maxima); 1e-10 for an empty range. */
double maxInRange (const std::vector<double>& values, int begin, int end);
/** The index of the first largest value in [begin, end); begin for an empty range. */
int indexOfMaxInRange (const double* values, int begin, int end);

/** Runs [start, end) of set bytes; set bytes at most maxGap apart share a run. */
std::vector<std::pair<int, int>> findMaskRuns (const std::uint8_t* mask, int count, int maxGap);
} // namespace qv_dsp
