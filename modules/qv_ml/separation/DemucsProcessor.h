#pragma once

#include "DemucsConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <mutex>
#include <vector>

namespace qv_ml
{
class DemucsBackend;

/** Isolates the voice in a buffer: the audio goes to the model's rate and to a fixed RMS
    level, is cut into overlapping segments for the back-end, joined again with linear
    cross-fades, brought back to its level, rate and length, and low-passed at 19 kHz.
    [worker thread] */
class DemucsProcessor
{
public:
    DemucsProcessor();
    ~DemucsProcessor();

    /** Validates, stores the config and loads a new back-end. Load failures throw
        QuorvaneModelLoadException; the new, unloaded back-end stays in place. */
    void setup (const DemucsConfig& config);

    /** Separates in place: the buffer becomes numSources x numChannels channels of the same
        length and rate. Throws on failure (the buffer is then not to be used). */
    void process (juce::AudioBuffer<float>& buffer, double sampleRate);

    /** Frees the working buffers kept from one call for the next (the back-end's too): the
        steps after this one can then use their memory. */
    void releaseWorkingMemory();

    [[nodiscard]] const DemucsConfig& getConfig() const noexcept { return config; }
    [[nodiscard]] int getSegmentSamples() const noexcept { return segmentSamples; }
    [[nodiscard]] int getOverlapSamples() const noexcept { return overlapSamples; }

    /** Number of segments for an input of n samples at the model's rate. */
    [[nodiscard]] static int segmentCount (int n, int segment, int overlap);

    /** Installs a back-end without loading a model; for tests of the segmenting. */
    void setBackendForTesting (std::unique_ptr<DemucsBackend> backend, const DemucsConfig& config);

    /** Mean over channels of each channel's RMS. */
    [[nodiscard]] static float getMeanRmsLevel (const juce::AudioBuffer<float>& buffer);

private:
    /** The working buffers of one call, kept for the next so that their memory is not faulted
        in afresh for every request. */
    struct Buffers
    {
        juce::AudioBuffer<float> work, separated;
        std::vector<std::vector<float>> segments;
    };

    void createBackend();
    void runSegments (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                      std::vector<std::vector<float>>& segments);
    void deriveSizes();
    [[nodiscard]] std::unique_ptr<Buffers> takeBuffers();
    void returnBuffers (std::unique_ptr<Buffers> buffers);

    DemucsConfig config;
    int segmentSamples = 0;
    int overlapSamples = 0;
    int segmentValueCount = 0;
    std::unique_ptr<DemucsBackend> backend;

    // A stereo request's two copies run at the same time: as many sets are kept.
    static constexpr size_t buffersKeptAtMost = 2;
    std::mutex buffersLock;
    std::vector<std::unique_ptr<Buffers>> spareBuffers;
};
} // namespace qv_ml
