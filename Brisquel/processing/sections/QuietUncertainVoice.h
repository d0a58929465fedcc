#pragma once

#include <qv_sedtools/qv_sedtools.h>

#include <juce_core/juce_core.h>

#include <vector>

/** One label of a detector's lane as a time range. */
struct LabelledRange
{
    double start = 0.0;
    double end = 0.0;
    bool matches = false;
    float confidence = 0.0f;
};

/** One range per label, up to the next label's start (endTime for the last); labels whose
    range would be empty are skipped. Empty when any label has no confidence. */
[[nodiscard]] std::vector<LabelledRange> getLabelledRanges (const qv_sedtools::LabelLane& lane, double endTime, const juce::String& name);

/** The voice ranges that are quiet (95th percentile of their 20 ms frames more than 25 dB
    under the reference + 6.5), not within 0.5 s of a loud range (-20 dB or more), and whose
    voice certainty from the labels is below 0.95. Empty when the reference is unusable or
    there are no frames or labels. All times in seconds from the buffer start. */
[[nodiscard]] std::vector<juce::Range<double>> findQuietUncertainVoiceRanges (const std::vector<juce::Range<double>>& voiceRanges,
                                                                             const std::vector<LabelledRange>& labels,
                                                                             const std::vector<float>& frameLevelsDb,
                                                                             float referenceLoudness);
