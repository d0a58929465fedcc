#pragma once

#include <juce_dsp/juce_dsp.h>

namespace qv_dsp
{
/** Adds a wet block into a dry block, both under gliding gains (50 ms).
    prepare sets the glides; process never allocates. [audio thread] */
class DryWetAdder
{
public:
    DryWetAdder() = default;
    virtual ~DryWetAdder() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    /** mode 0: equal-power mix; 1: dry plus wet at wetGainDb; 2: wet only at wetOnlyGainDb;
        any other: silence. Levels of -100 dB or less are gain 0. */
    void setMix (int mode, float mix, float wetGainDb, float wetOnlyGainDb) noexcept;
    /** dry = dry * dryGain + wet * wetGain over the shorter length; the wet block is scaled too. */
    void process (juce::dsp::AudioBlock<float>& dry, juce::dsp::AudioBlock<float>& wet) noexcept;

    [[nodiscard]] float getDryGainTarget() const noexcept { return dryGain.getTargetValue(); }
    [[nodiscard]] float getWetGainTarget() const noexcept { return wetGain.getTargetValue(); }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryGain { 1.0f }, wetGain { 0.0f };
};
} // namespace qv_dsp
