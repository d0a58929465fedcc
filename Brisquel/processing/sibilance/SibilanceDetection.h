#pragma once

#include <Brisquel/analysis/regions/SectionRegionList.h>

#include <qv_dsp/sibilance/SibilanceAnalysis.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

/** The sibilance detection of one chunk: `primary` decides where regions are, `secondary`
    how deep a spectral region is cut (and the level method's reductions). */
struct SibilanceDetection
{
    qv_dsp::SibilanceAnalysis primary;
    qv_dsp::SibilanceAnalysis secondary;
    float sensitivity = 0.5f;
    float amount = 0.5f;
    bool valid = false;
};

/** Method 1: one spectral pass; 3: the level method; any other: two spectral passes (a
    permissive one that places regions, one at the sensitivity that sets their depth). */
[[nodiscard]] SibilanceDetection detectSibilance (const juce::AudioBuffer<float>& buffer, double sampleRate, int method,
                                                  float sensitivity, float amount);

/** Spectral methods drop sibilants whose mean absolute level is below 10^-2.5 (about -50 dB). */
[[nodiscard]] bool isTooQuietForSpectralSibilance (float level, int method);

//==============================================================================
// Frames of an analysis record

/** Frames every per-frame vector of the record holds (0 for an unusable record). */
[[nodiscard]] int getSibilanceFrameCount (const qv_dsp::SibilanceAnalysis& analysis);
/** (frameSize - overlap) / sampleRate; 0 for an unusable record. */
[[nodiscard]] double getSibilanceFrameHop (const qv_dsp::SibilanceAnalysis& analysis);
/** [ceil (s / hop), ceil (e / hop)) within the record's frames; empty when none. */
[[nodiscard]] juce::Range<int> getSibilanceFrameRange (const qv_dsp::SibilanceAnalysis& analysis, juce::Range<double> range);

//==============================================================================
/** The level method's threshold: from -9 dB at sensitivity 0 to -33 dB at 1. */
[[nodiscard]] float getSibilanceLevelThresholdDb (float sensitivity);
/** The level method's cut for a frame or region level (0 to -15 dB). */
[[nodiscard]] float getSibilanceLevelReductionDb (float level, float sensitivity, float amount);

/** A Dynamics lane over [0, max (length, 0.01)] with one Sibilance region per run of
    sibilant frames (times from the chunk start). */
[[nodiscard]] SectionRegionList sibilanceRegionsFromFrameMasks (const SibilanceDetection& detection, double lengthSeconds, int method);

/** Fills a Sibilance region's analysis gain, enable flag and frequency from the frames of
    range, then applies its strength to its user gain. */
void applySibilanceDetection (SectionRegion& region, const SibilanceDetection& detection, juce::Range<double> range, int method);

/** The detected frequency of the deepest frame, or with preferMedian and a shallow range the
    median of the fallback frequencies; 0 without frames. */
[[nodiscard]] float getSibilanceRegionFrequency (const qv_dsp::SibilanceAnalysis& analysis, juce::Range<double> range, bool preferMedian);

/** Whether a frame before / after the deepest frame of range is clear in the primary record. */
[[nodiscard]] std::pair<bool, bool> getSibilanceEdgeFlags (const SibilanceDetection& detection, juce::Range<double> range);
