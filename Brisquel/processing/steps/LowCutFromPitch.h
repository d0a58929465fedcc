#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <qv_util/misc/PageBlocks.h>

#include <functional>
#include <optional>
#include <vector>

/** The pitch-following low cut of a chunk: "Pitch-based" takes the lowest voiced pitches
    times a ratio, "Custom" a fixed frequency, "Off" nothing; any other stored value cuts at
    the lowest cutoff. */
struct LowCutFromPitch
{
    enum class Mode
    {
        pitchBased = 0,
        custom = 1,
        off = 2,
        unknown = 3
    };

    struct Settings
    {
        Mode mode = Mode::pitchBased;   // "LowcutMode"
        float pitchRatio = 1.0f;        // "LowcutPitchRatio"
        float minCutoffHz = 0.0f;       // "PitchMinCutoffFreq"
        float customHz = 80.0f;         // "LowcutCustomFreq"
        float glideMs = 0.0f;           // "LowcutDynFreqSpeed"
    };

    /** Whether a time range (seconds from the chunk start) lies inside one Dynamics region. */
    using IsVoiced = std::function<bool (juce::Range<double>)>;
    using OnError = std::function<void (const juce::String&)>;
    using RecordLevelChange = std::function<void (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after)>;

    static constexpr const char* noPitchError
        = "AlgorithmicChunkProcessor: No pitch results in cache for lowcut freq with pitch detection! You probably didn't run the inference step for pitch detection.";

    /** The cutoff of the mode before limiting; empty (an error) for "Pitch-based" without
        pitch values. pitchValues are spread evenly over the chunk, first at 0, last at its end. */
    [[nodiscard]] static std::optional<float> computeFrequency (const Settings& settings, const juce::Array<float>& pitchValues,
                                                                double durationSeconds, const IsVoiced& isVoiced);

    /** A chunk's curve is a whole-chunk buffer: on a page block. */
    using CutoffCurve = std::vector<float, qv_util::PageBlockAllocator<float>>;

    /** One cutoff per sample: the frequency at each time limited to 20 .. sampleRate / 2 - 100,
        gliding over glideMs to every new target. */
    [[nodiscard]] static CutoffCurve buildCutoffCurve (const std::function<float (double)>& frequencyAt, double sampleRate,
                                                              int numSamples, float glideMs);
    /** The same for a frequency that never changes: its limited value at every sample (no
        glide can start), without asking a function at every sample. */
    [[nodiscard]] static CutoffCurve buildCutoffCurve (float frequency, double sampleRate, int numSamples);

    /** The step: filters the buffer (zero phase) unless the mode is "Off" or pitch values are
        missing (then the error goes to qv_util::logError and onError). The caller has checked
        that the Lowend section is heard. Returns true when the buffer was filtered. checkCancel
        (may be empty) is called while filtering and may throw to stop the step. */
    static bool apply (juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                       const juce::Array<float>& pitchValues, const IsVoiced& isVoiced, const OnError& onError,
                       const RecordLevelChange& recordLevelChange, const std::function<void()>& checkCancel = {});
};
