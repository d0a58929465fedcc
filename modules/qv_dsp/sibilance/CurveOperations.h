#pragma once

#include <vector>

namespace qv_dsp
{
/** Small operations on per-frame curves shared by the sibilance detectors. None keeps state. */

/** Gaussian smoothing in place, radius max(1, ceil(sigma * radiusInSigmas)) frames, edges
    mirrored (index -1 reads 0, index n reads n - 1). Nothing for sigma <= 0 or under two values. */
void smoothGaussianInPlace (std::vector<float>& values, float sigmaFrames, float radiusInSigmas);

/** Gaussian smoothing, radius int (4 sigma + 0.5), the curve continued as a mirrored periodic
    sequence. A copy for sigma <= 0 or under two values. */
[[nodiscard]] std::vector<double> smoothGaussian (const std::vector<double>& values, double sigmaFrames);

/** Sliding median over an odd window (an even length is raised by one), zeros outside the
    curve. A copy for length < 2 or an empty curve. */
[[nodiscard]] std::vector<float> medianFiltered (const std::vector<float>& values, int length);

/** Largest value within halfWidth frames to either side, in linear time. */
[[nodiscard]] std::vector<double> runningMaximum (const std::vector<double>& values, int halfWidth);

/** Limits how fast a curve moves per frame: by at most range * frameMs / attackMs in the
    attack direction (falling when fallingIsAttack) and range * frameMs / releaseMs in the
    other. Runs on its own output. */
void limitSlewRate (std::vector<float>& curve, float attackMs, float releaseMs, float range, float frameMs,
                    bool fallingIsAttack);
} // namespace qv_dsp
