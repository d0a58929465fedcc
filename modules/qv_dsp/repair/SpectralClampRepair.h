#pragma once

#include <functional>

#include <juce_audio_basics/juce_audio_basics.h>
#include <qv_util/audio/PagedAudioBuffer.h>

#include <cstdint>
#include <vector>

namespace qv_dsp
{
/** Settings of the spectral-clamp mouth-click repair. */
struct SpectralClampParams
{
    double sensitivity = 4.0;              // 0 (off) or 1.5 ... 10; used when sensitivityCurve is empty
    std::vector<float, qv_util::PageBlockAllocator<float>> sensitivityCurve; // optional: one sensitivity per input sample
    double thresholdOffsetDb = 0.0;        // added to every frame's detection threshold
    double detectionLoHz = 4000.0;         // lowest bin frequency that takes part in detection
    double repairMultiplier = 1.5;         // repaired bins are limited to this multiple of their surroundings
    double rampLoHz = 750.0;               // nothing is repaired below
    double rampHiHz = 6000.0;              // full repair depth from here up
};

struct SpectralClampResult
{
    qv_util::PagedAudioBuffer audio;       // repaired copy, same shape as the input
    std::vector<double> frameScoresDb;     // click score per frame
    std::vector<uint8_t> repairFrames;     // 1 where the frame was repaired
    int fftSize = 0;
    int hopSize = 0;
    int firstFrameCentre = 0;              // sample position of frame 0's centre: hop - fftSize / 2
    bool stopped = false;                  // shouldStop said so: audio is the input, unrepaired
};

/** The frame configuration of a sample rate: frames of 128 samples (256 above 60 kHz), a
    quarter-frame hop, and durations turned into frame counts (nearest, ties to even). */
struct SpectralClampTiming
{
    explicit SpectralClampTiming (double sampleRate);

    int fftSize = 128;
    int hopSize = 32;
    int detectionFramesBefore = 1;   // 10 ms
    int detectionFramesAfter = 1;    // 13 ms
    int repairFramesBefore = 1;      // 10 ms
    int repairFramesAfter = 1;       // 13 ms
    int minProminenceDistance = 1;   // 4 ms
    int maxProminenceDistance = 1;   // 15 ms
};

struct SpectralClampDetectionSettings
{
    double thresholdDb = 0.0;
    double percentile = 0.0;
    double prominenceDb = 0.0;
};

/** Detection threshold, background percentile and prominence for a sensitivity; an infinite
    threshold (nothing detected) below 1.5. */
[[nodiscard]] SpectralClampDetectionSettings getSpectralClampDetectionSettings (double sensitivity);

/** The sensitivity of a mouth-noise strength of 0 ... 100 %: 0 below 1 %, 1.5 at 1 %, 4 at 50 %, 10 at 100 %. */
[[nodiscard]] double mouthNoiseSensitivityFromPercent (double percent);

/** Finds mouth clicks (frames whose high-band power stands out from a running percentile of
    their neighbours) and clamps the bins of the frames around them to a multiple of the
    neighbourhood's level. Only the removed part is resynthesised and subtracted, so samples
    outside the repaired frames come back bit for bit. Offline, keeps no state; input it
    cannot work on (empty, cleared, no sample rate) comes back unchanged. shouldStop (may be
    empty) is asked every few hundred frames and at every bin; once it answers true the input comes
    back unchanged, marked as stopped. */
[[nodiscard]] SpectralClampResult spectralClampRepair (const juce::AudioBuffer<float>& input, double sampleRate,
                                                       const SpectralClampParams& params,
                                                       const std::function<bool()>& shouldStop = {});

/** spectralClampRepair, with the result copied back into the buffer. */
void spectralClampRepairInPlace (juce::AudioBuffer<float>& buffer, double sampleRate, const SpectralClampParams& params);
} // namespace qv_dsp
