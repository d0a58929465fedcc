#pragma once

#include <qv_dsp/qv_dsp.h>

#include <functional>
#include <optional>

/** Gain riding of the voice: a per-slice curve that brings each slice of voice toward the
    chunk's overall level (background noise below the noise floor is left alone), smoothed in
    time, then lowered where the ridden voice would still stick out (peak catching).
*/
struct RideCurve
{
    struct Settings
    {
        bool noiseFloorAuto = true;        // "RideNoiseFloorMode" is "Auto"
        float noiseFloorDb = -60.0f;       // "RideNoiseFloor"
        float speed = 50.0f;               // "RideSpeed"
        float gaussianSigma = 0.3f;        // "RideGaussianFilterSigma"
        float smoothing = 0.0f;            // "RideSmoothing", 0..1
        float catchPeaks = 0.0f;           // "CatchPeaks"
        float catchPeaksProportion = 0.0f; // "CatchPeaks" through its parameter's normalisable range, 0..1
        float catchPeaksKernelLength = 50.0f; // "CatchPeaksKernelLength"
        float catchPeaksKernelSigma = 0.3f;   // "CatchPeaksKernelSigma"
    };

    /** Per-slice levels in dB of a buffer over the chunk's Dynamics regions (the chain's
        loudness helper): (buffer, slice length, type, fallback level in dB). */
    using SliceLevels = std::function<juce::Array<float> (const juce::AudioBuffer<float>&, juce::int64, qv_dsp::LoudnessType,
                                                          std::optional<float>)>;
    using OnError = std::function<void (const juce::String&)>;

    /** The chain's slice: sampleRate x 0.01 in single precision, truncated (479 at 48 kHz). */
    [[nodiscard]] static juce::int64 sliceLength (double sampleRate) noexcept;

    /** checkCancel (may be empty) is called between the measurements and every half second of
        the automatic noise floor's loudness range; it may throw to stop. */
    [[nodiscard]] static juce::Array<float> computeRideCurve (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                              const Settings& settings, const SliceLevels& sliceLevels,
                                                              const std::function<void()>& checkCancel = {});

    /** Lowers the curve where the ridden buffer's smoothed slice levels exceed a quantile. */
    static void catchPeaks (juce::Array<float>& curveDb, const juce::AudioBuffer<float>& buffer, double sampleRate,
                            const Settings& settings, const SliceLevels& sliceLevels, bool dynamicsAudible, const OnError& onError);

    /** Sample-accurate gain from the per-slice curve (linear between slice starts); only when
        the Dynamics section is heard. */
    static void applyGainCurve (const juce::Array<float>& curveDb, juce::AudioBuffer<float>& buffer, double sampleRate,
                                bool dynamicsAudible);

    /** The step: computes, catches peaks, applies; returns the curve to store. checkCancel (may
        be empty) is called inside and between the three and may throw to stop the step before
        the buffer is changed. */
    [[nodiscard]] static juce::Array<float> process (juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                                                     const SliceLevels& sliceLevels, bool dynamicsAudible, const OnError& onError,
                                                     const std::function<void()>& checkCancel = {});

    /** Applies the user's corrections when they fit the curve; otherwise resets them to zeros
        of the curve's size and applies nothing. */
    static void applyUserEdits (juce::Array<float>& userEditsDb, const juce::Array<float>& curveDb,
                                juce::AudioBuffer<float>& buffer, double sampleRate, bool dynamicsAudible);

    /** Edges read the first or last value; a length of 1 or less changes nothing. */
    [[nodiscard]] static juce::Array<float> gaussianSmooth (const juce::Array<float>& values, int kernelLength, float sigma);

    /** round (value / 10) with halves to even, made odd by taking one off an even count. */
    [[nodiscard]] static int kernelLengthFor (float milliseconds) noexcept;
};
