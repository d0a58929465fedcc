#pragma once

#include <Brisquel/processing/context/ChunkContext.h>
#include <Brisquel/processing/sibilance/SibilanceDetection.h>

#include <optional>

namespace qv_sedtools
{
class LabelLane;
}

/** Runs the sibilance detection when the chunk needs region detection, a sibilance rebuild
    or hears the Sibilance section; an invalid result empties `detection`. Ends with a
    cancellation check. */
void runSibilanceDetection (ChunkContext& context, std::optional<SibilanceDetection>& detection);

/** Detects the chunk's Gate, Breath, Sibilance and Dynamics regions (from the labels, or
    from the level without them) and merges them into the snapshot's regions. */
void detectSectionRegions (ChunkContext& context, const std::optional<SibilanceDetection>& detection);

/** Fade lengths of every region that overlaps the chunk, from its section's parameters. */
void updateSectionRegionFadeTimes (ChunkContext& context);

/** Pauses where an RMS envelope (100 ms attack, 150 ms release) of the first channel falls
    under threshold - 6 dB, lasting until it reaches the threshold again; as Gate regions
    over a Dynamics lane of the buffer's length. */
[[nodiscard]] SectionRegionList detectThresholdGateRegions (const juce::AudioBuffer<float>& buffer, double sampleRate, float thresholdDb);

/** Stretches of at least minSeconds in which no channel's magnitude exceeds levelDb, as Gate
    regions over a Dynamics lane of the buffer's length. */
[[nodiscard]] SectionRegionList detectQuietRegions (const juce::AudioBuffer<float>& buffer, double sampleRate, double minSeconds, float levelDb);

/** Turns quiet voice regions that the labels support only weakly into Gate regions. */
void removeQuietUncertainVoice (ChunkContext& context, SectionRegionList& list, const qv_sedtools::LabelLane& lane, double durationSeconds);

/** Gives the regions their fades, shifts them to file time and lays them over the snapshot's regions. */
void updateAnalysisCacheSectionRegions (ChunkContext& context, SectionRegionList& list);

[[nodiscard]] double getFadeInSeconds (const ChunkContext& context, const ParameterSection* section);
[[nodiscard]] double getFadeOutSeconds (const ChunkContext& context, const ParameterSection* section);
