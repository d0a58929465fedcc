#pragma once

#include "FrequencySplitProcessor.h"
#include "TransientSplitProcessor.h"
#include "../mixing/Declicker.h"

namespace qv_dsp
{
/** Owns a frequency splitter and a transient splitter and switches between them without a
    click: a new split mode fades the signal out, becomes current at silence and fades back in
    (0.5 s each way). Modes: 0 frequency, 1 transient, anything else none.

    prepare allocates; process never allocates or locks. setSplitMode may be called from the
    message thread. [audio thread for process]
*/
class SplitController : public SplitProcessorBase
{
public:
    explicit SplitController (int numBands);

    void setSplitMode (int mode) noexcept;
    [[nodiscard]] int getSplitMode() const noexcept { return mode.load(); }
    [[nodiscard]] int getNumSplitOutputs() const noexcept;
    [[nodiscard]] int getLatencySamples() const noexcept;
    /** The transient splitter's construction settings again. */
    void resetTransientSettings() noexcept;

    [[nodiscard]] FrequencySplitProcessor& getFrequencySplitter() noexcept { return frequencySplitter; }
    [[nodiscard]] TransientSplitProcessor& getTransientSplitter() noexcept { return transientSplitter; }
    [[nodiscard]] const Declicker& getDeclicker() const noexcept { return declicker; }

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& detectionInput, juce::dsp::AudioBlock<float>& signal) override;
    juce::dsp::AudioBlock<float> getSplitBlock (int index, size_t numSamples) override;
    void sumSplits (juce::dsp::AudioBlock<float>& out, bool clearFirst) override;

private:
    FrequencySplitProcessor frequencySplitter;
    TransientSplitProcessor transientSplitter;
    std::atomic<int> mode { 0 };
    std::atomic<int> pendingMode { 0 };
    Declicker declicker;
};
} // namespace qv_dsp
