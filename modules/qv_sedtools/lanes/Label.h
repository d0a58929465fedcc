#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace qv_sedtools
{
/** One change point of a label lane: from startSec on, name holds until the next label. */
struct Label
{
    Label() = default;
    Label (juce::String labelName, double start, bool isSelected = false, std::optional<float> labelConfidence = std::nullopt)
        : name (std::move (labelName)), startSec (start), selected (isSelected), confidence (labelConfidence)
    {
    }

    bool operator== (const Label&) const = default;

    juce::String name;
    double startSec = 0.0;
    /** Editing state; not part of the JSON form. */
    bool selected = false;
    /** The detector's confidence, when a detector made the label. */
    std::optional<float> confidence;
};
} // namespace qv_sedtools
