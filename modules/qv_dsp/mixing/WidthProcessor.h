#pragma once

#include <juce_dsp/juce_dsp.h>

namespace qv_dsp
{
/** Stereo width on the mid/side principle: 1 keeps the image, 0 makes it mono.
    prepare sets the 10 ms glide; process never allocates. [audio thread] */
class WidthProcessor : public juce::dsp::ProcessorBase
{
public:
    WidthProcessor();

    /** 100 % keeps the image, 0 % is mono, in between along a -60 .. 0 dB range centred on -6 dB. */
    void setWidthPercent (float percent) noexcept;
    [[nodiscard]] float getTargetWidth() const noexcept { return width.getTargetValue(); }

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Blocks that are bypassed or not stereo pass unchanged; the glide still advances. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override {}

private:
    juce::NormalisableRange<float> widthRange;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> width { 1.0f };
};
} // namespace qv_dsp
