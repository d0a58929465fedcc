#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace plosive
{
/** Number of features per 5 ms frame that the detector's trees read. */
inline constexpr int featuresPerFrame = 111;

/** Seven measurements of one window of samples, one value per frame each. */
struct WindowMeasurements
{
    std::array<std::vector<double>, 5> bandLevelDb;
    std::vector<double> onsetContrastDb;
    std::vector<double> lowAsymmetry;
    /** Set when shouldCancel stopped the analysis; the series are then incomplete. */
    bool cancelled = false;
};

/** Stage 1 of the detector: per-frame band levels and envelope measures of mono audio,
    file-wide statistics, and the features of any run of frames. prepare works through the
    audio in 60 s segments with one second of real signal on each side, so no more than
    62 s are held in 64-bit floats at a time.
*/
struct SignalAnalysis
{
    std::array<std::vector<double>, 5> bandLevelDb;
    std::vector<double> onsetContrastDb;
    std::vector<double> lowAsymmetry;
    std::vector<double> totalLevelDb;
    std::vector<double> lowLevelDb;
    double referenceLevelDb = 0.0;
    std::array<double, 5> bandMedianDb {};
    uint64_t frameCount = 0;

    /** False only when shouldCancel (asked once per segment) or pollCancel (asked inside a
        segment's filters) stopped the work; the members are then empty. Either may be empty. */
    bool prepare (const float* samples, size_t numSamples, double sampleRate, const std::function<bool()>& shouldCancel,
                  const std::function<bool()>& pollCancel = {});

    /** The features of frames [firstFrame, endFrame), frame after frame, into out. The result
        of a frame does not depend on the block it is computed in. */
    void computeFeatures (uint64_t firstFrame, uint64_t endFrame, float* out) const;

private:
    // Rise series of lowLevelDb, totalLevelDb and bandLevelDb[3], made once by prepare.
    std::array<std::vector<double>, 3> rise;
    void clear();
};

/** hopSize = nearbyint (sampleRate x 0.005), round half to even. */
[[nodiscard]] int frameHopSize (double sampleRate) noexcept;

/** shouldCancel (may be empty) is asked between the filters and inside them. */
[[nodiscard]] WindowMeasurements analyseWindow (std::span<const double> samples, double sampleRate, int hopSize, size_t frames,
                                                const std::function<bool()>& shouldCancel = {});
/** The same of float samples, read as doubles (bit for bit what their double copy gives). */
[[nodiscard]] WindowMeasurements analyseWindow (std::span<const float> samples, double sampleRate, int hopSize, size_t frames,
                                                const std::function<bool()>& shouldCancel = {});

/** Level in dB at each frame centre of a 5 ms moving mean square; -140 dB beyond the data. */
[[nodiscard]] std::vector<double> bandLevel (std::span<const double> filtered, double sampleRate, int hopSize, size_t frames);

/** At frame j, the mean over [j + lo, j + hi); frames outside read the first or last value. */
[[nodiscard]] std::vector<double> windowMean (const std::vector<double>& series, int lo, int hi);
} // namespace plosive
