#pragma once

#include <Brisquel/processing/context/ChunkContext.h>

#include <qv_dsp/loudness/Loudness.h>

#include <optional>
#include <vector>

// The measuring tools of the chunk steps. Every level is in dB; empty or unusable input
// gives an empty list or the stated floor, never an error.

/** round (rate x 0.01), halves to even, at least 1. */
[[nodiscard]] int getLoudnessBlockSize (double sampleRate);

/** K-weighted mean square per 10 ms block in dB (floor -200), the channels averaged, no
    loudness offset. One pass per channel with double state, nothing copied. */
[[nodiscard]] std::vector<float> computeKWeightedBlockPowers (const juce::dsp::AudioBlock<const float>& block, double sampleRate);

/** The 90th percentile of the blocks that pass an absolute gate of -70 dB and a relative gate
    30 dB under the 95th percentile; no value when less than 2 s of blocks pass. */
[[nodiscard]] std::optional<float> computeGatedLoudness (const std::vector<float>& blockPowersDb);

/** Linear interpolation between the sorted values; -200 for an empty list. */
[[nodiscard]] float getPercentile (std::vector<float> values, float percent);
[[nodiscard]] float getPercentile90 (const std::vector<float>& values);
/** The same at 95 %, but negative infinity for an empty list. */
[[nodiscard]] float getPercentile95 (std::vector<float> values);

/** Power of each whole 20 ms frame in dB (10 log10 (mean square + 1e-12)). */
[[nodiscard]] std::vector<float> getFrameLevelsDb (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Level of each slice in dB (floor -100). With a section, only the slices starting inside one
    of its regions are measured (RMS); the others take the fallback level, which is
    fallbackDb or else the level of the whole block by `type`. */
[[nodiscard]] juce::Array<float> getLoudnessSlicesDb (ChunkContext& context, const juce::dsp::AudioBlock<float>& block,
                                                      juce::int64 sliceLength, const ParameterSection* section,
                                                      qv_dsp::LoudnessType type, std::optional<float> fallbackDb);

/** Measures the dry file once per snapshot (nothing when the snapshot has the figures).
    Failures are reported through the context; a stop request ends it without figures. */
void updateLufsInfo (ChunkContext& context);
