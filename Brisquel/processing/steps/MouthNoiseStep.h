#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <qv_util/audio/PagedAudioBuffer.h>

#include <functional>
#include <vector>

/** Removes mouth clicks with the DSP library's click repair and records per slice how much
    the step lowered the level (never a rise). */
struct MouthNoiseStep
{
    struct Settings
    {
        float strength = 0.0f;             // "MouthNoiseStrength", 0..1
        float thresholdOffsetDb = 0.0f;    // "MouthNoiseThresholdOffsetDb"
        float detectionLoHz = 4000.0f;     // "MouthNoiseDetectionLoHz"
        float repairMultiplier = 1.5f;     // "MouthNoiseRepairMultiplier"
        float rampLoHz = 750.0f;           // "MouthNoiseRampLoHz"
        float rampHiHz = 6000.0f;          // "MouthNoiseRampHiHz"
    };

    /** What the click repair is given, in its order. */
    struct RepairSettings
    {
        double sensitivity = 4.0;
        std::vector<float, qv_util::PageBlockAllocator<float>> perSampleSensitivity; // a chunk long: a page block
        double thresholdOffsetDb = 0.0;
        double detectionLoHz = 4000.0;
        double repairMultiplier = 1.5;
        double rampLoHz = 750.0;
        double rampHiHz = 6000.0;
    };

    /** The DSP library's click repair and its percent-to-sensitivity mapping. */
    struct Repair
    {
        std::function<qv_util::PagedAudioBuffer (const juce::AudioBuffer<float>&, double sampleRate, const RepairSettings&)> repair;
        std::function<double (double percent)> sensitivity;
    };

    /** Per-slice level change between two buffers (the chain's comparison with its slice
        length and floor). */
    using SliceChange = std::function<juce::Array<float> (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after)>;

    /** The repair settings for the strength and its per-slice percent edits; an empty
        per-sample list when there are no edits. */
    [[nodiscard]] static RepairSettings makeRepairSettings (const Settings& settings, const juce::Array<float>& strengthEdits,
                                                            int numSamples, double sampleRate, const Repair& repair);

    /** The step (the chain has checked that "Mouth Noise" is heard): repairs when the peak
        strength is at least 1 %, and always replaces changeDb with the slice change, positive
        values set to 0. */
    static void process (juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                         const juce::Array<float>& strengthEdits, const Repair& repair, const SliceChange& sliceChange,
                         juce::Array<float>& changeDb);
};
