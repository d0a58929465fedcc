#pragma once

#include "ValueTreeParameter.h"

namespace qv_vt
{
/** An integer parameter: the tree holds an int. */
class IntValueTreeParameter : public ValueTreeParameter
{
public:
    IntValueTreeParameter (juce::Identifier id, juce::var defaultValue, juce::NormalisableRange<int> range);

    /** Also needs range start < range end. */
    [[nodiscard]] bool isValid() const override;

    juce::NormalisableRange<int> range;
};
} // namespace qv_vt
