#pragma once

#include <Brisquel/processing/steps/LowendResonanceReduction.h>

#include <memory>
#include <vector>

namespace qv_dsp
{
class SpectralCompressor;
}

/** The low-end resonance step's reducer on the DSP library's spectral compressor. The
    compressor ignores its side signal, so the side block is not read. [processing thread; one reducer per thread] */
class SpectralCompressorReducer final : public SpectralResonanceReducer
{
public:
    SpectralCompressorReducer();
    ~SpectralCompressorReducer() override;

    void configure (const Settings& settings) override;
    void prepare (double sampleRate, int blockSize, int numChannels) override;
    [[nodiscard]] int getLatencySamples() const override;
    void setRatio (float ratio) override;
    void process (const juce::dsp::AudioBlock<float>& main, const juce::dsp::AudioBlock<const float>& side) override;
    /** A freshly prepared compressor runs the chunk whole, its transforms side by side. */
    void processAligned (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& side, int firstChannel, int numChannels,
                         int blockSize, const RatioOfBlock& ratioOfBlock, const std::function<void()>& checkCancel) override;
    /** The compressor's channels share only their settings. */
    [[nodiscard]] std::unique_ptr<SpectralResonanceReducer> createForAnotherChannel() const override;

private:
    std::unique_ptr<qv_dsp::SpectralCompressor> compressor;
    std::vector<float*> channels;
};
