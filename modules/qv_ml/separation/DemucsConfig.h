#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qv_ml
{
/** Configuration of the voice separation, copied by the processor and by its back-end. */
struct DemucsConfig
{
    juce::String modelPath;
    int numSources = 1;
    int numChannels = 2;
    int sampleRate = 44100;
    int segmentSeconds = 6;
    float targetLoudnessDb = -25.0f;
    float overlapSeconds = 0.5f;
    bool highPassOutput = false;
    bool useGpu = true;
    bool optimiseGraphOnGpu = true;
    bool directMlSelfCheck = false;
    uint32_t requiredVideoMemoryMb = 0; // 0: no check

    /** An empty modelPath is logged and refused with std::runtime_error. */
    void validate() const;
};
} // namespace qv_ml
