#pragma once

#include <qv_dsp/sibilance/SibilanceAnalysis.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

/** One applied sibilance region as the curve builder sees it (times from the chunk start). */
struct SibilanceReductionRegion
{
    double start = 0.0;
    double end = 0.0;
    /** Weight of this detector for the region times 2 x the amount; 0 or less: ignored. */
    float reductionDb = 0.0f;
    bool userAdded = false;
    /** The region continues before its start / after its end: no fade there. */
    bool joinStart = false;
    bool joinEnd = false;
    std::pair<bool, bool> edgeFlags { false, false };
    bool levelMethod = false;
    float analysisGainDb = 0.0f;
    float frequencyHz = 0.0f;
};

/** A copy of the analysis whose per-frame cuts, frequencies and Q are painted from the
    regions, never deeper than -limitDb. */
[[nodiscard]] qv_dsp::SibilanceAnalysis buildSibilanceReduction (const qv_dsp::SibilanceAnalysis& analysis,
                                                                 const std::vector<SibilanceReductionRegion>& regions, float limitDb);

/** Applies the spectral curve through the sibilance cut filter and the level curve as a plain
    gain, in place. Spectral methods do nothing where the rate leaves no room above 5 kHz. */
void applySibilanceReduction (juce::AudioBuffer<float>& buffer, double sampleRate, const qv_dsp::SibilanceAnalysis& spectralCurve,
                              const qv_dsp::SibilanceAnalysis& levelCurve, bool levelMethod);
