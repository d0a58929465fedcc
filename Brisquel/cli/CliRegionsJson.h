#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The "_regions.json" file of a command-line run, an external format:
    { "version": 1, "duration_seconds", "regions": [...], "plosives": [...] }, written by
    JUCE's JSON writer in its multi-line form (at most 15 decimals), UTF-8 without a byte
    order mark, CR LF line ends. The caller fills the document from the analysis. */
class CliRegionsJson
{
public:
    struct Region
    {
        /** The section's name, or "Unknown Section". */
        juce::String section;
        double start = 0.0, end = 0.0;
        /** Only for Sibilance regions: whether the cut is applied. */
        std::optional<bool> cut;
    };

    struct Plosive
    {
        double start = 0.0, end = 0.0;
        float peakDb = 0.0f;
    };

    double durationSeconds = 0.0;
    /** The section lane, in time order. */
    std::vector<Region> regions;
    /** The Lowend regions of the plosive lane, in time order. */
    std::vector<Plosive> plosives;

    [[nodiscard]] juce::String toJsonText() const;

    /** Replaces `file` through a temporary file renamed over it; true when every byte was
        written. On failure the earlier file is kept and nothing half written is left. */
    [[nodiscard]] bool writeTo (const juce::File& file) const;
};
