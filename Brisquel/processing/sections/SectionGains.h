#pragma once

#include <Brisquel/processing/context/ChunkContext.h>
#include <Brisquel/processing/sibilance/SibilanceDetection.h>

#include <functional>
#include <optional>
#include <vector>

/** Where a region's gain ramps lie, seconds from the chunk start. */
struct RegionFadeRange
{
    double rampInStart = 0.0;
    double rampInEnd = 0.0;
    double rampOutStart = 0.0;
    double rampOutEnd = 0.0;
};

/** Ramps centred on a boundary shared by two Gate/Breath regions (with crossfadeNeighbours),
    else inside or outside the region. A region starting in the chunk's first millisecond
    gets no ramp-in. */
[[nodiscard]] RegionFadeRange getRegionFadeRange (const SectionRegionList::Node* node, double start, double end, double fadeIn,
                                                  double fadeOut, bool crossfadeNeighbours, bool fadeInside);

/** Multiplies the buffer by a trapezoid that goes linearly from 1 at start to the gain at
    rampInEnd, holds it up to rampOutStart and returns to 1 at end (seconds). Touches only
    those samples. */
void applyGainRamp (juce::AudioBuffer<float>& buffer, double sampleRate, float gainDb, double start, double rampInEnd,
                    double rampOutStart, double end);

/** The block powers lying wholly inside the range, or those touching it when none does. */
[[nodiscard]] std::vector<float> getBlockPowersInRange (const std::vector<float>& blockPowersDb, juce::Range<double> range, double sampleRate);

using RegionGainFunction = std::function<float (juce::dsp::AudioBlock<float>, SectionRegionList::Node*)>;

/** Gives every region of the section its analysis gain from gainFunction and applies its
    effective gain (or the override) with ramps; nothing when the section is not heard. */
void applyGainToRegions (ChunkContext& context, const ParameterSection& section, bool crossfadeNeighbours, bool fadeInside,
                         bool verbose, float gainScale, const RegionGainFunction& gainFunction, std::optional<float> gainOverride);

/** The gated level of the voice blocks, else the dry file's integrated loudness, else -20 dB. */
[[nodiscard]] float getBreathVoiceLevelDb (ChunkContext& context, const std::vector<float>& blockPowersDb);

void processBreathSection (ChunkContext& context);
void processGateSection (ChunkContext& context);
void processSibilanceSection (ChunkContext& context, const std::optional<SibilanceDetection>& detection);
