#pragma once

#include <cstdint>
#include <vector>

namespace qv_dsp
{
/** Per-frame sibilance curves of one buffer. Frame m is centred on input sample m * hop,
    hop = frameSize - overlap, so one frame lasts hop / sampleRate seconds. A record of an
    empty or unusable input keeps every vector empty. */
struct SibilanceAnalysis
{
    std::vector<float> frequencyHz;
    std::vector<float> peakFrequencyHz;
    std::vector<float> q;
    std::vector<float> gainDb;
    std::vector<bool> isSibilant;
    std::vector<float> excessDb;
    std::vector<float> referenceDb;
    std::vector<float> bandDb;
    std::vector<float> overallDb;
    std::vector<double> timesSeconds;
    double sampleRate = 0.0;
    int32_t frameSize = 0;
    int32_t overlap = 0;
    int32_t fftSize = 0;
};

/** One region of the level-based detector: frames [startFrame, endFrame). */
struct SibilanceLevelRegion
{
    int32_t startFrame = 0;
    int32_t endFrame = 0;
    float peakRatioDb = 0.0f;
    float frequencyHz = 0.0f;
};

/** The level-based detector's record: the per-frame curves and its regions, in time order
    and never overlapping. */
struct SibilanceLevelAnalysis : SibilanceAnalysis
{
    std::vector<SibilanceLevelRegion> regions;
};
} // namespace qv_dsp
