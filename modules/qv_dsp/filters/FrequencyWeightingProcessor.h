#pragma once

#include "SmoothedIirFilter.h"

#include <atomic>

namespace qv_dsp
{
/** Three chained gliding IIR filters with four fixed weightings: 0 none (bypassed), and three
    band-limiting curves. Starts bypassed. process never allocates or locks. */
class FrequencyWeightingProcessor : public juce::dsp::ProcessorBase
{
public:
    FrequencyWeightingProcessor();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    void setWeighting (int weighting);
    [[nodiscard]] bool isBypassed() const noexcept { return bypassed.load(); }

private:
    juce::OwnedArray<SmoothedIirFilter> bands;
    std::atomic<bool> bypassed { true };
};
} // namespace qv_dsp
