#pragma once

#include "FrequencySplitProcessor.h"
#include "../dynamics/GainRider.h"
#include "../dynamics/TransientDetector.h"

#include <array>

namespace qv_dsp
{
/** Splits a signal into transients (output 0) and the rest (output 1): a level-ridden copy
    of the detection input is filtered into up to four bands, each band's transient strength is
    weighted and summed, and a smoothed gate where the sum exceeds the threshold divides the
    signal between the two outputs. Solo and mute flags of the outputs live in the child tree
    "TransientSplitTree".

    prepare allocates; process never allocates or locks. [audio thread for process]
*/
class TransientSplitProcessor : public SplitProcessorBase
{
public:
    static constexpr int numBands = 4;
    /** The two outputs sum to the signal times this. */
    static constexpr float outputScale = 1.5707964f;

    TransientSplitProcessor();

    [[nodiscard]] bool isMuted (int output) const noexcept;
    [[nodiscard]] bool isSolo (int output) const noexcept;
    void setMuted (int output, bool muted) noexcept;
    void setSolo (int output, bool solo) noexcept;

    void setNumBandsInUse (int count) noexcept;
    [[nodiscard]] int getNumBandsInUse() const noexcept { return bandsInUse.load(); }
    void setBandWeight (int band, float weight) noexcept;
    void setThresholdDb (float db) noexcept { thresholdDb.store (db); }
    /** 1 gives 4.5 dB, 0.5 gives 9 dB, 0 gives 15 dB. */
    void setSensitivity (float sensitivity) noexcept;
    [[nodiscard]] float getThresholdDb() const noexcept { return thresholdDb.load(); }
    void setGateAttackMs (float ms) noexcept;
    void setGateReleaseMs (float ms) noexcept;
    [[nodiscard]] int getLatencySamples() const noexcept;

    /** Edges and envelope times of one of the four bands. */
    void setBandEdges (int band, float highPassHz, float lowPassHz) noexcept;
    [[nodiscard]] TransientDetector& getDetector (int band) noexcept { return bands[(size_t) band].detector; }

    void saveState (juce::ValueTree& state) const;
    /** Reads the flags; the tree is left as it is. */
    void restoreState (const juce::ValueTree& state);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& detectionInput, juce::dsp::AudioBlock<float>& signal) override;
    juce::dsp::AudioBlock<float> getSplitBlock (int index, size_t numSamples) override;
    void sumSplits (juce::dsp::AudioBlock<float>& out, bool clearFirst) override;

    static const juce::Identifier treeId;

private:
    struct Band
    {
        explicit Band (int bandIndex) : filter (bandIndex), index (bandIndex) {}

        /** The band's weighted transient strength over the input's mono mix, in the detector's buffer. */
        juce::dsp::AudioBlock<float> process (const juce::dsp::AudioBlock<float>& input) noexcept;

        std::atomic<float> weight { 1.0f };
        FrequencySplitProcessor::Band filter;
        TransientDetector detector;
        std::atomic<bool> active { false };
        int index = 0;
    };

    juce::NormalisableRange<float> sensitivityRange;
    GainRider rider;
    std::atomic<float> thresholdDb { 6.0f };
    juce::AudioBuffer<float> detection;
    juce::AudioBuffer<float> outputs[2];
    double sampleRate = 44100.0;
    float gateAttackMs = 0.0f;
    juce::dsp::BallisticsFilter<float> gate;
    std::atomic<bool> muted[2] { false, false };
    std::atomic<bool> soloed[2] { false, false };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGains[2] { 1.0f, 1.0f };
    std::atomic<int> bandsInUse { 0 };
    std::array<Band, numBands> bands { Band (0), Band (1), Band (2), Band (3) };
};
} // namespace qv_dsp
