#pragma once

#include "PlosiveModel.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace plosive
{
/** One accepted run of frames; endFrame is exclusive, peakDb the lowest gain in the run. */
struct Event
{
    int32_t startFrame = 0;
    int32_t endFrame = 0;
    float peakDb = 0.0f;
};

/** What the detector found in one stretch of mono audio, per 5 ms frame. */
struct Detection
{
    double sampleRate = 0.0;
    /** nearbyint (sampleRate x 0.005), the frame length in samples. */
    int32_t hopSize = 0;
    /** Gain in dB of the accepted events, 0 elsewhere. */
    std::vector<float> gainDb;
    /** The smoothed (and refined) gain everywhere. */
    std::vector<float> rawGainDb;
    std::vector<Event> events;
    bool cancelled = false;
};

/** Finds plosive pops. An unusable input, model or rate gives an empty detection; no
    exceptions, no logging. Reentrant; the model is only read. shouldCancel is asked once per
    60 s segment, once per block of frames and once before the refinement; pollCancel inside
    the long stretches between them (every few thousand samples of a filter, every few
    hundred frames of the trees), for a caller that must stop within milliseconds. Either
    may be empty. */
[[nodiscard]] Detection detect (const float* samples, size_t numSamples, double sampleRate, const Model& model,
                                const std::function<bool()>& shouldCancel, bool refine,
                                const std::function<bool()>& pollCancel = {});

/** The 111 features of every frame, frame after frame. */
[[nodiscard]] std::vector<float> extractFeatures (const float* samples, size_t numSamples, double sampleRate);

/** A limit per gain value (0 or negative) that deepens the cut at low-frequency bursts
    standing out from the speaker's usual low/mid balance, within 150 ms after the detector
    proposed more than 3 dB of cut. Empty when shouldCancel (may be empty) stopped it. */
[[nodiscard]] std::vector<float> computeRefinementLimit (const float* samples, size_t numSamples, double sampleRate,
                                                         const std::vector<float>& gainDb,
                                                         const std::function<bool()>& shouldCancel = {});
} // namespace plosive
