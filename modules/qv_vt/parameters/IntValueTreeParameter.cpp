/*
 * Stores an int range beside the base definition and counts the definition as valid only if that
 * range has some width.
 */
#include "IntValueTreeParameter.h"

namespace qv_vt
{
IntValueTreeParameter::IntValueTreeParameter (juce::Identifier idToUse, juce::var defaultToUse,
                                              juce::NormalisableRange<int> r)
    : ValueTreeParameter (std::move (idToUse), std::move (defaultToUse)), range (std::move (r))
{
}

bool IntValueTreeParameter::isValid() const
{
    // A range from 1 to 2 passes, one from 1 to 1 does not.
    return ValueTreeParameter::isValid() && range.start < range.end;
}
} // namespace qv_vt
