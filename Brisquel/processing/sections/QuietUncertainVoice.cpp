/*
 * Picks out voice ranges that are quiet against a reference loudness and poorly backed by the
 * detector's labels. A label lane is first turned into time ranges with confidences; these, the
 * frame levels and the reference then narrow the candidates by level, by distance to loud voice
 * and by certainty. Nothing is kept between calls, and an empty result means there is nothing to
 * change.
 */
#include "QuietUncertainVoice.h"

#include <Brisquel/processing/loudness/LoudnessHelpers.h>

#include <cmath>
#include <optional>

std::vector<LabelledRange> getLabelledRanges (const qv_sedtools::LabelLane& lane, double endTime, const juce::String& name)
{
    const auto& labels = lane.getLabels();
    // Checked for the whole lane up front, because the loop below dereferences each confidence
    // without testing it.
    for (const auto& label : labels)
        if (! label.confidence.has_value())
            return {};

    std::vector<LabelledRange> ranges;
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto& label = labels.getReference (i);
        const auto end = i + 1 < labels.size() ? labels.getReference (i + 1).startSec : endTime;
        if (end > label.startSec)
            ranges.push_back ({ label.startSec, end, label.name == name, *label.confidence });
    }
    return ranges;
}

std::vector<juce::Range<double>> findQuietUncertainVoiceRanges (const std::vector<juce::Range<double>>& voiceRanges,
                                                               const std::vector<LabelledRange>& labels,
                                                               const std::vector<float>& frameLevelsDb, float referenceLoudness)
{
    if (! std::isfinite (referenceLoudness) || referenceLoudness < -70.0f || frameLevelsDb.empty() || labels.empty())
        return {};

    constexpr double frameSeconds = 0.02;
    const auto frameCount = static_cast<int> (frameLevelsDb.size());

    std::vector<std::optional<float>> levels;
    levels.reserve (voiceRanges.size());
    for (const auto& range : voiceRanges)
    {
        // Both ends round to the nearest frame edge: 1.013 to 1.055 s gives frames 51 and 52. A
        // range too short to hold a frame gets no level and then counts neither as quiet nor as
        // loud.
        const auto first = juce::jmax (0, static_cast<int> (std::floor (range.getStart() / frameSeconds + 0.5)));
        const auto end = juce::jmin (frameCount, static_cast<int> (std::floor (range.getEnd() / frameSeconds + 0.5)));
        if (first < end)
            levels.emplace_back (getPercentile95 ({ frameLevelsDb.begin() + first, frameLevelsDb.begin() + end }) - (referenceLoudness + 6.5f));
        else
            levels.emplace_back();
    }

    const auto gap = [] (juce::Range<double> a, juce::Range<double> b)
    { return juce::jmax (0.0, a.getStart() - b.getEnd(), b.getStart() - a.getEnd()); };

    std::vector<juce::Range<double>> found;
    for (size_t i = 0; i < voiceRanges.size(); ++i)
    {
        // With a reference of -23, quiet means a percentile below -41.5 dB and loud means -36.5 dB
        // or more; a range in between is neither.
        if (! levels[i].has_value() || ! (*levels[i] < -25.0f))
            continue;

        const auto& candidate = voiceRanges[i];
        bool nearLoud = false;
        for (size_t j = 0; j < voiceRanges.size() && ! nearLoud; ++j)
            nearLoud = j != i && levels[j].has_value() && *levels[j] >= -20.0f && gap (candidate, voiceRanges[j]) < 0.5;
        if (nearLoud || candidate.getLength() <= 0.0)
            continue;

        double weighted = 0.0;
        for (const auto& label : labels)
        {
            const auto overlap = juce::jmin (candidate.getEnd(), label.end) - juce::jmax (candidate.getStart(), label.start);
            // A label for something else speaks for voice with 1 - confidence. For a 2 s
            // candidate, 1.5 s of voice at 0.98 and 0.5 s of another label at 0.7 give (1.47 +
            // 0.15) / 2 = 0.81, so it is reported. Time under no label adds nothing and lowers the
            // certainty.
            if (overlap > 0.0)
                weighted += overlap * (label.matches ? label.confidence : 1.0 - label.confidence);
        }

        if (weighted / candidate.getLength() < static_cast<double> (0.95f))
            found.push_back (candidate);
    }
    return found;
}
