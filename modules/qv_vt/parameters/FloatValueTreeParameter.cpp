/*
 * Adds a float range to the base definition. The constructors only store what they are given: the
 * default is not compared with the range, and reading through getValue does not consult the range
 * either. The range matters here for isValid alone.
 */
#include "FloatValueTreeParameter.h"

namespace qv_vt
{
// The void default makes isValid return false, and getValue returns void for a tree that lacks the
// property.
FloatValueTreeParameter::FloatValueTreeParameter (juce::Identifier idToUse, juce::NormalisableRange<float> r)
    : ValueTreeParameter (std::move (idToUse), juce::var()), range (std::move (r))
{
}

FloatValueTreeParameter::FloatValueTreeParameter (juce::Identifier idToUse, juce::var defaultToUse,
                                                  juce::NormalisableRange<float> r)
    : ValueTreeParameter (std::move (idToUse), std::move (defaultToUse)), range (std::move (r))
{
}

FloatValueTreeParameter::FloatValueTreeParameter (juce::Identifier idToUse, juce::var defaultToUse,
                                                  ValueToText toText, juce::NormalisableRange<float> r)
    : ValueTreeParameter (std::move (idToUse), std::move (defaultToUse), std::move (toText)), range (std::move (r))
{
}

FloatValueTreeParameter::FloatValueTreeParameter (juce::Identifier idToUse, juce::var defaultToUse,
                                                  ValueToText toText, TextToValue fromText,
                                                  juce::NormalisableRange<float> r)
    : ValueTreeParameter (std::move (idToUse), std::move (defaultToUse), std::move (toText), std::move (fromText)),
      range (std::move (r))
{
}

bool FloatValueTreeParameter::isValid() const
{
    // The comparison is strict, so a range from 0 to 0 is refused as well as a reversed one.
    return ValueTreeParameter::isValid() && range.end > range.start;
}
} // namespace qv_vt
