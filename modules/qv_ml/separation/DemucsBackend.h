#pragma once

#include "DemucsConfig.h"

#include <vector>

namespace qv_ml
{
/** Runs the separation model on one segment at a time. A segment holds numChannels x
    segmentLength values, channel-major (all of channel 0, then channel 1); a result holds
    numSources x numChannels x segmentLength values in the same order. [worker thread] */
class DemucsBackend
{
public:
    virtual ~DemucsBackend() = default;
    virtual void setup (const DemucsConfig& config) = 0;
    virtual std::vector<float> runInference (const std::vector<float>& segment) = 0;
    /** runInference on each segment in order. */
    virtual std::vector<std::vector<float>> runBatch (const std::vector<std::vector<float>>& segments);
    /** Frees what is kept between segments for the next call; none is kept by default. */
    virtual void releaseWorkingMemory() {}
    virtual int getSegmentLength() = 0;
    virtual int getNumChannels() = 0;
    virtual int getNumSources() = 0;
    virtual juce::String getBackendName() = 0;
};
} // namespace qv_ml
