#pragma once

#include <juce_dsp/juce_dsp.h>

namespace qv_dsp
{
/** One IIR filter of a selectable kind for multichannel audio whose frequency, Q and gain
    glide linearly over 100 ms. Coefficients are rebuilt once per block from the values
    reached at the block's end and shared by every channel's filter state.
    prepare allocates; process never allocates or locks. Parameters are set between blocks.
*/
class SmoothedIirFilter
{
public:
    enum Type
    {
        notch = 0,
        firstOrderLowPass = 1,
        lowPass = 2,
        firstOrderHighPass = 3,
        highPass = 4,
        lowShelf = 5,
        highShelf = 6,
        peak = 7,
        allPass = 8
    };

    SmoothedIirFilter();
    SmoothedIirFilter (int type, float frequencyHz, float q, float gain);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void setParameters (int type, float frequencyHz, float q, float gain);
    void updateCoefficients (int numSamples);
    void process (juce::dsp::AudioBlock<float>& block) noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void reset() noexcept;

    [[nodiscard]] static juce::dsp::IIR::Coefficients<float>::Ptr makeCoefficients (float sampleRate, int type, float frequencyHz,
                                                                                   float q, float gain);

    [[nodiscard]] float getCurrentFrequency() const noexcept { return frequency.getCurrentValue(); }
    [[nodiscard]] float getTargetFrequency() const noexcept { return frequency.getTargetValue(); }
    [[nodiscard]] bool isGliding() const noexcept;
    [[nodiscard]] int getType() const noexcept { return type; }
    [[nodiscard]] const juce::dsp::IIR::Coefficients<float>& getCoefficients() const noexcept { return *coefficients; }

private:
    double sampleRate = 0.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequency { 1000.0f }, q { 1.0f }, gain { 0.0f };
    int type = notch;
    bool needsUpdate = true;
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    juce::OwnedArray<juce::dsp::IIR::Filter<float>> filters;
};
} // namespace qv_dsp
