#pragma once

#include <juce_core/juce_core.h>

namespace qv_ml
{
struct MouthNoiseConfig
{
    juce::String modelPath;
    /** A frame counts as mouth noise at or above this probability. */
    float threshold = 0.5f;

    /** An empty modelPath is logged and refused with std::runtime_error. */
    void validate() const;
};
} // namespace qv_ml
