#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace qv_dsp
{
/** Settings of the linear-prediction click repair (times in ms, frequencies in Hz, levels in
    dB). There are no defaults: every field is the caller's. The per-sample vectors are indexed
    by sample (past their end the last element holds); empty means not given. */
struct LpcDeclickSettings
{
    double detectionHighPassHz = 0.0;
    int detectionHighPassOrder = 0;
    double floorWindowMs = 0.0;
    double floorPercentile = 0.0;
    double thresholdOffsetDb = 0.0;
    double mergeGapMs = 0.0;
    double floorHopMs = 0.0;
    double growThresholdDb = 0.0;
    double minRegionMs = 0.0;
    double maxRegionMs = 0.0;
    int lpcOrder = 0;
    double contextMs = 0.0;
    double taperFraction = 0.0;
    double splitFrequencyHz = 0.0;
    int splitOrder = 0;
    double loudThresholdDb = 0.0;
    double loudWidthDb = 0.0;
    double quietMinRepairMs = 0.0;
    double maxPeriodicity = 1.0;
    double periodicityHalfWindowMs = 0.0;
    double periodicityMinLagMs = 0.0;
    double periodicityMaxLagMs = 0.0;
    std::vector<double> thresholdOffsetCurveDb;
    std::vector<double> percentileCurve;
    std::vector<std::uint8_t> excludeMask;
};

struct LpcDeclickSampleCounts
{
    int floorWindow = 0, floorHop = 0, mergeGap = 0, minRegion = 0, maxRegion = 0, quietMinRepair = 0, context = 0;
    double taper = 0.0;
    int periodicityHalfWindow = 0, smoothingLength = 0, periodicityMinLag = 0, periodicityMaxLag = 0;
};

struct LpcDeclickRegion
{
    int start = 0;
    int end = 0; // exclusive
    float floorLevelDb = -200.0f;
    float mix = 0.0f;
    bool repaired = false;
};

struct LpcDeclickChannelResult
{
    std::vector<double> samples;
    std::vector<LpcDeclickRegion> regions;
    int detectedSampleCount = 0;
    int acceptedCandidateCount = 0;
    int candidateCount = 0;
    int rejectedCandidateCount = 0;
};

struct LpcDeclickResult
{
    juce::AudioBuffer<float> audio;
    std::vector<std::vector<LpcDeclickRegion>> regions;
    std::vector<int> detectedSampleCounts, acceptedCandidateCounts, candidateCounts, rejectedCandidateCounts;
};

/** The floor percentiles that give 50, 100, 250 and 400 repaired regions per minute. */
struct LpcDeclickCalibration
{
    double percentileFor50 = 100.0, percentileFor100 = 100.0, percentileFor250 = 100.0, percentileFor400 = 100.0;
    bool valid = false;
};

using SampleRuns = std::vector<std::pair<int, int>>;

LpcDeclickSampleCounts toLpcDeclickSampleCounts (const LpcDeclickSettings& settings, double sampleRate);

/** Finds samples standing above a running percentile floor of the high-passed signal, drops
    periodic candidates, grows the rest into regions and replaces them by autoregressive
    interpolation (faded towards silence where the surroundings are quiet), above the split
    frequency only. Stateless; allocates per call. */
LpcDeclickChannelResult declickChannelLpc (const float* samples, int numSamples, double sampleRate, const LpcDeclickSettings& settings);
LpcDeclickResult declickLpc (const juce::AudioBuffer<float>& buffer, double sampleRate, const LpcDeclickSettings& settings);
void declickLpcInPlace (juce::AudioBuffer<float>& buffer, double sampleRate, const LpcDeclickSettings& settings);
LpcDeclickCalibration calibrateLpcDeclick (const juce::AudioBuffer<float>& buffer, double sampleRate, const LpcDeclickSettings& settings);

/** The candidates whose envelope periodicity around their excess peak stays below
    maxPeriodicity (all of them when it is 1 or more). The score lists, when given, receive the
    scores of the passing and of the dropped candidates. */
SampleRuns rejectPeriodicCandidates (const SampleRuns& candidates, const double* excess, const double* signal, int numSamples, int halfWindow,
                                     int smoothingLength, double maxPeriodicity, int minLag, int maxLag, std::vector<double>* passingScores,
                                     std::vector<double>* droppedScores);

/** Each run grown from its excess peak while the excess stays above growThresholdDb, held
    between minRegion and maxRegion samples, then sorted and merged. */
SampleRuns growCandidatesToRegions (const double* excess, int numSamples, const SampleRuns& runs, double growThresholdDb, int minRegion, int maxRegion);
} // namespace qv_dsp
