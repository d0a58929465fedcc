#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace qv_dsp
{
class ResamplerWrapper;
}

namespace qv_ml
{
class CrepeBackend;

/** Pitch every 10 ms of a block: mono at 16 kHz, reflected-padded frames of 1024 samples
    every 160, normalised, 360 activations each; the strongest bin within 50 Hz .. 1 kHz
    becomes the frame's value in Hz. No voicing decision. [worker thread] */
class CrepeProcessor
{
public:
    static constexpr int hop = 160;
    static constexpr int frameSize = 1024;
    static constexpr int bins = 360;

    CrepeProcessor();
    ~CrepeProcessor();

    void createBackend();

    /** Loads the model; a model that cannot be loaded is recorded, not thrown (see
        isPrepared). Throws QuorvaneModelLoadException when the back-end throws. */
    void prepare (const juce::String& modelPath);

    /** One value per frame, value k at k * 0.01 s. Throws std::runtime_error on failure. */
    juce::Array<float> process (const juce::dsp::AudioBlock<const float>& block, double sampleRate);

    /** The same from the block's mono mix already at 16 kHz. */
    juce::Array<float> processAt16k (const std::vector<float>& samples);

    /** Whether the last prepare loaded a model. */
    [[nodiscard]] bool isPrepared() const noexcept { return prepared; }

    static juce::AudioBuffer<float> mixToMono (const juce::dsp::AudioBlock<const float>& block);
    void resampleTo16kIfNeeded (juce::AudioBuffer<float>& buffer, double sampleRate);
    static std::vector<std::vector<float>> makeFrames (const std::vector<float>& samples, int hopSize);
    static void normaliseFrame (std::vector<float>& frame);
    static void normaliseFrames (std::vector<std::vector<float>>& frames);
    static juce::Array<float> decodePitch (const std::vector<float>& activations, int frameCount);
    static int frequencyToBin (float frequency);
    static float binToFrequency (int bin);

    /** Installs a back-end without loading; for tests. */
    void setBackendForTesting (std::unique_ptr<CrepeBackend> backend);

private:
    std::unique_ptr<CrepeBackend> backend;
    std::unique_ptr<qv_dsp::ResamplerWrapper> resampler;
    bool prepared = false;
};
} // namespace qv_ml
