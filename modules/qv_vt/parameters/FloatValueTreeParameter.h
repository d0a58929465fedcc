#pragma once

#include "ValueTreeParameter.h"

namespace qv_vt
{
/** A float parameter: the tree holds a double in the parameter's unit, never normalised. */
class FloatValueTreeParameter : public ValueTreeParameter
{
public:
    /** A definition without a default (void), which is therefore not valid. */
    FloatValueTreeParameter (juce::Identifier id, juce::NormalisableRange<float> range);
    FloatValueTreeParameter (juce::Identifier id, juce::var defaultValue, juce::NormalisableRange<float> range);
    FloatValueTreeParameter (juce::Identifier id, juce::var defaultValue, ValueToText valueToText,
                             juce::NormalisableRange<float> range);
    FloatValueTreeParameter (juce::Identifier id, juce::var defaultValue, ValueToText valueToText,
                             TextToValue textToValue, juce::NormalisableRange<float> range);

    FloatValueTreeParameter (const FloatValueTreeParameter&) = default;
    FloatValueTreeParameter& operator= (const FloatValueTreeParameter&) = default;

    /** Also needs range end > range start. */
    [[nodiscard]] bool isValid() const override;

    juce::NormalisableRange<float> range;
};
} // namespace qv_vt
