#pragma once

#include "SibilanceAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qv_dsp
{
/** Finds sibilants in a whole buffer, offline. The spectral method compares a high detection
    band with a lower reference band frame by frame and gives a cut (dB, centre frequency, Q)
    per frame; the level method finds whole regions where a high band stands out against a
    slow envelope of the voice near voiced speech. The settings are plain members; calls keep
    nothing and may run at the same time. */
class SibilanceDetector
{
public:
    struct LevelSettings
    {
        float bandLowHz = 3000.0f;
        float bandHighHz = 12000.0f;
        float referenceLowHz = 200.0f;
        float referenceHighHz = 2500.0f;
        float referenceSmoothingMs = 20.0f;
        float envelopeHoldSeconds = 1.0f;
        float envelopeSmoothingMs = 100.0f;
        float floorBelowPercentileDb = 12.0f;
        float peakRatioDb = 8.0f;
        float minRatioDb = 0.0f;
        float minRelativeLevelDb = -30.0f;
        float maxGapMs = 20.0f;
        float minLengthMs = 40.0f;
        float extendWithinDb = 12.0f;
        float extendMinRatioDb = -6.0f;
        float maxLengthMs = 500.0f;
        float voicedRatioDb = 15.0f;
        float voicedWithinDb = 20.0f;
    };

    /** One record per threshold, in the order given; the level curves are shared by all. */
    [[nodiscard]] std::vector<SibilanceAnalysis> detectWithThresholds (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                                       const std::vector<float>& thresholdsDb) const;
    [[nodiscard]] SibilanceAnalysis detect (const juce::AudioBuffer<float>& buffer, double sampleRate) const;
    [[nodiscard]] SibilanceLevelAnalysis detectByLevel (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                        const LevelSettings& levelSettings) const;

    float defaultThresholdDb = 8.0f;
    float referenceSmoothingMs = 20.0f;
    float maxReductionDb = 24.0f;
    float excessScale = 1.0f;
    float minQ = 1.5f;
    float maxQ = 8.0f;
    float detectionLowHz = 4000.0f;
    float detectionHighHz = 15000.0f;
    float focusLowHz = 4000.0f;
    float focusHighHz = 15000.0f;
    float kneeWidthDb = 4.0f;
    float maxGapMs = 20.0f;
    float minLengthMs = 15.0f;
    float gateOpenDb = -90.0f;
    float gateCloseDb = -100.0f;
    float gainAttackMs = 5.0f;
    float gainReleaseMs = 60.0f;
    float qAttackMs = 5.0f;
    float qReleaseMs = 80.0f;
    float smoothingRadiusSigmas = 4.0f;
    float frameMs = 10.0f;
    float overlapFraction = 0.5f;
    float referenceLowHz = 500.0f;
    float referenceHighHz = 4000.0f;
    float defaultQ = 2.0f;
    int32_t qMedianLength = 5;
    int32_t frequencyMedianLength = 11;
    float defaultFrequencyHz = 7000.0f;
};
} // namespace qv_dsp
